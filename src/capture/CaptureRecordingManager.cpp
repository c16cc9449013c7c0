#include "capture/CaptureRecordingManager.hpp"

#include <QPromise>
#include <algorithm>
#include <utility>
#include <vector>

#include "capture/AssetFileReferences.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/MainThreadCompletion.hpp"
#include "capture/RecordingFileNames.hpp"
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
  bool released = false;  // the manager is gone: a start still running gives up
};

namespace {

// Finishes `recorders[index...]` one after the other, then `promise`. Each recorder is kept
// alive until its own finish is over.
void finishInOrder(std::shared_ptr<std::vector<RecorderPointer>> recorders, std::size_t index,
                   std::shared_ptr<QPromise<void>> promise) {
  if (index == recorders->size()) {
    promise->finish();
    return;
  }
  const RecorderPointer recorder = (*recorders)[index];
  whenFinished(recorder->finish(), [recorders, index, promise, recorder](std::exception_ptr) {
    finishInOrder(recorders, index + 1, promise);
  });
}

QFuture<void> finishAll(std::vector<RecorderPointer> recorders) {
  if (recorders.empty()) return QtFuture::makeReadyFuture();
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> finished = promise->future();
  promise->start();
  finishInOrder(std::make_shared<std::vector<RecorderPointer>>(std::move(recorders)), 0, promise);
  return finished;
}

}  // namespace

