/*
 * Reads, asks for and reports the permissions that the workspace's sources need. permissionItems
 * builds the panel from live platform reads plus two remembered facts: the last microphone answer
 * and the last failed screen choice. refresh, check and ensureCapturePermissions ask about the
 * microphone asynchronously and hand the outcome to storeMicrophoneAnswer, which signals only a
 * changed answer. Screen and camera access are asked for directly, without suspending. After a
 * microphone wait the coroutines must find the object still alive before they touch a member.
 */
#include "workspace/WorkspacePermissions.hpp"

#include <QPointer>
#include <utility>

#include "capture/CapturePermissionError.hpp"
#include "capture/CaptureServices.hpp"
#include "concurrency/Promises.hpp"
#include "workspace/WindowStageRules.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

namespace {

constexpr const char* kScreenRecordingRequiredMessage =
    "Screen capture access is required before recording display or window sources.";

// Display and window capture both map to the screen recording pane; an unbound slot has no pane.
std::optional<PrivacyPane> paneOf(std::optional<SourceKind> kind) {
  if (!kind) return std::nullopt;
  return *kind == SourceKind::cameraCapture ? PrivacyPane::camera : PrivacyPane::screenRecording;
}

}  // namespace

WorkspacePermissions::WorkspacePermissions(PermissionsWorkspace& workspace, CaptureServices& capture)
    : workspace_(workspace), capture_(capture) {}

WorkspacePermissions::~WorkspacePermissions() = default;

std::vector<WorkspacePermissionItem> WorkspacePermissions::permissionItems() {
  CapturePermissionService& service = capture_.permissionService();
  WorkspacePermissionInputs inputs;
  inputs.screenRecordingGranted = service.screenCaptureAccessGranted();
  inputs.screenCaptureFailure = screenChoiceFailure_;
  inputs.accessibilityGranted = capture_.windowControl().isTrusted();
  inputs.isWindowControlRefusedBySession = capture_.windowControl().isRefusedBySession();
  inputs.cameraGranted = service.cameraAuthorization() == CaptureAuthorization::granted;
  // No answer yet reads as granted, while denied and unreachable both read as missing.
  inputs.microphoneGranted =
      microphoneAuthorization_.value_or(CaptureAuthorization::granted) == CaptureAuthorization::granted;
  inputs.hasScreenSource = workspace_.hasScreenSource();
  inputs.hasWindowSource = workspace_.hasWindowSource();
  inputs.hasCameraSource = workspace_.hasCameraSource();
  inputs.isAudioInputEnabled = workspace_.isAudioInputEnabled();
  inputs.canOpenSoundSettings = capture_.privacyPanes().canOpen(PrivacyPane::microphone);
  return workspacePermissionItems(inputs);
}

// At most one of these reads runs at a time. Calls made during it fold into one flag, so three
// calls while waiting cause one further read, not three.
void WorkspacePermissions::refresh() {
  if (isReadingMicrophone_) {
    readsMicrophoneAgain_ = true;
    return;
  }
  isReadingMicrophone_ = true;
  answers_.whenFinished(capture_.permissions().requestMicrophoneAccess(), [this](QFuture<void> answer) {
    std::exception_ptr failure;
    try {
      answer.waitForFinished();  // rethrows the check's failure
    } catch (...) {
      failure = std::current_exception();
    }
    // Cleared before storing, because the store may emit a signal, and a handler that calls
    // refresh() then starts a new read instead of only setting the flag.
    isReadingMicrophone_ = false;
    storeMicrophoneAnswer(failure);
    // The flag is reset before the repeat, or each answer would start another read without end.
    if (std::exchange(readsMicrophoneAgain_, false)) refresh();
  });
}

void WorkspacePermissions::followAudioInput(bool enabled) {
  // Only the change from off to on asks; selecting another microphone while enabled does not.
  if (enabled && !wasAudioInputEnabled_) refresh();
  wasAudioInputEnabled_ = enabled;
}

