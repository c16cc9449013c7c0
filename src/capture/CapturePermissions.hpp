#pragma once

#include "capture/CapturePermissionService.hpp"
#include "capture/PrivacySettingsPanes.hpp"

namespace vorna {

// Checks and requests the three capture permissions and sends the user to the matching
// privacy pane. Holds references to its service and pane recorder, both of which must
// outlive it; keeps no state of its own. Main thread only.
//
// The camera and microphone requests return at once here: without a consent prompt there is
// no answer to wait for.
class CapturePermissions {
 public:
  CapturePermissions(CapturePermissionService& service, PrivacySettingsPanes& panes)
      : service_(service), panes_(panes) {}

  // Returns when camera access is granted; throws `CapturePermissionError::cameraDenied`
  // otherwise, without opening a pane.
  void requestCameraAccess() const;
  // Returns when microphone access is granted; throws `microphoneDenied` otherwise.
  void requestMicrophoneAccess() const;
  // Returns when screen capture is granted, asking once when it is not; otherwise opens the
  // Screen Recording pane and throws `screenRecordingDenied`.
  void requireScreenRecordingAccess() const;

  void openScreenRecordingPrivacySettings() const { panes_.open(PrivacyPane::screenRecording); }
  void openCameraPrivacySettings() const { panes_.open(PrivacyPane::camera); }
  void openMicrophonePrivacySettings() const { panes_.open(PrivacyPane::microphone); }

 private:
  CapturePermissionService& service_;
  PrivacySettingsPanes& panes_;
};

}  // namespace vorna
