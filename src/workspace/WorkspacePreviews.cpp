#include "workspace/WorkspacePreviews.hpp"

#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

#include "capture/CapturePreviewManager.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/PropertyNotification.hpp"

namespace vorna {

WorkspacePreviews::WorkspacePreviews(PreviewsWorkspace& workspace, CapturePreviewManager& manager,
                                     CaptureSourceCatalog& catalog, WorkspaceClock& clock)
    : workspace_(workspace), manager_(manager), catalog_(catalog), clock_(clock) {}

WorkspacePreviews::~WorkspacePreviews() = default;

void WorkspacePreviews::setSourcePreviewFrames(SourcePreviewFrames value) {
  storeIfChanged(state_.sourcePreviewFrames, std::move(value), [this] { emit sourcePreviewFramesChanged(); });
}
void WorkspacePreviews::setLivePreviewUnavailableSourceIDs(SourceIDSet value) {
  storeIfChanged(state_.livePreviewUnavailableSourceIDs, std::move(value),
                 [this] { emit livePreviewUnavailableSourceIDsChanged(); });
}
void WorkspacePreviews::setSourcePreviewErrorMessages(SourceMessages value) {
  storeIfChanged(state_.sourcePreviewErrorMessages, std::move(value),
                 [this] { emit sourcePreviewErrorMessagesChanged(); });
}

QCoro::Task<void> WorkspacePreviews::refresh() {
  const RecordingState recordingState = workspace_.recordingState();
  if (recordingState == RecordingState::recording) co_return;
  if (recordingState == RecordingState::playback && !workspace_.isCursorAtTimelineEnd()) co_return;

  QPointer<WorkspacePreviews> guard(this);
  auto onFrame = whileAlive(*this, [](WorkspacePreviews& previews, SourceID slot, const QImage& image) {
    // A picture queued by a preview just before its slot was cleared arrives after the clear:
    // an unbound slot shows no picture.
    if (previews.workspace_.binding(slot).kind) previews.showFrame(slot, image);
  });
  auto onFailure = whileAlive(*this, [](WorkspacePreviews& previews, SourceID slot, const std::string& text) {
    previews.handleFailure(slot, text);
  });
  // A preview that waits for its source says why in place of the picture; it is not marked
  // unavailable (it runs), and its next picture clears the text.
  auto onNotice = whileAlive(*this, [](WorkspacePreviews& previews, SourceID slot, const std::string& text) {
    if (previews.workspace_.binding(slot).kind) previews.showError(slot, text);
  });
  std::vector<SourceDefinition> sources;
  sources.push_back(workspace_.binding(SourceID::source1));
  sources.push_back(workspace_.binding(SourceID::source2));
  std::optional<CapturePreviewManager::PreviewFailures> failures;
  const std::uint64_t failuresBefore = failureCount_;
  try {
    failures = co_await manager_.updatePreviews(std::move(sources), std::move(onFrame), std::move(onFailure),
                                                std::move(onNotice));
  } catch (...) {
    // The workspace went while the previews were brought in step.
  }
  if (!guard || !failures) co_return;

  // A preview that stopped by itself while the update ran keeps its mark and text: the
  // update saw it running.
  for (const auto& [slot, mark] : failureMarks_) {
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

void WorkspacePreviews::startRefresh() {
  refresh();  // runs on by itself and holds the owner weakly
}

QCoro::Task<void> WorkspacePreviews::stopExcept(std::set<SourceID> keep, bool keepingFrames) {
  QPointer<WorkspacePreviews> guard(this);
  bool stopped = false;
  try {
    co_await manager_.stopPreviewsExcept(keep);
    stopped = true;
  } catch (...) {
    // The workspace went meanwhile.
  }
  if (!guard || !stopped) co_return;

  if (!keepingFrames) {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      if (keep.count(slot) > 0) continue;
      dropFrame(slot);
    }
  }
  if (!keep.empty()) {
    mutateInPlace(
        state_.livePreviewUnavailableSourceIDs,
        [&keep](SourceIDSet& unavailable) {
          for (const SourceID slot : keep) unavailable.erase(slot);
        },
        [this] { emit livePreviewUnavailableSourceIDsChanged(); });
  }
}

QCoro::Task<void> WorkspacePreviews::stop(SourceID slot) {
  try {
    co_await manager_.stopPreview(slot);
  } catch (...) {
    // The workspace went meanwhile: its manager stopped every preview as it went.
  }
}

void WorkspacePreviews::close() {
  isClosed_ = true;
  hiddenWindowPoll_.reset();
}

void WorkspacePreviews::showFrame(SourceID slot, const QImage& image) {
  mutateInPlace(
      state_.sourcePreviewFrames,
      [&](SourcePreviewFrames& frames) {
        frames[slot] = LiveSourcePreviewFrame{slot, image};
      },
      [this] { emit sourcePreviewFramesChanged(); });
  clearFailure(slot);
}

void WorkspacePreviews::dropFrame(SourceID slot) {
  mutateInPlace(
      state_.sourcePreviewFrames, [slot](SourcePreviewFrames& frames) { frames.erase(slot); },
      [this] { emit sourcePreviewFramesChanged(); });
}

void WorkspacePreviews::markUnavailable(SourceID slot) {
  mutateInPlace(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.insert(slot); },
      [this] { emit livePreviewUnavailableSourceIDsChanged(); });
}

void WorkspacePreviews::showError(SourceID slot, const std::string& text) {
  mutateInPlace(
      state_.sourcePreviewErrorMessages, [&](SourceMessages& messages) { messages[slot] = text; },
      [this] { emit sourcePreviewErrorMessagesChanged(); });
}

void WorkspacePreviews::clearFailure(SourceID slot) {
  mutateInPlace(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.erase(slot); },
      [this] { emit livePreviewUnavailableSourceIDsChanged(); });
  mutateInPlace(
      state_.sourcePreviewErrorMessages, [slot](SourceMessages& messages) { messages.erase(slot); },
      [this] { emit sourcePreviewErrorMessagesChanged(); });
}

