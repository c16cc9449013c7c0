#pragma once

// The workspace's permissions: the permission panel's rows and checks, the start's permission
// gate, the settings a slot's source needs, and whether other applications' windows can be
// moved. It keeps the sound server's last answer about the microphone, the asks still awaited,
// and why the desktop last refused a screen picked in its dialog; the rest of the workspace
// reaches them only through its operations, and it reaches the rest (the bindings, the capture
// status, the slots' marks, the previews, the window-stage request) through
// `PermissionsWorkspace`.
//
// On Linux the camera and microphone are granted or refused without a prompt, screen capture
// needs a reachable X server, and window control is the window manager letting us move other
// windows; of the settings, only the desktop's sound settings can be opened
// (PrivacySettingsPanes.hpp).
//
// Observation: `microphoneAuthorization` and `screenChoiceFailure` each have a getter and a
// change signal of the same name, signalled only when the value differs; the views read and
// connect to them here, through the model's `permissions()`.
//
// Threads and lifetime: main thread only. The sound server is asked on the permission checks'
// thread; its answers come back through the owner's queue, which goes first when the owner
// goes (an answer that has not arrived then is dropped), and the checks' tasks hold the owner
// through a QPointer and do nothing once it is gone.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/CapturePermissionService.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "document/SourceID.hpp"
#include "workspace/WorkspacePermissionItem.hpp"

namespace vorna {

class CaptureServices;

// What the permissions read and change of the rest of the workspace. Main thread only.
class PermissionsWorkspace {
 public:
  // What the two bindings hold (SourceBindings.hpp), read afresh on every call.
  virtual bool hasScreenSource() const = 0;
  virtual bool hasWindowSource() const = 0;
  virtual bool hasCameraSource() const = 0;
  // A microphone is selected and its id is not empty.
  virtual bool isAudioInputEnabled() const = 0;
  // The kind of source `slot` is bound to; none for an unbound slot.
  virtual std::optional<SourceKind> sourceKind(SourceID slot) const = 0;
  virtual void setCaptureStatus(std::string status) = 0;
  // Marks every bound slot of one of `kinds` unavailable with `message`.
  virtual void markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message) = 0;
  // Asks for the right to move other applications' windows (the window-stage request).
  virtual void requestAccessibilityAccess() = 0;
  // Brings the live previews in line with the bindings.
  virtual QCoro::Task<void> refreshPreviews() = 0;

 protected:
  ~PermissionsWorkspace() = default;
};

class WorkspacePermissions final : public QObject {
  Q_OBJECT

 public:
  // `capture` must outlive the owner.
  WorkspacePermissions(PermissionsWorkspace& workspace, CaptureServices& capture);
  ~WorkspacePermissions() override;

  // The four rows of the permission panel. Screen capture, window control and the camera are
  // read from the platform at each call (an X connection, the video nodes); the microphone is
  // the sound server's last answer (`microphoneAuthorization`), so a read never waits for the
  // sound server. Before its first answer the microphone counts as granted: nothing says
  // otherwise yet, and a start asks again before it records.
  std::vector<WorkspacePermissionItem> permissionItems();
  // The sound server's last answer about the microphone; none before the first.
  std::optional<CaptureAuthorization> microphoneAuthorization() const { return microphoneAuthorization_; }
  // Asks the sound server about the microphone again, on the permission checks' thread; the
  // answer is stored from the event loop, with `microphoneAuthorizationChanged` when it
  // differs. Asked while an answer is awaited, it asks once more after that answer. The
  // popover's opening and every check call it; the owner itself does when audio input becomes
  // enabled (`followAudioInput`). A check of the microphone and a start's gate store the
  // answer they got.
  void refresh();
  // Whether an answer of the sound server is awaited.
  bool isRefreshing() const { return isReadingMicrophone_; }
  // The selected microphone changed; `enabled`: audio input is enabled now. Audio input that
  // becomes enabled asks the sound server about the microphone again.
  void followAudioInput(bool enabled);
  // Checks one permission and asks for it where that is possible; `captureStatus` tells how
  // it went ("Checking camera access", then "Camera ready" or "Camera required" with the
  // camera privacy pane requested). A granted camera refreshes the previews; a refused
  // microphone opens the desktop's sound settings where it has them. Window control goes to
  // the window-stage request.
  QCoro::Task<void> check(WorkspacePermissionItem::ID id);
  // The start's gate: Screen Recording, camera, then microphone, as the bindings need them;
  // false at the first refusal, after its texts, marks and pane. The microphone's answer is
  // stored; a start that `isCancelled` says was cancelled meanwhile changes nothing more and
  // gets false.
  QCoro::Task<bool> ensureCapturePermissions(std::function<bool()> isCancelled);

  // Why the desktop last refused or failed to share what was picked in its dialog for a slot
  // (a Wayland session): the screen capture row shows it, as missing, until a choice succeeds
  // or the row's check runs. None otherwise.
  const std::optional<std::string>& screenChoiceFailure() const { return screenChoiceFailure_; }
  void showScreenChoiceFailure(const std::string& text);
  // A source of `kind` was bound: a display or window ends the failure shown.
  void sourceChosen(SourceKind kind);

  // Whether the settings of the slot's source can be opened on this desktop (none for an
  // unbound slot; on X11 none for displays, windows and cameras either).
  bool canOpenPermissionSettings(SourceID slot);
  // Opens the settings that the slot's source needs where `canOpenPermissionSettings`.
  void openPermissionSettings(SourceID slot);
  // Whether other applications' windows can be moved: the window system asked now.
  bool canControlWindows();
  // What the window-stage row says, in one line, while windows cannot be moved.
  const char* windowStageUnavailableText() const;

 signals:
  void microphoneAuthorizationChanged();
  void screenChoiceFailureChanged();

 private:
  // Stores the outcome of a microphone check: granted without a failure, denied for a
  // refusal, unreachable for any other failure.
  void storeMicrophoneAnswer(const std::exception_ptr& failure);
  void setScreenChoiceFailure(std::optional<std::string> failure);

  PermissionsWorkspace& workspace_;
  CaptureServices& capture_;
  std::optional<CaptureAuthorization> microphoneAuthorization_;
  std::optional<std::string> screenChoiceFailure_;
  bool isReadingMicrophone_ = false;
  bool readsMicrophoneAgain_ = false;
  bool wasAudioInputEnabled_ = false;  // to ask again when audio input becomes enabled
  // Where the sound server's answers come back. Declared last: it goes first, and an answer
  // that has not arrived then is dropped.
  MainThreadQueue answers_;
};

}  // namespace vorna
