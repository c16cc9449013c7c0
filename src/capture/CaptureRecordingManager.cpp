#include "capture/CaptureRecordingManager.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "capture/CaptureRecordingError.hpp"
#include "capture/RecordingOutputCheck.hpp"
#include "capture/TakeTimeline.hpp"
#include "concurrency/Promises.hpp"
#include "document/Date.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/MediaClock.hpp"

namespace vorna {

using RecorderPointer = std::shared_ptr<SourceAssetRecorder>;

struct CaptureRecordingManager::State {
  CapturePermissions& permissions;
  CaptureRecorderFactory& recorders;
  // Main thread only. At most one recorder per slot.
  std::map<SourceID, RecorderPointer> activeRecorders;
  RecorderPointer activeAudioRecorder;
  // The relative paths of the running recorders' files.
  std::map<SourceID, std::string> activePaths;
  std::string activeAudioPath;
  // The timeline of the take whose recorders run; its stop is marked by `stopAll`.
  std::shared_ptr<TakeTimeline> take;
  bool starting = false;  // a start runs: another one is refused
};

namespace {

using State = CaptureRecordingManager::State;

// The manager's state while the manager exists; a start whose manager went gives up.
std::shared_ptr<State> lockOwner(const std::weak_ptr<State>& owner) {
  std::shared_ptr<State> state = owner.lock();
  if (!state) throw AbandonedOperationError();
  return state;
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

// Marks the manager as starting for as long as one start runs (to its end, rollback included).
class StartingMark {
 public:
  explicit StartingMark(const std::shared_ptr<State>& state) : owner_(state) { state->starting = true; }
  ~StartingMark() {
    if (const auto state = owner_.lock()) state->starting = false;
  }
  StartingMark(const StartingMark&) = delete;
  StartingMark& operator=(const StartingMark&) = delete;

 private:
  std::weak_ptr<State> owner_;
};

ProjectAssetRecords assetRecords(const CaptureRecordingRequest& request) {
  return {request.rawAssets, request.audioAssets};
}

QCoro::Task<AudioRecordingAsset> startMicrophone(std::weak_ptr<State> owner, const CaptureRecordingRequest& request,
                                                 const std::shared_ptr<TakeTimeline>& take, StartProgress& progress) {
  // The check waits for the sound server off the main thread; the permissions outlive the manager.
  CapturePermissions& permissions = lockOwner(owner)->permissions;
  co_await settled(permissions.requestMicrophoneAccess());
  // A microphone recorder still running is finished before it is replaced.
  if (RecorderPointer running = std::exchange(lockOwner(owner)->activeAudioRecorder, nullptr)) {
    co_await finish(std::move(running));
  }

  const RecordingFileLocation location =
      request.projectStore->audioRecordingURL(request.segmentID, assetRecords(request));
  checkRecordingOutput(location.url);
  const RecorderPointer recorder = lockOwner(owner)->recorders.makeMicrophoneRecorder(
      *request.audioInput, location.url, request.onAudioInterruption, take);
  co_await settled(recorder->start());
  progress.started.push_back(recorder);
  progress.files.push_back(location.url);

  {
    const auto state = lockOwner(owner);
    state->take = take;
    state->activeAudioPath = location.relativePath;
    if (RecorderPointer other = std::exchange(state->activeAudioRecorder, recorder)) finishAside(other);
  }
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
                                         SourceDefinition source, const std::shared_ptr<TakeTimeline>& take,
                                         StartProgress& progress) {
  const SourceID slot = source.id;
  const SourceKind kind = *source.kind;
  RecorderPointer running;
  {
    const auto state = lockOwner(owner);
    if (const auto it = state->activeRecorders.find(slot); it != state->activeRecorders.end()) {
      running = std::move(it->second);
      state->activeRecorders.erase(it);
      state->activePaths.erase(slot);
    }
  }
  // A recorder still registered for the slot is finished before it is replaced.
  if (running) co_await finish(std::move(running));

  const RecordingFileLocation location =
      request.projectStore->rawRecordingURL(request.segmentID, slot, kind, assetRecords(request));
  // A file that cannot be written fails the start now, not the take a moment after it began.
  checkRecordingOutput(location.url);
  RecorderPointer recorder;
  {
    const auto state = lockOwner(owner);
    if (kind == SourceKind::cameraCapture) {
      state->permissions.requestCameraAccess();
      recorder =
          state->recorders.makeCameraRecorder(source, location.url, request.onFrame, request.onInterruption, take);
    } else {
      recorder =
          state->recorders.makeScreenRecorder(source, location.url, request.onFrame, request.onInterruption, take);
    }
  }
  co_await settled(recorder->start());
  progress.started.push_back(recorder);
  progress.files.push_back(location.url);

  {
    const auto state = lockOwner(owner);
    state->take = take;
    state->activePaths[slot] = location.relativePath;
    if (RecorderPointer other = std::exchange(state->activeRecorders[slot], recorder)) finishAside(other);
  }
  RawRecordingAsset asset{
      .id = Uuid::random(),
      .sourceID = slot,
      .segmentID = request.segmentID,
      .kind = kind,
      .relativePath = location.relativePath,
      .createdAt = Date::now(),
      .duration = std::nullopt,
      .sourceAspectRatio = std::nullopt,
      .frameCounts = std::nullopt,
  };
  co_return asset;
}

// Takes out of the manager what this start stored, nothing else: a take of another start is
// left alone.
std::vector<RecorderPointer> takeOwn(State& state, const std::vector<RecorderPointer>& own) {
  const auto isOwn = [&own](const RecorderPointer& recorder) {
    return recorder && std::find(own.begin(), own.end(), recorder) != own.end();
  };
  std::vector<RecorderPointer> taken;
  for (auto it = state.activeRecorders.begin(); it != state.activeRecorders.end();) {
    if (!isOwn(it->second)) {
      ++it;
      continue;
    }
    taken.push_back(std::move(it->second));
    state.activePaths.erase(it->first);
    it = state.activeRecorders.erase(it);
  }
  if (isOwn(state.activeAudioRecorder)) {
    taken.push_back(std::exchange(state.activeAudioRecorder, nullptr));
    state.activeAudioPath.clear();
  }
  return taken;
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
  {
    // Not held beyond this check: the task holds the manager's state weakly.
    const std::shared_ptr<State> state = lockOwner(owner);
    if (state->starting || !state->activeRecorders.empty() || state->activeAudioRecorder) {
      throw CaptureRecordingError::recordingInProgress();
    }
  }
  if (request.projectStore == nullptr) throw CaptureRecordingError::missingProjectStore();
  const StartingMark starting(lockOwner(owner));
  // Every file of the take starts at the instant the start was asked for.
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  StartProgress progress;
  std::exception_ptr failure;
  try {
    CaptureRecordingResult result;
    if (request.audioInput && !request.audioInput->id.empty()) {
      result.audioAsset = co_await startMicrophone(owner, request, take, progress);
    }
    for (const SourceID slot : kSlots) {
      SourceDefinition source = slot == SourceID::source1 ? request.source1 : request.source2;
      source.id = slot;
      if (source.kind)
        result.rawAssets.push_back(co_await startSlot(owner, request, std::move(source), take, progress));
    }
    // A manager released meanwhile cancels the start: nothing is returned as started.
    lockOwner(owner);
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  // Rollback: what this start stored stops (a recorder made but not started is dropped
  // unfinished). When the manager went meanwhile, finish what this start made.
  std::vector<RecorderPointer> running;
  if (const auto state = owner.lock()) {
    running = takeOwn(*state, progress.started);
    if (state->take == take) state->take.reset();
  } else {
    running = std::move(progress.started);
  }
  take->markStopped(MediaClock::nowMicroseconds());
  co_await finishInOrder(std::move(running));
  removeFiles(*request.projectStore->fileManager(), progress.files);
  std::rethrow_exception(failure);
}

// Finishes `recorders` in order, then tells how each file in `outcomes` (in the same order) ended.
QCoro::Task<CaptureStopResult> finishTake(std::vector<RecorderPointer> recorders, CaptureStopResult outcomes) {
  co_await finishInOrder(recorders);
  // A recorder that cannot tell counts as not complete.
  for (std::size_t i = 0; i < recorders.size(); ++i) {
    outcomes.files[i].status = recorders[i]->fileStatus().value_or(WriterFinishStatus::failed);
    outcomes.files[i].frameCounts = recorders[i]->frameCounts();
    outcomes.files[i].soundMissingAtEnd = recorders[i]->soundMissingAtEnd();
    outcomes.files[i].soundGaps = recorders[i]->soundGaps();
  }
  co_return outcomes;
}

}  // namespace

CaptureRecordingManager::CaptureRecordingManager(CapturePermissions& permissions, CaptureRecorderFactory& recorders)
    : state_(std::make_shared<State>(State{permissions, recorders, {}, nullptr, {}, {}, nullptr, false})) {}

CaptureRecordingManager::~CaptureRecordingManager() = default;

QCoro::Task<CaptureRecordingResult> CaptureRecordingManager::startRecording(CaptureRecordingRequest request) {
  return start(state_, std::move(request));
}

QCoro::Task<CaptureStopResult> CaptureRecordingManager::stopAll() {
  State& state = *state_;
  // Nothing captured after this instant goes into the take's files.
  if (const auto take = std::exchange(state.take, nullptr)) take->markStopped(MediaClock::nowMicroseconds());
  // Both fields are emptied before the first suspension.
  std::vector<RecorderPointer> recorders;
  CaptureStopResult outcomes;
  auto paths = std::exchange(state.activePaths, {});
  for (auto& [slot, recorder] : std::exchange(state.activeRecorders, {})) {
    recorders.push_back(std::move(recorder));
    outcomes.files.push_back(CaptureFileOutcome{.slot = slot, .relativePath = paths[slot]});
  }
  if (RecorderPointer audio = std::exchange(state.activeAudioRecorder, nullptr)) {
    recorders.push_back(std::move(audio));
    outcomes.files.push_back(
        CaptureFileOutcome{.slot = std::nullopt, .relativePath = std::exchange(state.activeAudioPath, {})});
  }
  state.activeAudioPath.clear();
  return finishTake(std::move(recorders), std::move(outcomes));
}

std::map<SourceID, RecordedFrameCounts> CaptureRecordingManager::frameCounts() const {
  std::map<SourceID, RecordedFrameCounts> counts;
  for (const auto& [slot, recorder] : state_->activeRecorders) {
    if (!recorder) continue;
    if (const std::optional<RecordedFrameCounts> ofSlot = recorder->frameCounts()) counts[slot] = *ofSlot;
  }
  return counts;
}

std::vector<SoundGap> CaptureRecordingManager::soundGaps() const {
  const RecorderPointer& microphone = state_->activeAudioRecorder;
  return microphone ? microphone->soundGaps() : std::vector<SoundGap>{};
}

bool CaptureRecordingManager::isRecording() const {
  return !state_->activeRecorders.empty() || state_->activeAudioRecorder != nullptr;
}

}  // namespace vorna
