#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// The settings a capture permission belongs to. The accessibility pane is the one that
// window staging sends the user to.
enum class PrivacyPane { screenRecording, camera, microphone, accessibility };

// A settings program of the desktop: an absolute path and its arguments, started as it is,
// never through a shell.
struct SettingsProgram {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const SettingsProgram&, const SettingsProgram&) = default;
};

// The desktop's sound settings: the first of `gnome-control-center sound`, `systemsettings
// kcm_pulseaudio` and `pavucontrol` whose program is an executable file in a folder of
// `searchPath` (a PATH value: folders separated by ':', empty ones skipped); nothing when
// none is.
std::optional<SettingsProgram> findSoundSettings(std::string_view searchPath);

// Starts `program` detached from this process (it outlives us and is never waited for);
// true when it started.
bool startDetachedProgram(const SettingsProgram& program);

// Where the application sends the user when a permission is missing. Linux has settings to
// open for one of them only: the microphone, in the desktop's sound settings, where a known
// settings program is installed. Displays and windows need no permission step on X11, window
// control is the window manager's, and a camera's device node is opened or refused by its
// file rights (the user's membership of the `video` group): none has a pane, and the
// interface says so instead of offering one. Every request is counted, whether or not
// something opened.
//
// Main thread only; owned by the capture services.
class PrivacySettingsPanes {
 public:
  using Starter = std::function<bool(const SettingsProgram&)>;

  // Nothing to open: requests are only counted.
  PrivacySettingsPanes() = default;
  // The microphone's pane opens `soundSettings`, when given, through `start`.
  explicit PrivacySettingsPanes(std::optional<SettingsProgram> soundSettings, Starter start = startDetachedProgram);
  // This desktop's: the sound settings looked up once on the PATH of the environment.
  static PrivacySettingsPanes forDesktop();

  // Whether `pane` has settings that `open` can show.
  bool canOpen(PrivacyPane pane) const;
  // Opens the pane's settings where there are some; true when a program was started.
  bool open(PrivacyPane pane);

  // The pane of the latest request, if any.
  std::optional<PrivacyPane> lastRequested() const { return last_; }
  // How often `pane` was asked for since construction.
  std::size_t requestCount(PrivacyPane pane) const { return counts_[static_cast<std::size_t>(pane)]; }

 private:
  std::optional<SettingsProgram> soundSettings_;
  Starter start_;
  std::optional<PrivacyPane> last_;
  std::array<std::size_t, 4> counts_{};
};

}  // namespace vorna