void WorkspacePermissions::storeMicrophoneAnswer(const std::exception_ptr& failure) {
  CaptureAuthorization answer = CaptureAuthorization::granted;
  if (failure) {
    // Rethrown only to sort it by type: a CapturePermissionError is a refusal, anything else
    // counts as unreachable.
    try {
      std::rethrow_exception(failure);
    } catch (const CapturePermissionError&) {
      answer = CaptureAuthorization::denied;
    } catch (...) {
      answer = CaptureAuthorization::unreachable;
    }
  }
  // An empty optional differs from every answer, so the first one is stored and signalled even
  // when it is granted.
  if (microphoneAuthorization_ == answer) return;
  microphoneAuthorization_ = answer;
  emit microphoneAuthorizationChanged();
}

QCoro::Task<void> WorkspacePermissions::check(WorkspacePermissionItem::ID id) {
  const CapturePermissions& permissions = capture_.permissions();
  // The microphone's check below answers for itself.
  if (id != WorkspacePermissionItem::ID::microphone) refresh();
  switch (id) {
    case WorkspacePermissionItem::ID::screenRecording: {
      setScreenChoiceFailure(std::nullopt);  // the next choice asks the desktop again
      workspace_.setCaptureStatus("Checking screen capture access");
      CapturePermissionService& service = capture_.permissionService();
      // Access is requested only when it is not already granted; the settings are turned to only
      // when both calls say no.
      if (service.screenCaptureAccessGranted() || service.requestScreenCaptureAccess()) {
        workspace_.setCaptureStatus("Screen capture ready");
      } else {
        permissions.openScreenRecordingPrivacySettings();
        workspace_.setCaptureStatus("Screen capture required");
      }
      co_return;
    }
    case WorkspacePermissionItem::ID::accessibility:
      workspace_.requestAccessibilityAccess();
      co_return;
    case WorkspacePermissionItem::ID::camera: {
      workspace_.setCaptureStatus("Checking camera access");
      bool granted = false;
      try {
        permissions.requestCameraAccess();
        granted = true;
      } catch (...) {
        // The refusal's own text is not shown: the status names what is missing.
      }
      if (!granted) {
        workspace_.setCaptureStatus("Camera required");
        permissions.openCameraPrivacySettings();
        co_return;
      }
      workspace_.setCaptureStatus("Camera ready");
      co_await workspace_.refreshPreviews();
      co_return;
    }
    case WorkspacePermissionItem::ID::microphone: {
      workspace_.setCaptureStatus("Checking microphone access");
      // The sound server is asked off the main thread; the workspace may be gone once it
      // answers.
      const QPointer<WorkspacePermissions> self(this);
      // Keeps a failure until the lifetime check has passed, so that neither outcome touches a
      // member of an object that is gone.
      std::exception_ptr failure;
      try {
        co_await settled(permissions.requestMicrophoneAccess());
      } catch (...) {
        failure = std::current_exception();
      }
      if (!self) co_return;
      storeMicrophoneAnswer(failure);
      if (!failure) {
        workspace_.setCaptureStatus("Microphone ready");
        co_return;
      }
      try {
        std::rethrow_exception(failure);
      } catch (const CapturePermissionError&) {
        // Opened first because the status text depends on whether the settings started.
        const bool opened = permissions.openMicrophonePrivacySettings();
        workspace_.setCaptureStatus(std::string("Microphone required") + (opened ? "" : kSoundSettingsNotStartedText));
      } catch (...) {
        // A sound server that cannot be reached is no refusal: there is no pane to send the
        // user to, and the status says what is wrong.
        workspace_.setCaptureStatus(workspaceErrorText(failure));
      }
      co_return;
    }
  }
}

