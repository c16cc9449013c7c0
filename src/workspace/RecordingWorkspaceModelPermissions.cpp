#include <QPointer>
#include <exception>
#include <utility>

#include "capture/CapturePermissionError.hpp"
#include "concurrency/Promises.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WindowStageRules.hpp"
#include "workspace/WorkspaceErrorText.hpp"

// The permission panel's rows and checks, and the microphone's answer that the rows show. On Linux the camera and
// microphone are granted or refused without a prompt, screen capture needs a reachable X server, and window control is
// the window manager letting us move other windows; of the settings, only the desktop's sound settings can be opened
// (PrivacySettingsPanes.hpp).

namespace vorna {

std::vector<WorkspacePermissionItem> RecordingWorkspaceModel::permissionItems() {
  CapturePermissionService& service = services_.capture.permissionService();
  WorkspacePermissionInputs inputs;
  inputs.screenRecordingGranted = service.screenCaptureAccessGranted();
  inputs.screenCaptureFailure = screenChoiceFailure_;
  inputs.accessibilityGranted = services_.capture.windowControl().isTrusted();
  inputs.isWindowControlRefusedBySession = services_.capture.windowControl().isRefusedBySession();
  inputs.cameraGranted = service.cameraAuthorization() == CaptureAuthorization::granted;
  inputs.microphoneGranted =
      microphoneAuthorization_.value_or(CaptureAuthorization::granted) == CaptureAuthorization::granted;
  inputs.hasScreenSource = hasScreenSource();
  inputs.hasWindowSource = hasWindowSource();
  inputs.hasCameraSource = hasCameraSource();
  inputs.isAudioInputEnabled = isAudioInputEnabled();
  inputs.canOpenSoundSettings = services_.capture.privacyPanes().canOpen(PrivacyPane::microphone);
  return workspacePermissionItems(inputs);
}

void RecordingWorkspaceModel::refreshPermissions() {
  if (isReadingMicrophone_) {
    readsMicrophoneAgain_ = true;
    return;
  }
  isReadingMicrophone_ = true;
  permissionAnswers_.whenFinished(services_.capture.permissions().requestMicrophoneAccess(),
                                  [this](QFuture<void> answer) {
                                    std::exception_ptr failure;
                                    try {
                                      answer.waitForFinished();  // rethrows the check's failure
                                    } catch (...) {
                                      failure = std::current_exception();
                                    }
                                    isReadingMicrophone_ = false;
                                    storeMicrophoneAnswer(failure);
                                    if (std::exchange(readsMicrophoneAgain_, false)) refreshPermissions();
                                  });
}

void RecordingWorkspaceModel::storeMicrophoneAnswer(const std::exception_ptr& failure) {
  CaptureAuthorization answer = CaptureAuthorization::granted;
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const CapturePermissionError&) {
      answer = CaptureAuthorization::denied;
    } catch (...) {
      answer = CaptureAuthorization::unreachable;
    }
  }
  if (microphoneAuthorization_ == answer) return;
  microphoneAuthorization_ = answer;
  emit microphoneAuthorizationChanged();
}

QCoro::Task<void> RecordingWorkspaceModel::checkPermission(WorkspacePermissionItem::ID id) {
  const CapturePermissions& permissions = services_.capture.permissions();
  // The microphone's check below answers for itself.
  if (id != WorkspacePermissionItem::ID::microphone) refreshPermissions();
  switch (id) {
    case WorkspacePermissionItem::ID::screenRecording: {
      setScreenChoiceFailure(std::nullopt);  // the next choice asks the desktop again
      setCaptureStatus("Checking screen capture access");
      CapturePermissionService& service = services_.capture.permissionService();
      if (service.screenCaptureAccessGranted() || service.requestScreenCaptureAccess()) {
        setCaptureStatus("Screen capture ready");
      } else {
        permissions.openScreenRecordingPrivacySettings();
        setCaptureStatus("Screen capture required");
      }
      co_return;
    }
    case WorkspacePermissionItem::ID::accessibility:
      requestAccessibilityAccess();
      co_return;
    case WorkspacePermissionItem::ID::camera: {
      setCaptureStatus("Checking camera access");
      bool granted = false;
      try {
        permissions.requestCameraAccess();
        granted = true;
      } catch (...) {
        // The refusal's own text is not shown: the status names what is missing.
      }
      if (!granted) {
        setCaptureStatus("Camera required");
        permissions.openCameraPrivacySettings();
        co_return;
      }
      setCaptureStatus("Camera ready");
      co_await refreshPreviews();
      co_return;
    }
    case WorkspacePermissionItem::ID::microphone: {
      setCaptureStatus("Checking microphone access");
      // The sound server is asked off the main thread; the model may be gone once it answers.
      const QPointer<RecordingWorkspaceModel> self(this);
      std::exception_ptr failure;
      try {
        co_await settled(permissions.requestMicrophoneAccess());
      } catch (...) {
        failure = std::current_exception();
      }
      if (!self) co_return;
      storeMicrophoneAnswer(failure);
      if (!failure) {
        setCaptureStatus("Microphone ready");
        co_return;
      }
      try {
        std::rethrow_exception(failure);
      } catch (const CapturePermissionError&) {
        const bool opened = permissions.openMicrophonePrivacySettings();
        setCaptureStatus(std::string("Microphone required") + (opened ? "" : kSoundSettingsNotStartedText));
      } catch (...) {
        // A sound server that cannot be reached is no refusal: there is no pane to send the
        // user to, and the status says what is wrong.
        setCaptureStatus(workspaceErrorText(failure));
      }
      co_return;
    }
  }
}

namespace {

std::optional<PrivacyPane> paneOf(std::optional<SourceKind> kind) {
  if (!kind) return std::nullopt;
  return *kind == SourceKind::cameraCapture ? PrivacyPane::camera : PrivacyPane::screenRecording;
}

}  // namespace

bool RecordingWorkspaceModel::canOpenPermissionSettings(SourceID slot) {
  const std::optional<PrivacyPane> pane = paneOf(binding(slot).kind);
  return pane && services_.capture.privacyPanes().canOpen(*pane);
}

void RecordingWorkspaceModel::openPermissionSettings(SourceID slot) {
  if (!canOpenPermissionSettings(slot)) return;
  const CapturePermissions& permissions = services_.capture.permissions();
  if (*paneOf(binding(slot).kind) == PrivacyPane::camera) {
    permissions.openCameraPrivacySettings();
  } else {
    permissions.openScreenRecordingPrivacySettings();
  }
}

bool RecordingWorkspaceModel::canControlWindows() { return services_.capture.windowControl().isTrusted(); }

const char* RecordingWorkspaceModel::windowStageUnavailableText() const {
  return services_.capture.windowControl().isRefusedBySession() ? kWindowStageSessionRefusesText
                                                                : kWindowStageUnavailableText;
}

}  // namespace vorna
