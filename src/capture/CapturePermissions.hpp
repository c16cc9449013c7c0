#pragma once

#include <QFuture>
#include <memory>

#include "capture/CapturePermissionService.hpp"
#include "capture/PrivacySettingsPanes.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna {

// Checks and requests the three capture permissions and sends the user to the matching
// privacy pane. Holds references to its service and pane recorder, both of which must
// outlive it; keeps no state of its own. Main thread only.
//
// The camera request returns at once here: without a consent prompt there is no answer to
// wait for. The microphone check asks the sound server, which may be slow or stalled, so it
// runs on a thread of its own and the caller awaits it; releasing the permissions waits for a
// check still running (bounded by the sound server's timeout).
class CapturePermissions {
 public:
  CapturePermissions(CapturePermissionService& service, PrivacySettingsPanes& panes)
      : service_(service), panes_(panes), checks_(std::make_unique<SerialTaskQueue>()) {}

  // Returns when camera access is granted; throws `CapturePermissionError::cameraDenied`
  // otherwise, without opening a pane.
  void requestCameraAccess() const;
  // Finishes, on the check's own thread (a coroutine on the main thread awaits it with
  // `settled`), once microphone access is granted; fails
  // with `CapturePermissionError::microphoneDenied` when it is refused, and with
  // `CaptureRecordingError::soundServerNotResponding` when the sound server cannot be reached
  // or does not answer (no privacy pane is involved: there is nothing to grant).
  QFuture<void> requestMicrophoneAccess() const;
  // Returns when screen capture is granted, asking once when it is not; otherwise opens the
  // screen capture pane and throws `screenRecordingDenied`.
  void requireScreenRecordingAccess() const;

  void openScreenRecordingPrivacySettings() const { panes_.open(PrivacyPane::screenRecording); }
  void openCameraPrivacySettings() const { panes_.open(PrivacyPane::camera); }
  // False when the desktop has sound settings and their program could not be started (the
  // caller says so: the user would otherwise wait for a window that never comes); true when
  // they opened or there are none to open.
  bool openMicrophonePrivacySettings() const {
    return panes_.open(PrivacyPane::microphone) || !panes_.canOpen(PrivacyPane::microphone);
  }

 private:
  CapturePermissionService& service_;
  PrivacySettingsPanes& panes_;
  // Declared last: a check still running finishes before the rest goes.
  std::unique_ptr<SerialTaskQueue> checks_;
};

}  // namespace vorna
