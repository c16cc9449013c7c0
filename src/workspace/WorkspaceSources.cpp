#include "workspace/WorkspaceSources.hpp"

#include <QPointer>
#include <chrono>
#include <exception>
#include <utility>

#include "capture/CaptureServices.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/ScreenSourceChooser.hpp"
#include "capture/WindowManagementManager.hpp"
#include "concurrency/Promises.hpp"
#include "workspace/PropertyNotification.hpp"
#include "workspace/SourceBindings.hpp"
#include "workspace/SourceOptionsReader.hpp"
#include "workspace/WindowStageRules.hpp"

namespace vorna {

namespace {

constexpr int kAccessibilityPollAttempts = 20;
constexpr std::chrono::milliseconds kAccessibilityPollInterval(500);

// The key under which the desktop keeps a slot's choice: the project's and the slot's, so that
// a choice restores only its own project's source.
std::string desktopChoiceKey(const SourcesWorkspace& workspace, SourceID slot) {
  return workspace.projectID().toString() + (slot == SourceID::source1 ? "/source1" : "/source2");
}

// A picker entry that stands for the desktop's own dialog: see `selectSource`.
QCoro::Task<void> chooseThroughDesktop(QPointer<WorkspaceSources> sources, SourcesWorkspace& workspace,
                                       ScreenSourceChooser& chooser, CaptureSourceOption entry, SourceID slot) {
  const ScreenSourceChoice choice = co_await chooser.choose(std::move(entry), desktopChoiceKey(workspace, slot));
  if (!sources) co_return;
  if (choice.outcome == ScreenSourceChoice::Outcome::failed ||
      (choice.outcome == ScreenSourceChoice::Outcome::chosen && !choice.option)) {
    workspace.showScreenChoiceFailure(
        slot, choice.failure.empty() ? std::string("The desktop could not share the screen.") : choice.failure);
  }
  if (choice.outcome != ScreenSourceChoice::Outcome::chosen || !choice.option) {
    workspace.refreshPermissions();
    co_return;
  }
  co_await sources->refreshSourceOptions();
  if (sources) sources->selectSource(*choice.option, slot);
}

// A project's own source shared again through its kept token: see `restoreDesktopChoices`.
QCoro::Task<void> restoreThroughDesktop(QPointer<WorkspaceSources> sources, ScreenSourceChooser& chooser,
                                        SourceKind kind, std::string key) {
  const ScreenSourceChoice choice = co_await chooser.restore(kind, std::move(key));
  if (!sources || choice.outcome != ScreenSourceChoice::Outcome::chosen) co_return;
  co_await sources->refreshSourceOptions();
}

}  // namespace

// One accessibility poll. Only the owner holds it; dropping it, or cancelling it, wakes the
// sleeping task, which then ends.
struct WorkspaceSources::AccessibilityPoll {
  bool cancelled = false;
  bool finished = false;
  std::unique_ptr<WorkspaceTimer> sleep;  // the wait under way
};

WorkspaceSources::WorkspaceSources(SourcesWorkspace& workspace, Resources resources)
    : workspace_(workspace), resources_(resources) {}

WorkspaceSources::~WorkspaceSources() = default;

void WorkspaceSources::setSourceOptions(CaptureSourceOptions value) {
  storeIfChanged(state_.sourceOptions, std::move(value), [this] { emit sourceOptionsChanged(); });
}
void WorkspaceSources::setSourceOptionNotes(SourceOptionNotes value) {
  storeIfChanged(state_.sourceOptionNotes, std::move(value), [this] { emit sourceOptionNotesChanged(); });
}
void WorkspaceSources::setAudioInputOptions(AudioInputOptions value) {
  storeIfChanged(state_.audioInputOptions, std::move(value), [this] { emit audioInputOptionsChanged(); });
}
void WorkspaceSources::setIsRefreshingSourceOptions(bool value) {
  storeIfChanged(state_.isRefreshingSourceOptions, std::move(value),
                 [this] { emit isRefreshingSourceOptionsChanged(); });
}
void WorkspaceSources::setActiveControlledSource(std::optional<SourceID> value) {
  storeIfChanged(state_.activeControlledSource, std::move(value), [this] { emit activeControlledSourceChanged(); });
}
void WorkspaceSources::setWindowStageStatus(std::string value) {
  storeIfChanged(state_.windowStageStatus, std::move(value), [this] { emit windowStageStatusChanged(); });
}

// -- What the bindings imply --

bool WorkspaceSources::hasScreenSource() const {
  return vorna::hasScreenSource(workspace_.binding(SourceID::source1), workspace_.binding(SourceID::source2));
}
bool WorkspaceSources::hasWindowSource() const {
  return vorna::hasWindowSource(workspace_.binding(SourceID::source1), workspace_.binding(SourceID::source2));
}
bool WorkspaceSources::hasCameraSource() const {
  return vorna::hasCameraSource(workspace_.binding(SourceID::source1), workspace_.binding(SourceID::source2));
}

bool WorkspaceSources::isAudioInputEnabled() const {
  const std::optional<AudioInputDefinition>& input = workspace_.selectedAudioInput();
  return input && !input->id.empty();
}

bool WorkspaceSources::hasSelectedSource(SourceID slot) const { return workspace_.binding(slot).kind.has_value(); }

std::set<SourceID> WorkspaceSources::cameraSourceIDs() const {
  return vorna::cameraSourceIDs(workspace_.binding(SourceID::source1), workspace_.binding(SourceID::source2));
}

std::optional<SourceID> WorkspaceSources::firstWindowSourceID() const {
  return vorna::firstWindowSourceID(workspace_.binding(SourceID::source1), workspace_.binding(SourceID::source2));
}

bool WorkspaceSources::isSourceUnavailable(SourceID slot) const {
  return vorna::isSourceUnavailable(slot, workspace_.binding(slot), workspace_.livePreviewUnavailableSourceIDs(),
                                    state_.sourceOptions);
}

// -- Binding the slots --

void WorkspaceSources::selectSource(const CaptureSourceOption& option, SourceID slot) {
  ScreenSourceChooser* chooser = resources_.catalog.screenSourceChooser();
  if (chooser != nullptr && chooser->isChooserOption(option)) {
    chooseThroughDesktop(QPointer<WorkspaceSources>(this), workspace_, *chooser, option, slot);
    return;
  }
  workspace_.sourceChosen(option.kind);
  workspace_.setBinding(slot, bindingForOption(option, slot, workspace_.binding(slot)));
  applyDefaultFraming(slot, option.kind);
  workspace_.clearPreviewFailure(slot);
  if (option.kind == SourceKind::windowCapture) {
    setActiveControlledSource(slot);
    updateWindowStageTargets({slot});
  }
  // The preview first: its stream grabs the first picture while the project is saved.
  workspace_.refreshPreviews();
  // After the preview's update is queued, as a clear does: the slot now uses what it is bound
  // to (a source the other slot shares lives on), and what it used before is let go.
  if (chooser != nullptr) chooser->bind(option, desktopChoiceKey(workspace_, slot));
  workspace_.autosave(workspace_.isCaptureActive());
}

void WorkspaceSources::releaseDesktopChoice(SourceID slot) {
  if (ScreenSourceChooser* chooser = resources_.catalog.screenSourceChooser()) {
    chooser->release(desktopChoiceKey(workspace_, slot));
  }
}

void WorkspaceSources::restoreDesktopChoices(const SourceDefinition& saved1, const SourceDefinition& saved2) {
  ScreenSourceChooser* chooser = resources_.catalog.screenSourceChooser();
  if (chooser == nullptr) return;
  for (const auto& [slot, saved] : {std::pair(SourceID::source1, &saved1), std::pair(SourceID::source2, &saved2)}) {
    if (saved->kind != SourceKind::displayCapture && saved->kind != SourceKind::windowCapture) continue;
    restoreThroughDesktop(QPointer<WorkspaceSources>(this), *chooser, *saved->kind, desktopChoiceKey(workspace_, slot));
  }
}

void WorkspaceSources::clearSource(SourceID slot) {
  workspace_.setBinding(slot, SourceDefinition::placeholder(slot));
  workspace_.dropPreview(slot);  // the stop queued before the refresh below
  releaseDesktopChoice(slot);
  if (state_.activeControlledSource == slot) setActiveControlledSource(firstWindowSourceID());
  workspace_.autosave(workspace_.isCaptureActive());
  workspace_.refreshPreviews();
}

// The lists are read on the reader's threads: listing waits on the display server, the
// cameras and the sound server, and the window keeps answering meanwhile. The microphones are
// read while the screens and cameras are; each list is stored as soon as it is in, the
// screens and cameras first, so a sound server that does not answer holds back only its own.
QCoro::Task<void> WorkspaceSources::refreshSourceOptions() {
  if (state_.isRefreshingSourceOptions) co_return;
  setIsRefreshingSourceOptions(true);
  QPointer<WorkspaceSources> guard(this);
  QCoro::Task<CaptureSourceOptions> options = loadSourceOptions();
  QFuture<AudioInputOptions> microphones = resources_.optionsReader.audioInputOptions();
  CaptureSourceOptions loaded = co_await std::move(options);
  if (!guard) co_return;
  setSourceOptions(std::move(loaded));
  setSourceOptionNotes(resources_.catalog.screenSourceNotes());
  AudioInputOptions heard;
  try {
    heard = co_await settled(std::move(microphones));
  } catch (const std::exception&) {
  }
  if (!guard) co_return;
  setAudioInputOptions(std::move(heard));
  setIsRefreshingSourceOptions(false);
}

QCoro::Task<CaptureSourceOptions> WorkspaceSources::loadSourceOptions() {
  QFuture<CaptureSourceOptions> options = resources_.optionsReader.sourceOptions();
  try {
    co_return co_await settled(std::move(options));
  } catch (const std::exception&) {
    co_return CaptureSourceOptions{};
  }
}

// -- Window staging --

void WorkspaceSources::applyDefaultFraming(SourceID slot, SourceKind kind) {
  const SourceFraming framing = defaultFraming(kind);
  workspace_.changeFraming(slot, framing);
  workspace_.recordFramingChange(slot, framing);
}

void WorkspaceSources::updateWindowStageTargets(const std::vector<SourceID>& targets) {
  const std::set<SourceID> shown = visibleLayoutSlots(workspace_.compositionState());
  for (const SourceID slot : targets) {
    if (shown.count(slot) == 0 || workspace_.binding(slot).kind != SourceKind::windowCapture) continue;
    stageWindows(false, slot);
  }
}

void WorkspaceSources::stageWindows(bool stage, std::optional<SourceID> slot) {
  if (!slot) {
    setWindowStageStatus(kStageReadyStatus);
    return;
  }
  const SourceDefinition source = workspace_.binding(*slot);
  if (source.kind != SourceKind::windowCapture) {
    setWindowStageStatus(kStageReadyStatus);
    return;
  }
  setActiveControlledSource(*slot);
  if (!resources_.capture.windowControl().isTrusted()) {
    setWindowStageStatus(kAccessibilityNeededStatus);
    return;
  }
  const WindowStageOutcome outcome = stage ? resources_.windowManager.stageWindow(source)
                                           : resources_.windowManager.autoResizeWindow(source, stageAspectRatio(*slot));
  setWindowStageStatus(windowStageStatusText(outcome));
}

double WorkspaceSources::stageAspectRatio(SourceID slot) const {
  return vorna::stageAspectRatio(workspace_.compositionState(), slot);
}

// X11 has no prompt to show: the second check is the same question asked once more.
void WorkspaceSources::requestAccessibilityAccess() {
  WindowControlService& windows = resources_.capture.windowControl();
  if (windows.isTrusted() || windows.isTrusted()) {
    setWindowStageStatus(kAccessibilityReadyStatus);
    return;
  }
  setWindowStageStatus(kEnableAccessibilityStatus);
  resources_.windowManager.openAccessibilitySettings();
  startAccessibilityPolling();
}

void WorkspaceSources::startAccessibilityPolling() {
  cancelAccessibilityPolling();
  accessibilityPoll_ = std::make_shared<AccessibilityPoll>();
  pollAccessibility(accessibilityPoll_);  // runs on by itself
}

void WorkspaceSources::cancelAccessibilityPolling() {
  if (!accessibilityPoll_) return;
  accessibilityPoll_->cancelled = true;
  accessibilityPoll_->sleep.reset();  // wakes the task, which sees the flag
}

bool WorkspaceSources::isPollingAccessibility() const {
  return accessibilityPoll_ && !accessibilityPoll_->cancelled && !accessibilityPoll_->finished;
}

QCoro::Task<void> WorkspaceSources::pollAccessibility(std::weak_ptr<AccessibilityPoll> poll) {
  QPointer<WorkspaceSources> guard(this);
  for (int attempt = 1; attempt <= kAccessibilityPollAttempts; ++attempt) {
    QFuture<void> woke;
    {
      // Only the timer holds the promise: a timer that goes unfired (the poll cancelled or
      // dropped) drops it, and the wait below ends at once.
      auto wake = startedPromise<void>();
      woke = wake->future();
      const auto current = poll.lock();
      if (!current) co_return;
      current->sleep = resources_.clock.startOneShot(*this, kAccessibilityPollInterval, [wake] { wake->finish(); });
    }
    try {
      co_await settled(woke);
    } catch (...) {
      // Woken without the interval passing: the checks below end the poll.
    }
    const auto current = poll.lock();
    if (!guard || !current || current->cancelled) co_return;
    current->sleep.reset();
    if (resources_.capture.windowControl().isTrusted()) {
      current->finished = true;
      setWindowStageStatus(kAccessibilityReadyStatus);
      co_return;
    }
  }
  if (const auto current = poll.lock()) current->finished = true;
}

}  // namespace vorna
