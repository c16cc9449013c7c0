/*
 * Turns the displays, windows, cameras and microphones that the backends report into options to
 * pick from, and finds a picked window again later. The methods without a listing parameter fetch
 * a fresh listing at each call and pass it to the overload of the same name, which works on its
 * arguments alone. Windows pass a filter, a removal of look-alikes and a sort before they become
 * options. Finding a window again starts from its id and falls back to application, title and
 * position, since a listing may no longer hold that id.
 */
#include "capture/CaptureSourceCatalog.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "capture/CatalogText.hpp"
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
#include "capture/v4l2/V4l2CameraEnumerator.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"

namespace vorna {

namespace {

// Stands in for a missing application in the option's texts only; sorting and identity keys use an
// empty name there.
constexpr const char* kUnknownApplicationName = "App";
// Both limits are inclusive: a window of exactly 120 by 80 is still offered.
constexpr double kMinimumWindowWidth = 120;
constexpr double kMinimumWindowHeight = 80;

template <class Integer>
std::string decimal(Integer value) {
  // Large enough for any 64-bit integer, whose longest form has 20 characters with its sign, so
  // the conversion cannot run out of room. `to_chars` writes no terminating zero, hence the string
  // built from two pointers.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A coordinate rounded to the nearest whole number, halves away from zero. Values that no
// integer can hold (never produced by a display server) are written as they are.
std::string roundedDecimal(double value) {
  const double rounded = std::round(value);
  // The limit lies below 2^63 (about 9.22e18), which keeps the cast defined. Going through an
  // integer also gives "0" for -0.4, which rounds to a negative zero; 1919.5 gives "1920".
  if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e18) {
    return decimal(static_cast<long long>(rounded));
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string applicationNameOf(const ShareableWindow& window) {
  return window.owningApplication ? window.owningApplication->applicationName : std::string();
}

// A missing application and a missing identifier both give an empty text, so the identity key
// keeps its number of fields.
std::string bundleIdentifierOf(const ShareableWindow& window) {
  if (!window.owningApplication || !window.owningApplication->bundleIdentifier) return {};
  return *window.owningApplication->bundleIdentifier;
}

}  // namespace

CaptureSourceCatalog::CaptureSourceCatalog(std::unique_ptr<ShareableContentProvider> screens,
                                           std::unique_ptr<CameraDeviceEnumerator> cameras,
                                           std::unique_ptr<MicrophoneEnumerator> microphones,
                                           ScreenSourceChooser* chooser)
    : screens_(std::move(screens)),
      cameras_(std::move(cameras)),
      microphones_(std::move(microphones)),
      chooser_(chooser) {}

CaptureSourceCatalog CaptureSourceCatalog::systemCatalog() {
  return CaptureSourceCatalog(std::make_unique<x11::X11ShareableContentProvider>(),
                              std::make_unique<v4l2::V4l2CameraEnumerator>(),
                              std::make_unique<pulse::PulseMicrophoneEnumerator>());
}

// Without content the list is empty and the chooser is not asked. Otherwise its entries follow the
// displays and windows, outside their sorting and duplicate check.
std::vector<CaptureSourceOption> CaptureSourceCatalog::screenSourceOptions() const {
  const auto content = shareableContent();
  if (!content) return {};
  std::vector<CaptureSourceOption> options = screenSourceOptions(*content, static_cast<std::int32_t>(::getpid()));
  if (chooser_ != nullptr) {
    std::vector<CaptureSourceOption> entries = chooser_->chooserOptions();
    options.insert(options.end(), entries.begin(), entries.end());
  }
  return options;
}

std::vector<ScreenSourceNote> CaptureSourceCatalog::screenSourceNotes() const {
  return chooser_ != nullptr ? chooser_->chooserNotes() : std::vector<ScreenSourceNote>{};
}

std::vector<CaptureSourceOption> CaptureSourceCatalog::cameraSourceOptions() const {
  return cameraSourceOptions(cameras_->cameras());
}

std::vector<AudioInputDefinition> CaptureSourceCatalog::audioInputOptions(std::stop_token stop) const {
  return audioInputOptions(microphones_->microphones(std::move(stop)));
}

std::optional<ShareableContent> CaptureSourceCatalog::shareableContent() const { return screens_->currentContent(); }

std::vector<CaptureSourceOption> CaptureSourceCatalog::screenSourceOptions(const ShareableContent& content,
                                                                           std::optional<std::int32_t> ownProcessID) {
  std::vector<CaptureSourceOption> options;
  for (std::size_t i = 0; i < content.displays.size(); ++i) {
    // Positions count from 1 in the order of the listing, so the first display is named "Display
    // 1".
    options.push_back(displayOption(content.displays[i], i + 1));
  }

  // Pointers into `content.windows`, which stays unchanged during the call, so no window is copied
  // for sorting.
  std::vector<const ShareableWindow*> windows;
  std::unordered_set<std::string> seenKeys;
  for (const ShareableWindow& window : content.windows) {
    // The filter comes before the key is stored; otherwise a rejected window could hide a later
    // capturable one with the same key. A window chosen by the user skips the key set altogether,
    // so it neither is dropped as a duplicate nor causes another to be dropped.
    if (!isCapturableWindow(window, ownProcessID)) continue;
    // Each window the user chose is a source of its own, however like another it looks.
    if (!window.isChosenByUser && !seenKeys.insert(windowIdentityKey(window)).second) continue;
    windows.push_back(&window);
  }

  // The same order as `windowOrder`, with each window's texts normalised once.
  struct SortKey {
    const ShareableWindow* window;
    std::u32string applicationName;
    std::u32string title;
  };
  std::vector<SortKey> keys;
  keys.reserve(windows.size());
  for (const ShareableWindow* window : windows) {
    keys.push_back({window, catalog_text::codePoints(applicationNameOf(*window)),
                    catalog_text::codePoints(window->title.value_or(""))});
  }
  // Stable, so windows with equal application names and titles keep the order of the listing.
  std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (const int byName = catalog_text::naturalCompare(a.applicationName, b.applicationName); byName != 0)
      return byName < 0;
    return catalog_text::naturalCompare(a.title, b.title) < 0;
  });

