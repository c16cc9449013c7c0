#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/Geometry.hpp"

namespace vorna {

// One display that can be captured. Geometry is in global points with the origin at the top
// left of the desktop; on X11 a point is a pixel.
struct ShareableDisplay {
  std::uint32_t displayID = 0;
  Rect frame;

  friend bool operator==(const ShareableDisplay&, const ShareableDisplay&) = default;
};

// The application that owns a window.
struct ShareableApplication {
  std::optional<std::int32_t> processID;
  std::optional<std::string> bundleIdentifier;  // stable identity of the application, when known
  std::string applicationName;

  friend bool operator==(const ShareableApplication&, const ShareableApplication&) = default;
};

// One window of the desktop, as the platform describes it.
struct ShareableWindow {
  std::uint32_t windowID = 0;
  std::optional<std::string> title;  // UTF-8, as the window gives it (untrimmed)
  Rect frame;                        // the outer frame, decorations included, in global points
  bool isOnScreen = false;           // mapped and not minimised
  int windowLayer = 0;               // 0 for ordinary application windows and dialogs
  // Picked by the user in the desktop's own dialog (a Wayland session): a source whatever its
  // size (which may not be known yet) and title.
  bool isChosenByUser = false;
  std::optional<ShareableApplication> owningApplication;

  friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

// The displays and windows that can be captured at one moment, each list in the platform's
// order.
struct ShareableContent {
  std::vector<ShareableDisplay> displays;
  std::vector<ShareableWindow> windows;

  friend bool operator==(const ShareableContent&, const ShareableContent&) = default;
};

// Reads the current shareable content from the display server. The real implementation is
// `X11ShareableContentProvider`. Called from the main thread and from the thread that reads
// the source lists: an implementation serialises its calls.
class ShareableContentProvider {
 public:
  virtual ~ShareableContentProvider() = default;

  // Every display and every window, on screen or not, or nothing when the display server
  // cannot be reached. Never throws.
  virtual std::optional<ShareableContent> currentContent() = 0;
};

}  // namespace vorna
