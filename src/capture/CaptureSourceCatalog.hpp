#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CameraDevice.hpp"
#include "capture/MicrophoneDevice.hpp"
#include "capture/ScreenSourceChooser.hpp"
#include "capture/ShareableContent.hpp"
#include "document/AudioInputDefinition.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

// What can be captured right now: displays, windows of other applications, cameras and
// microphones, as `CaptureSourceOption` and `AudioInputDefinition` values; and the live window
// that belongs to a window-bound slot.
//
// The catalogue owns its three platform backends and keeps nothing else: every listing asks
// the platform afresh. Any thread, as its backends allow (the workspace reads the lists on
// threads of its own). The static members are the pure rules of the listing and the window
// lookup, usable on any shareable content.
class CaptureSourceCatalog {
 public:
  // `chooser`: where the desktop's own dialog picks displays and windows (a Wayland session),
  // else nothing; it must outlive the catalogue.
  CaptureSourceCatalog(std::unique_ptr<ShareableContentProvider> screens,
                       std::unique_ptr<CameraDeviceEnumerator> cameras,
                       std::unique_ptr<MicrophoneEnumerator> microphones, ScreenSourceChooser* chooser = nullptr);

  // The catalogue on this machine's X server, V4L2 cameras and PulseAudio server.
  static CaptureSourceCatalog systemCatalog();

  // All displays, then the capturable windows of other processes, then the chooser's entries
  // ("Choose a Display…", "Choose a Window…") where the desktop picks them; empty when the
  // display server cannot be reached. Never fails.
  std::vector<CaptureSourceOption> screenSourceOptions() const;
  std::vector<CaptureSourceOption> cameraSourceOptions() const;
  // A listing whose `stop` is requested gives up at once, with nothing.
  std::vector<AudioInputDefinition> audioInputOptions(std::stop_token stop = {}) const;
  // Nothing where the platform lists its sources itself.
  ScreenSourceChooser* screenSourceChooser() const { return chooser_; }
  // Why a kind of screen source is not offered on this desktop (`ScreenSourceChooser::
  // chooserNotes`); none where the platform lists its sources itself.
  std::vector<ScreenSourceNote> screenSourceNotes() const;
  // The content that `findShareableWindow` searches, or nothing when it cannot be had.
  std::optional<ShareableContent> shareableContent() const;

  // -- The rules, on given content --

  // `ownProcessID`: the application's own process, whose windows are left out.
  static std::vector<CaptureSourceOption> screenSourceOptions(const ShareableContent& content,
                                                              std::optional<std::int32_t> ownProcessID = std::nullopt);
  static std::vector<CaptureSourceOption> cameraSourceOptions(const std::vector<CameraDevice>& devices);
  static std::vector<AudioInputDefinition> audioInputOptions(const std::vector<MicrophoneDevice>& devices);

  // The window of `content` that a window slot is bound to: by window id, else by the same
  // application (on screen, layer 0) and title, else nearest to the slot's recorded frame.
  static std::optional<ShareableWindow> findShareableWindow(const ShareableContent& content,
                                                            const SourceDefinition& source);

  // `position` counts from 1.
  static CaptureSourceOption displayOption(const ShareableDisplay& display, std::size_t position);
  // The listing rule on what the platform reports: at least 120 x 80 points, a title that is
  // not blank, and not a window of `ownProcessID`. Whatever the title says, such a window is
  // listed. A window the user chose in the desktop's dialog is always listed. The platform has already left out what is
  // no application window (on X11: docks, desktops, toolbars, menus, splash screens, tooltips, notifications, combo and
  // drag windows, and override-redirect windows).
  static bool isCapturableWindow(const ShareableWindow& window,
                                 std::optional<std::int32_t> ownProcessID = std::nullopt);
  static std::string windowIdentityKey(const ShareableWindow& window);
  // Whether `a` sorts before `b`: by application name, then by untrimmed title, each in
  // natural order (numbers by their value: "Terminal 2" before "Terminal 10").
  static bool windowOrder(const ShareableWindow& a, const ShareableWindow& b);
  static CaptureSourceOption windowOption(const ShareableWindow& window);
  static bool isSameApplicationWindow(const ShareableWindow& window, const SourceDefinition& source);
  static std::optional<ShareableWindow> windowMatchingTitle(const std::vector<ShareableWindow>& candidates,
                                                            std::string_view title);

 private:
  std::unique_ptr<ShareableContentProvider> screens_;
  std::unique_ptr<CameraDeviceEnumerator> cameras_;
  std::unique_ptr<MicrophoneEnumerator> microphones_;
  ScreenSourceChooser* chooser_ = nullptr;
};

}  // namespace vorna
