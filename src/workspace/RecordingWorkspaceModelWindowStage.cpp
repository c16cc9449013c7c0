#include <QPointer>
#include <chrono>

#include "concurrency/Promises.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WindowStageRules.hpp"

// Window staging: resizing a captured window to the shape of its slot after the layout
// changes, staging it beside this application, and waiting for the right to do so.
//
// The staging calls are synchronous requests to the window system on the main thread. The
// accessibility poll is a task on the main thread that sleeps on the workspace clock; it
// holds the model and its own poll record weakly, so that the model's going, a new request
// or the reset to another project ends it at its next wake-up.

namespace vorna {

namespace {

constexpr int kAccessibilityPollAttempts = 20;
constexpr std::chrono::milliseconds kAccessibilityPollInterval(500);

}  // namespace

// One accessibility poll. Only the model holds it; dropping it, or cancelling it, wakes the
// sleeping task, which then ends.
struct RecordingWorkspaceModel::AccessibilityPoll {
  bool cancelled = false;
  bool finished = false;
  std::unique_ptr<WorkspaceTimer> sleep;  // the wait under way
};

void RecordingWorkspaceModel::applyDefaultFraming(SourceID slot, SourceKind kind) {
  const SourceFraming framing = defaultFraming(kind);
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.framing(slot) = framing; },
      &RecordingWorkspaceModel::compositionStateChanged);
  direction_.recordTimelineAction(TimelineActionType::framing(slot, framing), TimelineActionLane::framing(slot));
}

void RecordingWorkspaceModel::updateWindowStageTargets(const std::vector<SourceID>& targets) {
  const std::set<SourceID> shown = visibleLayoutSlots(state_.compositionState);
  for (const SourceID slot : targets) {
    if (shown.count(slot) == 0 || binding(slot).kind != SourceKind::windowCapture) continue;
    stageWindows(false, slot);
  }
}

void RecordingWorkspaceModel::stageWindows(bool stage, std::optional<SourceID> slot) {
  if (!slot) {
    setWindowStageStatus(kStageReadyStatus);
    return;
  }
  const SourceDefinition source = binding(*slot);
  if (source.kind != SourceKind::windowCapture) {
    setWindowStageStatus(kStageReadyStatus);
    return;
  }
  setActiveControlledSource(*slot);
  if (!services_.capture.windowControl().isTrusted()) {
    setWindowStageStatus(kAccessibilityNeededStatus);
    return;
  }
  const WindowStageOutcome outcome = stage ? managers_.windowManager.stageWindow(source)
                                           : managers_.windowManager.autoResizeWindow(source, stageAspectRatio(*slot));
  setWindowStageStatus(windowStageStatusText(outcome));
}

double RecordingWorkspaceModel::stageAspectRatio(SourceID slot) const {
  return vorna::stageAspectRatio(state_.compositionState, slot);
}

// X11 has no prompt to show: the second check is the same question asked once more.
void RecordingWorkspaceModel::requestAccessibilityAccess() {
  WindowControlService& windows = services_.capture.windowControl();
  if (windows.isTrusted() || windows.isTrusted()) {
    setWindowStageStatus(kAccessibilityReadyStatus);
    return;
  }
  setWindowStageStatus(kEnableAccessibilityStatus);
  managers_.windowManager.openAccessibilitySettings();
  startAccessibilityPolling();
}

void RecordingWorkspaceModel::startAccessibilityPolling() {
  cancelAccessibilityPolling();
  accessibilityRefreshTask_ = std::make_shared<AccessibilityPoll>();
  pollAccessibility(accessibilityRefreshTask_);  // runs on by itself
}

void RecordingWorkspaceModel::cancelAccessibilityPolling() {
  if (!accessibilityRefreshTask_) return;
  accessibilityRefreshTask_->cancelled = true;
  accessibilityRefreshTask_->sleep.reset();  // wakes the task, which sees the flag
}

bool RecordingWorkspaceModel::isPollingAccessibility() const {
  return accessibilityRefreshTask_ && !accessibilityRefreshTask_->cancelled && !accessibilityRefreshTask_->finished;
}

QCoro::Task<void> RecordingWorkspaceModel::pollAccessibility(std::weak_ptr<AccessibilityPoll> poll) {
  QPointer<RecordingWorkspaceModel> guard(this);
  for (int attempt = 1; attempt <= kAccessibilityPollAttempts; ++attempt) {
    QFuture<void> woke;
    {
      // Only the timer holds the promise: a timer that goes unfired (the poll cancelled or
      // dropped) drops it, and the wait below ends at once.
      auto wake = startedPromise<void>();
      woke = wake->future();
      const auto current = poll.lock();
      if (!current) co_return;
      current->sleep = services_.clock.startOneShot(*this, kAccessibilityPollInterval, [wake] { wake->finish(); });
    }
    try {
      co_await settled(woke);
    } catch (...) {
      // Woken without the interval passing: the checks below end the poll.
    }
    const auto current = poll.lock();
    if (!guard || !current || current->cancelled) co_return;
    current->sleep.reset();
    if (services_.capture.windowControl().isTrusted()) {
      current->finished = true;
      setWindowStageStatus(kAccessibilityReadyStatus);
      co_return;
    }
  }
  if (const auto current = poll.lock()) current->finished = true;
}

}  // namespace vorna
