#include <QPointer>
#include <utility>

#include "capture/CaptureSourceCatalog.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The live previews of the two slots: keeping one preview per bound slot running through the
// preview manager, and the per-slot picture, unavailable mark and error text that the canvas
// and the control center show.
//
// The tasks here hold the model weakly: each checks that it still exists after every wait,
// and the frame and failure callbacks they hand to the preview manager do nothing once it is
// gone. A wait that ends because the model (and with it its preview manager) went fails as
// abandoned; the task then ends quietly.

namespace vorna {

QCoro::Task<void> RecordingWorkspaceModel::refreshPreviews() {
  if (state_.recordingState == RecordingState::recording) co_return;
  if (state_.recordingState == RecordingState::playback && !isCursorAtTimelineEnd()) co_return;

  QPointer<RecordingWorkspaceModel> guard(this);
  auto onFrame = whileAlive(*this, [](RecordingWorkspaceModel& model, SourceID slot, const QImage& image) {
    // A picture queued by a preview just before its slot was cleared arrives after the clear:
    // an unbound slot shows no picture.
    const SourceDefinition& bound = slot == SourceID::source1 ? model.source1() : model.source2();
    if (bound.kind) model.handleLivePreviewFrame(slot, image);
  });
  auto onFailure = whileAlive(*this, [](RecordingWorkspaceModel& model, SourceID slot, const std::string& text) {
    model.handlePreviewFailure(slot, text);
  });
  std::vector<SourceDefinition> sources;
  sources.push_back(state_.source1);
  sources.push_back(state_.source2);
  std::optional<CapturePreviewManager::PreviewFailures> failures;
  const std::uint64_t failuresBefore = previewFailureCount_;
  try {
    failures =
        co_await managers_.previewManager.updatePreviews(std::move(sources), std::move(onFrame), std::move(onFailure));
  } catch (...) {
    // The model went while the previews were brought in step.
  }
  if (!guard || !failures) co_return;

  // A preview that stopped by itself while the update ran keeps its mark and text: the
  // update saw it running.
  for (const auto& [slot, mark] : previewFailureMarks_) {
    if (mark <= failuresBefore || failures->count(slot) > 0) continue;
    const auto text = state_.sourcePreviewErrorMessages.find(slot);
    if (text != state_.sourcePreviewErrorMessages.end()) (*failures)[slot] = text->second;
  }
  SourceIDSet unavailable;
  for (const auto& [slot, text] : *failures) unavailable.insert(slot);
  setSourcePreviewErrorMessages(std::move(*failures));
  setLivePreviewUnavailableSourceIDs(std::move(unavailable));
  watchForHiddenWindows();
}

QCoro::Task<void> RecordingWorkspaceModel::stopLivePreviews(std::set<SourceID> keep, bool keepingFrames) {
  QPointer<RecordingWorkspaceModel> guard(this);
  bool stopped = false;
  try {
    co_await managers_.previewManager.stopPreviewsExcept(keep);
    stopped = true;
  } catch (...) {
    // The model went meanwhile.
  }
  if (!guard || !stopped) co_return;

  if (!keepingFrames) {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      if (keep.count(slot) > 0) continue;
      mutate(
          state_.sourcePreviewFrames, [slot](SourcePreviewFrames& frames) { frames.erase(slot); },
          &RecordingWorkspaceModel::sourcePreviewFramesChanged);
    }
  }
  if (!keep.empty()) {
    mutate(
        state_.livePreviewUnavailableSourceIDs,
        [&keep](SourceIDSet& unavailable) {
          for (const SourceID slot : keep) unavailable.erase(slot);
        },
        &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  }
}

QCoro::Task<void> RecordingWorkspaceModel::stopPreviewOf(SourceID slot) {
  try {
    co_await managers_.previewManager.stopPreview(slot);
  } catch (...) {
    // The model went meanwhile: its manager stopped every preview as it went.
  }
}

void RecordingWorkspaceModel::handleLivePreviewFrame(SourceID slot, const QImage& image) {
  mutate(
      state_.sourcePreviewFrames,
      [&](SourcePreviewFrames& frames) {
        frames[slot] = LiveSourcePreviewFrame{slot, image};
      },
      &RecordingWorkspaceModel::sourcePreviewFramesChanged);
  mutate(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.erase(slot); },
      &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  mutate(
      state_.sourcePreviewErrorMessages, [slot](SourceMessages& messages) { messages.erase(slot); },
      &RecordingWorkspaceModel::sourcePreviewErrorMessagesChanged);
}

void RecordingWorkspaceModel::handleRecorderFrame(SourceID slot, const QImage& image) {
  handleLivePreviewFrame(slot, image);
  updateRawAssetGeometry(slot, image);
}

// A running preview that stopped by itself (its window closed, its display went away): the
// slot is marked as a failed start marks it, and keeps its last picture.
void RecordingWorkspaceModel::handlePreviewFailure(SourceID slot, const std::string& text) {
  previewFailureMarks_[slot] = ++previewFailureCount_;
  mutate(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.insert(slot); },
      &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  mutate(
      state_.sourcePreviewErrorMessages, [&](SourceMessages& messages) { messages[slot] = text; },
      &RecordingWorkspaceModel::sourcePreviewErrorMessagesChanged);
  watchForHiddenWindows();
}

void RecordingWorkspaceModel::watchForHiddenWindows() {
  if (hiddenWindowPoll_ || isClosingWorkspace_) return;
  const auto waits = [this](SourceID slot) {
    const auto text = state_.sourcePreviewErrorMessages.find(slot);
    return binding(slot).kind == SourceKind::windowCapture && text != state_.sourcePreviewErrorMessages.end() &&
           text->second == kScreenWindowHiddenText;
  };
  if (!waits(SourceID::source1) && !waits(SourceID::source2)) return;
  hiddenWindowPoll_ =
      services_.clock.startRepeating(*this, kHiddenWindowPollInterval, [this] { lookForHiddenWindows(); });
}

// Only a hidden window is waited for: a closed one is gone, and a refusal of screen capture
// would be asked again at every try.
void RecordingWorkspaceModel::lookForHiddenWindows() {
  std::vector<SourceID> waiting;
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    const auto text = state_.sourcePreviewErrorMessages.find(slot);
    if (binding(slot).kind == SourceKind::windowCapture && text != state_.sourcePreviewErrorMessages.end() &&
        text->second == kScreenWindowHiddenText)
      waiting.push_back(slot);
  }
  if (waiting.empty()) {
    hiddenWindowPoll_.reset();
    return;
  }
  // No preview runs during a take or in playback away from the end (see `refreshPreviews`),
  // and a refresh already under way will tell.
  if (state_.recordingState == RecordingState::recording || managers_.previewManager.isBusy()) return;
  if (state_.recordingState == RecordingState::playback && !isCursorAtTimelineEnd()) return;
  const std::optional<ShareableContent> content = managers_.sourceCatalog.shareableContent();
  if (!content) return;
  for (const SourceID slot : waiting) {
    const auto window = CaptureSourceCatalog::findShareableWindow(*content, binding(slot));
    if (window && window->isOnScreen) {
      startPreviewRefresh();
      return;
    }
  }
}

void RecordingWorkspaceModel::updateRawAssetGeometry(SourceID slot, const QImage& image) {
  if (state_.recordingState != RecordingState::recording) return;
  std::optional<Uuid> openSegment;
  for (auto it = state_.timeline.segments.rbegin(); it != state_.timeline.segments.rend(); ++it) {
    if (!it->endTime) {
      openSegment = it->id;
      break;
    }
  }
  for (auto it = state_.rawAssets.rbegin(); it != state_.rawAssets.rend(); ++it) {
    if (it->sourceID != slot || it->segmentID != openSegment || it->sourceAspectRatio) continue;
    const auto index = static_cast<std::size_t>(std::distance(it, state_.rawAssets.rend()) - 1);
    const QSize captured = livePictureSourceSize(image);
    const double ratio = static_cast<double>(captured.width()) / std::max(static_cast<double>(captured.height()), 1.0);
    mutate(
        state_.rawAssets, [&](RawRecordingAssets& assets) { assets[index].sourceAspectRatio = ratio; },
        &RecordingWorkspaceModel::rawAssetsChanged);
    return;
  }
}

}  // namespace vorna