// A running preview that stopped by itself (its window closed, its display went away): the
// slot is marked as a failed start marks it, and keeps its last picture.
void WorkspacePreviews::handleFailure(SourceID slot, const std::string& text) {
  failureMarks_[slot] = ++failureCount_;
  markUnavailable(slot);
  showError(slot, text);
  watchForHiddenWindows();
}

bool WorkspacePreviews::waitsForWindow(SourceID slot) const {
  const auto text = state_.sourcePreviewErrorMessages.find(slot);
  return workspace_.binding(slot).kind == SourceKind::windowCapture &&
         text != state_.sourcePreviewErrorMessages.end() && text->second == kScreenWindowHiddenText;
}

void WorkspacePreviews::watchForHiddenWindows() {
  if (hiddenWindowPoll_ || isClosed_) return;
  if (!waitsForWindow(SourceID::source1) && !waitsForWindow(SourceID::source2)) return;
  hiddenWindowPoll_ = clock_.startRepeating(*this, kHiddenWindowPollInterval, [this] { lookForHiddenWindows(); });
}

// Only a hidden window is waited for: a closed one is gone, and a refusal of screen capture
// would be asked again at every try.
void WorkspacePreviews::lookForHiddenWindows() {
  std::vector<SourceID> waiting;
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    if (waitsForWindow(slot)) waiting.push_back(slot);
  }
  if (waiting.empty()) {
    hiddenWindowPoll_.reset();
    return;
  }
  // No preview runs during a take or in playback away from the end (see `refresh`), and a
  // refresh already under way will tell.
  const RecordingState recordingState = workspace_.recordingState();
  if (recordingState == RecordingState::recording || manager_.isBusy()) return;
  if (recordingState == RecordingState::playback && !workspace_.isCursorAtTimelineEnd()) return;
  const std::optional<ShareableContent> content = catalog_.shareableContent();
  if (!content) return;
  for (const SourceID slot : waiting) {
    const auto window = CaptureSourceCatalog::findShareableWindow(*content, workspace_.binding(slot));
    if (window && window->isOnScreen) {
      startRefresh();
      return;
    }
  }
}

}  // namespace vorna