  for (const SortKey& key : keys) options.push_back(windowOption(*key.window));
  return options;
}

std::vector<CaptureSourceOption> CaptureSourceCatalog::cameraSourceOptions(const std::vector<CameraDevice>& devices) {
  std::vector<CaptureSourceOption> options;
  options.reserve(devices.size());
  for (const CameraDevice& device : devices) {
    CaptureSourceOption option;
    // The prefix keeps ids of different kinds apart: a camera and a window with the same raw id
    // still give different options.
    option.id = "camera-" + device.uniqueID;
    option.kind = SourceKind::cameraCapture;
    option.displayName = device.localizedName;
    option.detail = "Camera";
    option.deviceID = device.uniqueID;
    options.push_back(std::move(option));
  }
  return options;
}

std::vector<AudioInputDefinition> CaptureSourceCatalog::audioInputOptions(
    const std::vector<MicrophoneDevice>& devices) {
  std::vector<AudioInputDefinition> inputs;
  inputs.reserve(devices.size());
  for (const MicrophoneDevice& device : devices) inputs.push_back({device.uniqueID, device.localizedName});
  return inputs;
}

// The id follows the display itself, while the name follows its place in the list. Display 7,
// listed second with a frame of 1920 by 1080, becomes "display-7", "Display 2" and "1920x1080".
CaptureSourceOption CaptureSourceCatalog::displayOption(const ShareableDisplay& display, std::size_t position) {
  CaptureSourceOption option;
  option.id = "display-" + decimal(display.displayID);
  option.kind = SourceKind::displayCapture;
  option.displayName = "Display " + decimal(position);
  option.detail = roundedDecimal(display.frame.width()) + "x" + roundedDecimal(display.frame.height());
  option.displayID = display.displayID;
  return option;
}

bool CaptureSourceCatalog::isCapturableWindow(const ShareableWindow& window, std::optional<std::int32_t> ownProcessID) {
  // The user's own choice overrides every test below, so small or untitled windows can reach
  // `windowOption`.
  if (window.isChosenByUser) return true;
  const std::string title = catalog_text::trimmed(window.title.value_or(""));
  if (window.frame.width() < kMinimumWindowWidth || window.frame.height() < kMinimumWindowHeight || title.empty()) {
    return false;
  }
  // The application's own windows (the picker, the canvas) are never a source.
  const bool own = ownProcessID && window.owningApplication && window.owningApplication->processID == ownProcessID;
  // Without an own process id, or without a known application, the window counts as foreign and
  // stays.
  return !own;
}

// Two windows are the same source when application, trimmed title and rounded frame all agree. A
// window "Notes" of "Editor" without an identifier, at 10.2, 20 and sized 800 by 600, gives
// "|Editor|Notes|10x20x800x600"; at 9.8 it gives the same key.
std::string CaptureSourceCatalog::windowIdentityKey(const ShareableWindow& window) {
  const Rect& f = window.frame;
  const std::string key = bundleIdentifierOf(window) + "|" + applicationNameOf(window) + "|" +
                          catalog_text::trimmed(window.title.value_or("")) + "|" + roundedDecimal(f.x()) + "x" +
                          roundedDecimal(f.y()) + "x" + roundedDecimal(f.width()) + "x" + roundedDecimal(f.height());
  // Normalised, so that canonically equal texts give one key.
  return catalog_text::normalizedC(key);
}

// Compares the same two texts as the sort in `screenSourceOptions`; a change to the order belongs
// in both places.
bool CaptureSourceCatalog::windowOrder(const ShareableWindow& a, const ShareableWindow& b) {
  const int byName = catalog_text::naturalCompare(applicationNameOf(a), applicationNameOf(b));
  if (byName != 0) return byName < 0;
  return catalog_text::naturalCompare(a.title.value_or(""), b.title.value_or("")) < 0;
}

CaptureSourceOption CaptureSourceCatalog::windowOption(const ShareableWindow& window) {
  const std::string applicationName =
      window.owningApplication ? window.owningApplication->applicationName : kUnknownApplicationName;
  const std::string title = catalog_text::trimmed(window.title.value_or(""));

  CaptureSourceOption option;
  option.id = "window-" + decimal(window.windowID);
  option.kind = SourceKind::windowCapture;
  // A title can be empty here for a window chosen by the user, which then goes by its
  // application's name.
  option.displayName = title.empty() ? applicationName : title;
  option.detail = applicationName;
  option.windowID = window.windowID;
  if (window.owningApplication) {
    option.processID = window.owningApplication->processID;
    option.bundleIdentifier = window.owningApplication->bundleIdentifier;
  }
  option.applicationName = applicationName;
  option.windowFrame = window.frame;
  return option;
}

// Tries the exact id, then a matching title among the application's windows, then the one nearest
// to the remembered frame. Without a frame the first candidate is taken, and without candidates
// the result is empty.
std::optional<ShareableWindow> CaptureSourceCatalog::findShareableWindow(const ShareableContent& content,
                                                                         const SourceDefinition& source) {
  if (source.windowID) {
    // A window with the id is taken as it is, even when it is off screen or its title has changed.
    const auto byID = std::find_if(content.windows.begin(), content.windows.end(),
                                   [&](const ShareableWindow& w) { return w.windowID == *source.windowID; });
    if (byID != content.windows.end()) return *byID;
  }

  std::vector<ShareableWindow> candidates;
  std::copy_if(content.windows.begin(), content.windows.end(), std::back_inserter(candidates),
               [&](const ShareableWindow& w) { return isSameApplicationWindow(w, source); });

  if (auto byTitle = windowMatchingTitle(candidates, source.displayName)) return byTitle;
  if (candidates.empty()) return std::nullopt;
  if (!source.windowFrame) return candidates.front();

  const double targetX = source.windowFrame->midX();
  const double targetY = source.windowFrame->midY();
  const ShareableWindow* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const ShareableWindow& candidate : candidates) {
    // Horizontal and vertical offsets are added, not measured in a straight line. From a centre of
    // (500, 400), a candidate centred at (520, 410) is 30 away and one at (500, 425) is 25 away,
    // so the second wins.
    const double distance = std::fabs(candidate.frame.midX() - targetX) + std::fabs(candidate.frame.midY() - targetY);
    // Strictly nearer only, so the earliest of equally near candidates stays.
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = &candidate;
      nearestDistance = distance;
    }
  }
  // Never null: there is at least one candidate, and the first is taken whatever its distance,
  // even if that is not a number.
  return *nearest;
}