// The steps of one `startRecording`, each run on the main thread; the operation keeps itself
// alive through the continuations that wait for its recorders.
class CaptureRecordingManager::StartOperation : public std::enable_shared_from_this<StartOperation> {
 public:
  StartOperation(std::shared_ptr<State> state, CaptureRecordingRequest request)
      : state_(std::move(state)),
        request_(std::move(request)),
        take_(std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds())) {
    promise_.start();
  }

  QFuture<CaptureRecordingResult> future() { return promise_.future(); }

  void begin() {
    std::exception_ptr refusal;
    if (state_->starting || !state_->activeRecorders.empty() || state_->activeAudioRecorder) {
      refusal = std::make_exception_ptr(CaptureRecordingError::recordingInProgress());
    } else if (request_.projectStore == nullptr) {
      refusal = std::make_exception_ptr(CaptureRecordingError::missingProjectStore());
    }
    if (refusal) {
      // Nothing has started and nothing is stopped; the failure still arrives from the event loop.
      auto self = shared_from_this();
      postToMainThread([self, refusal] { self->settle(refusal); });
      return;
    }
    state_->starting = true;
    run(&StartOperation::startMicrophone);
  }

 private:
  using Step = void (StartOperation::*)();

  // Runs `step`; whatever it throws fails the take. A released manager cancels the start, but
  // a recorder that has just started is stored first, so that the cancellation finishes it.
  void run(Step step) {
    const bool stores = step == &StartOperation::microphoneStarted || step == &StartOperation::slotStarted;
    if (state_->released && !stores) {
      fail(std::make_exception_ptr(AbandonedOperationError()));
      return;
    }
    try {
      (this->*step)();
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Runs `next` once `future` has finished; its failure fails the take.
  void after(QFuture<void> future, Step next) {
    auto self = shared_from_this();
    whenFinished(std::move(future), [self, next](std::exception_ptr failure) {
      if (failure) {
        self->fail(failure);
      } else {
        self->run(next);
      }
    });
  }

  // Microphone ---------------------------------------------------------------------------------

  bool wantsMicrophone() const { return request_.audioInput && !request_.audioInput->id.empty(); }

  void startMicrophone() {
    if (!wantsMicrophone()) {
      run(&StartOperation::startSlot);
      return;
    }
    // The check waits for the sound server off the main thread.
    after(state_->permissions.requestMicrophoneAccess(), &StartOperation::microphoneAllowed);
  }

  void microphoneAllowed() {
    // A microphone recorder still running is finished before it is replaced.
    if (RecorderPointer running = std::exchange(state_->activeAudioRecorder, nullptr)) {
      after(running->finish(), &StartOperation::prepareMicrophone);
      return;
    }
    prepareMicrophone();
  }

  void prepareMicrophone() {
    ProjectStorageManager& store = *request_.projectStore;
    refuseToReplaceReferencedFile(store.paths().assetsDirectory / audioRecordingFileName(request_.segmentID));
    const AudioRecordingLocation location = store.audioRecordingURL(request_.segmentID);
    pendingURL_ = location.url;
    pendingRelativePath_ = location.relativePath;
    pending_ = state_->recorders.makeMicrophoneRecorder(*request_.audioInput, location.url,
                                                        request_.onAudioInterruption, take_);
    after(pending_->start(), &StartOperation::microphoneStarted);
  }

  void microphoneStarted() {
    state_->take = take_;
    stored_.push_back(pending_);
    state_->activeAudioPath = pendingRelativePath_;
    if (RecorderPointer other = std::exchange(state_->activeAudioRecorder, std::move(pending_))) finishAside(other);
    createdFiles_.push_back(pendingURL_);
    result_.audioAsset = AudioRecordingAsset{
        .id = Uuid::random(),
        .segmentID = request_.segmentID,
        .inputID = request_.audioInput->id,
        .inputName = request_.audioInput->displayName,
        .relativePath = pendingRelativePath_,
        .createdAt = Date::now(),
        .duration = std::nullopt,
    };
    run(&StartOperation::startSlot);
  }

  // Slots --------------------------------------------------------------------------------------

  SourceID slot() const { return slotIndex_ == 0 ? SourceID::source1 : SourceID::source2; }

  void startSlot() {
    if (slotIndex_ == 2) {
      complete();
      return;
    }
    source_ = slotIndex_ == 0 ? request_.source1 : request_.source2;
    source_.id = slot();
    if (!source_.kind) {
      ++slotIndex_;
      run(&StartOperation::startSlot);
      return;
    }
    // A recorder still registered for the slot is finished before it is replaced.
    if (const auto it = state_->activeRecorders.find(slot()); it != state_->activeRecorders.end()) {
      RecorderPointer running = std::move(it->second);
      state_->activeRecorders.erase(it);
      after(running->finish(), &StartOperation::prepareSlot);
      return;
    }
    prepareSlot();
  }

  void prepareSlot() {
    ProjectStorageManager& store = *request_.projectStore;
    FileSystem& files = *store.fileManager();
    const SourceKind kind = *source_.kind;
    files.createDirectories(store.paths().assetsDirectory);
    const std::string fileName = rawRecordingFileName(request_.segmentID, slot(), kind);
    pendingURL_ = store.paths().assetsDirectory / fileName;
    if (files.exists(pendingURL_)) {
      refuseToReplaceReferencedFile(pendingURL_);
      files.removeItem(pendingURL_);
    }
    pendingRelativePath_ = kAssetsRelativePrefix + fileName;
    if (kind == SourceKind::cameraCapture) {
      state_->permissions.requestCameraAccess();
      pending_ =
          state_->recorders.makeCameraRecorder(source_, pendingURL_, request_.onFrame, request_.onInterruption, take_);
    } else {
      pending_ =
          state_->recorders.makeScreenRecorder(source_, pendingURL_, request_.onFrame, request_.onInterruption, take_);
    }
    after(pending_->start(), &StartOperation::slotStarted);
  }

  void slotStarted() {
    state_->take = take_;
    stored_.push_back(pending_);
    state_->activePaths[slot()] = pendingRelativePath_;
    RecorderPointer& entry = state_->activeRecorders[slot()];
    if (RecorderPointer other = std::exchange(entry, std::move(pending_))) finishAside(other);
    createdFiles_.push_back(pendingURL_);
    result_.rawAssets.push_back(RawRecordingAsset{
        .id = Uuid::random(),
        .sourceID = slot(),
        .segmentID = request_.segmentID,
        .kind = *source_.kind,
        .relativePath = pendingRelativePath_,
        .createdAt = Date::now(),
        .duration = std::nullopt,
        .sourceAspectRatio = std::nullopt,
    });
    ++slotIndex_;
    run(&StartOperation::startSlot);
  }

  // Outcomes -----------------------------------------------------------------------------------

  // A file that an asset record of the project still names is never removed for a new take.
  void refuseToReplaceReferencedFile(const std::filesystem::path& file) const {
    const ProjectStorageManager& store = *request_.projectStore;
    if (!store.fileManager()->exists(file)) return;
    if (isReferencedByAssets(file, store.paths(), request_.rawAssets, request_.audioAssets)) {
      throw CaptureRecordingError::missingProjectStore();
    }
  }

  // A recorder that another start stored meanwhile is finished on its own, not awaited.
  static void finishAside(RecorderPointer recorder) {
    whenFinished(recorder->finish(), [recorder](std::exception_ptr) {});
  }

  void complete() {
    if (state_->released) {
      fail(std::make_exception_ptr(AbandonedOperationError()));
      return;
    }
    state_->starting = false;
    promise_.addResult(std::move(result_));
    promise_.finish();
  }

  // Finishes what this start stored (nothing else: a take of another start is left alone),
  // removes its files and fails.
  void fail(std::exception_ptr failure) {
    if (failed_) return;
    failed_ = true;
    pending_.reset();  // never stored, so dropped without being finished
    std::vector<RecorderPointer> ours;
    for (auto it = state_->activeRecorders.begin(); it != state_->activeRecorders.end();) {
      if (std::find(stored_.begin(), stored_.end(), it->second) == stored_.end()) {
        ++it;
        continue;
      }
      ours.push_back(std::move(it->second));
      state_->activePaths.erase(it->first);
      it = state_->activeRecorders.erase(it);
    }
    if (state_->activeAudioRecorder &&
        std::find(stored_.begin(), stored_.end(), state_->activeAudioRecorder) != stored_.end()) {
      ours.push_back(std::exchange(state_->activeAudioRecorder, nullptr));
      state_->activeAudioPath.clear();
    }
    if (state_->take == take_) state_->take.reset();
    take_->markStopped(MediaClock::nowMicroseconds());
    auto self = shared_from_this();
    whenFinished(finishAll(std::move(ours)), [self, failure](std::exception_ptr) {
      self->removeCreatedFiles();
      self->state_->starting = false;
      self->settle(failure);
    });
  }

  // The records of a failed start are discarded, so the files its recorders wrote would be
  // unreachable: remove them (best effort).
  void removeCreatedFiles() {
    FileSystem& files = *request_.projectStore->fileManager();
    for (const auto& file : createdFiles_) {
      try {
        if (files.exists(file)) files.removeItem(file);
      } catch (const std::exception&) {
        // A leftover file is harmless; the start's own error is the one to report.
      }
    }
  }

  void settle(std::exception_ptr failure) {
    promise_.setException(failure);
    promise_.finish();
  }

  const std::shared_ptr<State> state_;
  const CaptureRecordingRequest request_;
  // Every file of the take starts at the instant the start was asked for.
  const std::shared_ptr<TakeTimeline> take_;
  QPromise<CaptureRecordingResult> promise_;
  CaptureRecordingResult result_;
  std::vector<std::filesystem::path> createdFiles_;
  int slotIndex_ = 0;
  SourceDefinition source_;
  RecorderPointer pending_;              // made and starting, not yet stored
  std::vector<RecorderPointer> stored_;  // what this start stored in the manager
  std::filesystem::path pendingURL_;
  std::string pendingRelativePath_;
  bool failed_ = false;
};

CaptureRecordingManager::CaptureRecordingManager(CapturePermissions& permissions, CaptureRecorderFactory& recorders)
    : state_(std::make_shared<State>(State{permissions, recorders, {}, nullptr, {}, {}, nullptr, false, false})) {}

CaptureRecordingManager::~CaptureRecordingManager() { state_->released = true; }

QFuture<CaptureRecordingResult> CaptureRecordingManager::startRecording(CaptureRecordingRequest request) {
  auto operation = std::make_shared<StartOperation>(state_, std::move(request));
  QFuture<CaptureRecordingResult> future = operation->future();
  operation->begin();
  return future;
}

QFuture<CaptureStopResult> CaptureRecordingManager::stopAll() { return stopAll(*state_); }

QFuture<CaptureStopResult> CaptureRecordingManager::stopAll(State& state) {
  // Nothing captured after this instant goes into the take's files.
  if (const auto take = std::exchange(state.take, nullptr)) take->markStopped(MediaClock::nowMicroseconds());
  // Both fields are emptied before the first suspension.
  std::vector<RecorderPointer> recorders;
  auto outcomes = std::make_shared<CaptureStopResult>();
  auto paths = std::exchange(state.activePaths, {});
  for (auto& [slot, recorder] : std::exchange(state.activeRecorders, {})) {
    recorders.push_back(std::move(recorder));
    outcomes->files.push_back(CaptureFileOutcome{.slot = slot, .relativePath = paths[slot]});
  }
  if (RecorderPointer audio = std::exchange(state.activeAudioRecorder, nullptr)) {
    recorders.push_back(std::move(audio));
    outcomes->files.push_back(CaptureFileOutcome{.slot = std::nullopt, .relativePath = state.activeAudioPath});
  }
  state.activeAudioPath.clear();
  if (recorders.empty()) return QtFuture::makeReadyFuture(CaptureStopResult{});
  auto promise = std::make_shared<QPromise<CaptureStopResult>>();
  QFuture<CaptureStopResult> stopped = promise->future();
  promise->start();
  whenFinished(finishAll(recorders), [promise, outcomes, recorders](std::exception_ptr) {
    // A recorder that cannot tell counts as not complete.
    for (std::size_t i = 0; i < recorders.size(); ++i) {
      outcomes->files[i].status = recorders[i]->fileStatus().value_or(WriterFinishStatus::failed);
    }
    promise->addResult(*outcomes);
    promise->finish();
  });
  return stopped;
}

bool CaptureRecordingManager::isRecording() const {
  return !state_->activeRecorders.empty() || state_->activeAudioRecorder != nullptr;
}

}  // namespace vorna