// Checks in a fixed order and stops at the first refusal, so with both screen and camera refused
// only the screen is reported. Permissions that no binding needs are skipped; with nothing needed
// the result is true at once.
QCoro::Task<bool> WorkspacePermissions::ensureCapturePermissions(std::function<bool()> isCancelled) {
  const CapturePermissions& permissions = capture_.permissions();
  if (workspace_.hasScreenSource()) {
    workspace_.setCaptureStatus("Checking screen capture access");
    CapturePermissionService& service = capture_.permissionService();
    if (!service.screenCaptureAccessGranted() && !service.requestScreenCaptureAccess()) {
      permissions.openScreenRecordingPrivacySettings();
      workspace_.setCaptureStatus("Capture blocked: screen capture required");
      // Display and window slots are marked together, since both depend on the one grant.
      workspace_.markSourcesUnavailable({SourceKind::displayCapture, SourceKind::windowCapture},
                                        kScreenRecordingRequiredMessage);
      co_return false;
    }
  }
  if (workspace_.hasCameraSource()) {
    workspace_.setCaptureStatus("Checking camera access");
    try {
      permissions.requestCameraAccess();
    } catch (...) {
      // Unlike check(), the gate shows the refusal's own text, in the status and on the camera
      // slots.
      const std::string text = workspaceErrorText(std::current_exception());
      workspace_.setCaptureStatus("Capture blocked: " + text);
      workspace_.markSourcesUnavailable({SourceKind::cameraCapture}, text);
      permissions.openCameraPrivacySettings();
      co_return false;
    }
  }
  if (workspace_.isAudioInputEnabled()) {
    workspace_.setCaptureStatus("Checking microphone access");
    QPointer<WorkspacePermissions> guard(this);
    std::exception_ptr failure;
    try {
      co_await settled(permissions.requestMicrophoneAccess());
    } catch (...) {
      failure = std::current_exception();
    }
    // The order matters: the object must exist before the answer is stored, and the answer is
    // stored even for a cancelled start, since it holds whatever became of the start.
    if (!guard) co_return false;
    storeMicrophoneAnswer(failure);
    // An empty isCancelled counts as not cancelled. A cancelled start gets false even when the
    // microphone was granted, and shows no failure.
    if (isCancelled && isCancelled()) co_return false;
    if (failure) {
      // Set before the settings are opened; if they do not start, the same text is set again with
      // the suffix.
      workspace_.setCaptureStatus("Audio unavailable: " + workspaceErrorText(failure));
      try {
        std::rethrow_exception(failure);
      } catch (const CapturePermissionError&) {
        if (!permissions.openMicrophonePrivacySettings())
          workspace_.setCaptureStatus("Audio unavailable: " + workspaceErrorText(failure) +
                                      kSoundSettingsNotStartedText);
      } catch (...) {
        // A sound server that does not answer is no refusal: there is no pane to open.
      }
      co_return false;
    }
  }
  co_return true;
}

void WorkspacePermissions::showScreenChoiceFailure(const std::string& text) { setScreenChoiceFailure(text); }

void WorkspacePermissions::sourceChosen(SourceKind kind) {
  // A camera choice says nothing about screen sharing, so it leaves the failure shown.
  if (screenChoiceFailure_ && (kind == SourceKind::displayCapture || kind == SourceKind::windowCapture)) {
    setScreenChoiceFailure(std::nullopt);
  }
}

void WorkspacePermissions::setScreenChoiceFailure(std::optional<std::string> failure) {
  // The same failure twice in a row gives one signal.
  if (screenChoiceFailure_ == failure) return;
  screenChoiceFailure_ = std::move(failure);
  emit screenChoiceFailureChanged();
}

bool WorkspacePermissions::canOpenPermissionSettings(SourceID slot) {
  const std::optional<PrivacyPane> pane = paneOf(workspace_.sourceKind(slot));
  return pane && capture_.privacyPanes().canOpen(*pane);
}

void WorkspacePermissions::openPermissionSettings(SourceID slot) {
  // Also guarantees that paneOf below has a value: an unbound slot returns here, so the
  // dereference needs this check first.
  if (!canOpenPermissionSettings(slot)) return;
  const CapturePermissions& permissions = capture_.permissions();
  if (*paneOf(workspace_.sourceKind(slot)) == PrivacyPane::camera) {
    permissions.openCameraPrivacySettings();
  } else {
    permissions.openScreenRecordingPrivacySettings();
  }
}

bool WorkspacePermissions::canControlWindows() { return capture_.windowControl().isTrusted(); }

const char* WorkspacePermissions::windowStageUnavailableText() const {
  return capture_.windowControl().isRefusedBySession() ? kWindowStageSessionRefusesText : kWindowStageUnavailableText;
}

}  // namespace vorna