// Only on-screen windows of layer 0 with a known application qualify. After that a single matching
// trait is enough, so an application restarted under a new process id is still found by its
// identifier or name.
bool CaptureSourceCatalog::isSameApplicationWindow(const ShareableWindow& window, const SourceDefinition& source) {
  if (!window.isOnScreen || window.windowLayer != 0 || !window.owningApplication) return false;
  const ShareableApplication& application = *window.owningApplication;
  if (source.processID && application.processID == source.processID) return true;
  if (source.bundleIdentifier && application.bundleIdentifier == source.bundleIdentifier) return true;
  // An empty name is no evidence: it would match every application that reports no name.
  if (source.applicationName && !source.applicationName->empty() &&
      application.applicationName == *source.applicationName) {
    return true;
  }
  return false;
}

// An equal title anywhere in the list beats a partial match before it, hence two passes. For
// "Notes", the candidates "Notes - Draft" and "Notes" give the second one.
std::optional<ShareableWindow> CaptureSourceCatalog::windowMatchingTitle(const std::vector<ShareableWindow>& candidates,
                                                                         std::string_view title) {
  for (const ShareableWindow& candidate : candidates) {
    if (catalog_text::plainCompare(candidate.title.value_or(""), title) == 0) return candidate;
  }
  for (const ShareableWindow& candidate : candidates) {
    const std::string candidateTitle = candidate.title.value_or("");
    // An empty title is part of every text, so an untitled window must not take part in the
    // partial match.
    if (candidateTitle.empty()) continue;
    // Tested both ways because a title may have grown or shrunk since it was remembered, as from
    // "Draft" to "Draft - Editor" or back.
    if (catalog_text::containsIgnoringCase(candidateTitle, title) ||
        catalog_text::containsIgnoringCase(title, candidateTitle)) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace vorna
