#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "capture/CameraDevice.hpp"
#include "capture/MicrophoneDevice.hpp"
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
// the platform afresh. Main thread only. The static members are the pure rules of the
// listing and the window lookup, usable on any shareable content.
class CaptureSourceCatalog {
 public:
  CaptureSourceCatalog(std::unique_ptr<ShareableContentProvider> screens,
                       std::unique_ptr<CameraDeviceEnumerator> cameras,
                       std::unique_ptr<MicrophoneEnumerator> microphones);

  // The catalogue on this machine's X server, V4L2 cameras and PulseAudio server.
  static CaptureSourceCatalog systemCatalog();

  // All displays, then the capturable windows; empty when the display server cannot be
  // reached. Never fails.
  std::vector<CaptureSourceOption> screenSourceOptions() const;
  std::vector<CaptureSourceOption> cameraSourceOptions() const;
  std::vector<AudioInputDefinition> audioInputOptions() const;
  // The content that `findShareableWindow` searches, or nothing when it cannot be had.
  std::optional<ShareableContent> shareableContent() const;

  // -- The rules, on given content --

  static std::vector<CaptureSourceOption> screenSourceOptions(const ShareableContent& content);
  static std::vector<CaptureSourceOption> cameraSourceOptions(const std::vector<CameraDevice>& devices);
  static std::vector<AudioInputDefinition> audioInputOptions(const std::vector<MicrophoneDevice>& devices);

  // The window of `content` that a window slot is bound to: by window id, else by the same
  // application (on screen, layer 0) and title, else nearest to the slot's recorded frame.
  static std::optional<ShareableWindow> findShareableWindow(const ShareableContent& content,
                                                            const SourceDefinition& source);

  // `position` counts from 1.
  static CaptureSourceOption displayOption(const ShareableDisplay& display, std::size_t position);
  static bool isCapturableWindow(const ShareableWindow& window);
  static std::string windowIdentityKey(const ShareableWindow& window);
  // Whether `a` sorts before `b`: by application name, then by untrimmed title.
  static bool windowOrder(const ShareableWindow& a, const ShareableWindow& b);
  static CaptureSourceOption windowOption(const ShareableWindow& window);
  static bool isSameApplicationWindow(const ShareableWindow& window, const SourceDefinition& source);
  static std::optional<ShareableWindow> windowMatchingTitle(const std::vector<ShareableWindow>& candidates,
                                                            std::string_view title);

  // The system's own windows, kept out of the window list. Names and bundle identifiers
  // match exactly; keywords match anywhere in a window's text, ignoring case.
  static const std::unordered_set<std::string>& excludedApplicationNames();
  static const std::unordered_set<std::string>& excludedBundleIdentifiers();
  static const std::array<std::string_view, 18>& excludedWindowKeywords();

 private:
  std::unique_ptr<ShareableContentProvider> screens_;
  std::unique_ptr<CameraDeviceEnumerator> cameras_;
  std::unique_ptr<MicrophoneEnumerator> microphones_;
};

}  // namespace vorna
