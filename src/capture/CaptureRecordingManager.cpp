#include "capture/CaptureRecordingManager.hpp"

#include <utility>
#include <vector>

#include "capture/CaptureRecordingError.hpp"
#include "concurrency/Promises.hpp"
#include "document/Date.hpp"
#include "document/ProjectStorageManager.hpp"

namespace vorna {

using RecorderPointer = std::shared_ptr<SourceAssetRecorder>;

struct CaptureRecordingManager::State {
  CapturePermissions& permissions;
  CaptureRecorderFactory& recorders;
  // Main thread only. At most one recorder per slot.
  std::map<SourceID, RecorderPointer> activeRecorders;
  RecorderPointer activeAudioRecorder;
};

namespace {

using State = CaptureRecordingManager::State;

// The manager's state while the manager exists; a start whose manager went gives up.
std::shared_ptr<State> lockOwner(const std::weak_ptr<State>& owner) {
  std::shared_ptr<State> state = owner.lock();
  if (!state) throw AbandonedOperationError();
  return state;
}

// Empties both fields at once, slots in order, the microphone last.
std::vector<RecorderPointer> takeAll(State& state) {
  std::vector<RecorderPointer> recorders;
  for (auto& [slot, recorder] : std::exchange(state.activeRecorders, {})) recorders.push_back(std::move(recorder));
  if (RecorderPointer audio = std::exchange(state.activeAudioRecorder, nullptr)) recorders.push_back(std::move(audio));
  return recorders;
}

// Finishes the recorders one after the other; each stays alive until its own finish is over.
QCoro::Task<void> finishInOrder(std::vector<RecorderPointer> recorders) {
  for (const RecorderPointer& recorder : recorders) {
    try {
      co_await settled(recorder->finish());
    } catch (const std::exception&) {
      // A finish never fails; one that was abandoned still lets the next ones finish.
    }
  }
}

QCoro::Task<void> finish(RecorderPointer recorder) {
  std::vector<RecorderPointer> one;
  one.push_back(std::move(recorder));
  return finishInOrder(std::move(one));
}

// A recorder that another start stored meanwhile is finished on its own, not awaited.
void finishAside(RecorderPointer recorder) { finish(std::move(recorder)); }

constexpr SourceID kSlots[] = {SourceID::source1, SourceID::source2};

// What one start made so far: what its rollback undoes.
struct StartProgress {
  std::vector<RecorderPointer> started;
  std::vector<std::filesystem::path> files;
};

ProjectAssetRecords assetRecords(const CaptureRecordingRequest& request) {
  return {request.rawAssets, request.audioAssets};
}

QCoro::Task<AudioRecordingAsset> startMicrophone(std::weak_ptr<State> owner, const CaptureRecordingRequest& request,
                                                 StartProgress& progress) {
  RecorderPointer running;
  {
    const auto state = lockOwner(owner);
    state->permissions.requestMicrophoneAccess();
    running = std::exchange(state->activeAudioRecorder, nullptr);
  }
  // A microphone recorder still running is finished before it is replaced.
  if (running) co_await finish(std::move(running));

  const RecordingFileLocation location =
      request.projectStore->audioRecordingURL(request.segmentID, assetRecords(request));
  const RecorderPointer recorder = lockOwner(owner)->recorders.makeMicrophoneRecorder(*request.audioInput, location.url,
                                                                                      request.onAudioInterruption);
  co_await settled(recorder->start());
  progress.started.push_back(recorder);
  progress.files.push_back(location.url);

  if (RecorderPointer other = std::exchange(lockOwner(owner)->activeAudioRecorder, recorder)) finishAside(other);
  AudioRecordingAsset asset{
      .id = Uuid::random(),
      .segmentID = request.segmentID,
      .inputID = request.audioInput->id,
      .inputName = request.audioInput->displayName,
      .relativePath = location.relativePath,
      .createdAt = Date::now(),
      .duration = std::nullopt,
  };
  co_return asset;
}

QCoro::Task<RawRecordingAsset> startSlot(std::weak_ptr<State> owner, const CaptureRecordingRequest& request,
                                         SourceDefinition source, StartProgress& progress) {
  const SourceID slot = source.id;
  const SourceKind kind = *source.kind;
  RecorderPointer running;
  {
    const auto state = lockOwner(owner);
    if (const auto it = state->activeRecorders.find(slot); it != state->activeRecorders.end()) {
      running = std::move(it->second);
      state->activeRecorders.erase(it);
    }
  }
  // A recorder still registered for the slot is finished before it is replaced.
  if (running) co_await finish(std::move(running));

  const RecordingFileLocation location =
      request.projectStore->rawRecordingURL(request.segmentID, slot, kind, assetRecords(request));
  RecorderPointer recorder;
  {
    const auto state = lockOwner(owner);
    if (kind == SourceKind::cameraCapture) {
      state->permissions.requestCameraAccess();
      recorder = state->recorders.makeCameraRecorder(source, location.url, request.onFrame, request.onInterruption);
    } else {
      recorder = state->recorders.makeScreenRecorder(source, location.url, request.onFrame, request.onInterruption);
    }
  }
  co_await settled(recorder->start());
  progress.started.push_back(recorder);
  progress.files.push_back(location.url);

  if (RecorderPointer other = std::exchange(lockOwner(owner)->activeRecorders[slot], recorder)) finishAside(other);
  RawRecordingAsset asset{
      .id = Uuid::random(),
      .sourceID = slot,
      .segmentID = request.segmentID,
      .kind = kind,
      .relativePath = location.relativePath,
      .createdAt = Date::now(),
      .duration = std::nullopt,
      .sourceAspectRatio = std::nullopt,
  };
  co_return asset;
}

// The records of a failed start are discarded, so the files its recorders wrote would be
// unreachable: remove them (best effort).
void removeFiles(FileSystem& files, const std::vector<std::filesystem::path>& created) {
  for (const auto& file : created) {
    try {
      if (files.exists(file)) files.removeItem(file);
    } catch (const std::exception&) {
      // A leftover file is harmless; the start's own error is the one to report.
    }
  }
}

QCoro::Task<CaptureRecordingResult> start(std::weak_ptr<State> owner, CaptureRecordingRequest request) {
  if (request.projectStore == nullptr) throw CaptureRecordingError::missingProjectStore();
  StartProgress progress;
  std::exception_ptr failure;
  try {
    CaptureRecordingResult result;
    if (request.audioInput && !request.audioInput->id.empty()) {
      result.audioAsset = co_await startMicrophone(owner, request, progress);
    }
    for (const SourceID slot : kSlots) {
      SourceDefinition source = slot == SourceID::source1 ? request.source1 : request.source2;
      source.id = slot;
      if (source.kind) result.rawAssets.push_back(co_await startSlot(owner, request, std::move(source), progress));
    }
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  // Rollback: everything that runs stops (a recorder made but not started is dropped unfinished).
  // When the manager went meanwhile, what it held is gone with it: finish what this start made.
  std::vector<RecorderPointer> running;
  if (const auto state = owner.lock()) {
    running = takeAll(*state);
  } else {
    running = std::move(progress.started);
  }
  co_await finishInOrder(std::move(running));
  removeFiles(*request.projectStore->fileManager(), progress.files);
  std::rethrow_exception(failure);
}

}  // namespace

CaptureRecordingManager::CaptureRecordingManager(CapturePermissions& permissions, CaptureRecorderFactory& recorders)
    : state_(std::make_shared<State>(State{permissions, recorders, {}, nullptr})) {}

CaptureRecordingManager::~CaptureRecordingManager() = default;

QCoro::Task<CaptureRecordingResult> CaptureRecordingManager::startRecording(CaptureRecordingRequest request) {
  return start(state_, std::move(request));
}

QCoro::Task<void> CaptureRecordingManager::stopAll() { return finishInOrder(takeAll(*state_)); }

bool CaptureRecordingManager::isRecording() const {
  return !state_->activeRecorders.empty() || state_->activeAudioRecorder != nullptr;
}

}  // namespace vorna
