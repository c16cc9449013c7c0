#pragma once

// The rows of the workspace's permission panel: one per system permission that capture or
// window staging needs, built afresh from the live grants on every read.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

enum class WorkspacePermissionStatus { ready, required, optional };

struct WorkspacePermissionItem {
  // Which permission; the raw values are the stable names below.
  enum class ID { screenRecording, accessibility, camera, microphone };
  static constexpr std::array<ID, 4> allCases{ID::screenRecording, ID::accessibility, ID::camera, ID::microphone};

  ID id = ID::screenRecording;
  std::string title;
  std::string detail;  // when the permission matters
  WorkspacePermissionStatus status = WorkspacePermissionStatus::optional;
  std::optional<std::string> actionTitle;  // none once granted

  friend bool operator==(const WorkspacePermissionItem&, const WorkspacePermissionItem&) = default;
};

// "screenRecording", "accessibility", "camera" or "microphone".
std::string_view rawValue(WorkspacePermissionItem::ID id);

// What the rows are made of: whether each permission is granted now, whether the current
// bindings need it, and whether the desktop has sound settings to open.
struct WorkspacePermissionInputs {
  bool screenRecordingGranted = false;
  bool accessibilityGranted = false;
  bool cameraGranted = false;
  bool microphoneGranted = false;
  bool hasScreenSource = false;
  bool hasWindowSource = false;
  bool hasCameraSource = false;
  bool isAudioInputEnabled = false;
  bool canOpenSoundSettings = false;
  bool isWindowControlRefusedBySession = false;  // a Wayland session
  // Why the desktop last refused or failed to share a screen picked in its dialog: screen
  // capture reads as missing, with this text.
  std::optional<std::string> screenCaptureFailure;
};

// The window manager's refusal, as the window control row and the staging row say it.
inline constexpr const char* kWindowControlMissingText = "Your window manager does not let apps move windows.";
// Put after a status of a refused microphone when the desktop's sound settings, which the
// refusal opens, could not be started ("Microphone required; the sound settings could not be
// started").
inline constexpr const char* kSoundSettingsNotStartedText = "; the sound settings could not be started";
// A Wayland session's refusal: no application may move another's windows there.
inline constexpr const char* kWindowControlSessionText = "Wayland does not let apps move other apps' windows.";

// The four rows in the order of `allCases`, in Linux words: "Screen capture", "Window
// control", "Camera" and "Microphone". A granted row is `ready` without an action; any other
// is `required` when the bindings need it and `optional` otherwise, and offers only what is
// real here:
// - screen capture: "Check", which asks again (an X11 session has no permission step); after
//   a refusal or failure of the desktop's dialog the row is missing and says why;
// - window control: nothing; the detail says the window manager does not let apps move
//   windows. On a session that lets no app move another's windows (Wayland) it is never
//   required, as no grant could make it ready there: it is `optional` and says why;
// - camera: nothing; the detail names the fix, the user's membership of the video group;
// - microphone: "Open" (the desktop's sound settings) where a settings program is there,
//   else nothing, and the detail names the sound settings.
std::vector<WorkspacePermissionItem> workspacePermissionItems(const WorkspacePermissionInputs& inputs);

}  // namespace vorna
