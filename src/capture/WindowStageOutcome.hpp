#pragma once

#include "document/Geometry.hpp"

namespace vorna {

// Why a window could not be resized or staged. The numbers are fixed.
enum class WindowStageFailure {
  notWindowSource = 0,          // the slot does not capture a window
  accessibilityNotTrusted = 1,  // windows of other applications cannot be controlled
  appIsFullScreen = 2,          // a visible window of this application is full screen (staging only)
  missingProcessID = 3,         // the binding names no owning process
  windowNotFound = 4,           // no window of that process could be chosen
  couldNotResize = 5,           // the window did not take the auto-resize frame
  couldNotStage = 6,            // no stage frame (this application has no usable window) or it was refused
};

// The result of auto-resize or Window Stage. Frames are in global coordinates of the desktop
// (origin at the top left of the window system's root, y down), in whole pixels.
struct WindowStageOutcome {
  enum class Kind { resized, staged, failed };

  Kind kind = Kind::failed;
  // `resized`: the accepted target frame, or the frame read back from the window when a
  // corrective second attempt was refused. `staged`: the target frame the window was given.
  Rect frame;
  // Meaningful for `failed` only.
  WindowStageFailure failure = WindowStageFailure::notWindowSource;

  static WindowStageOutcome resized(Rect frame) { return {Kind::resized, frame, WindowStageFailure::notWindowSource}; }
  static WindowStageOutcome staged(Rect frame) { return {Kind::staged, frame, WindowStageFailure::notWindowSource}; }
  static WindowStageOutcome failed(WindowStageFailure failure) { return {Kind::failed, Rect(), failure}; }

  friend bool operator==(const WindowStageOutcome& a, const WindowStageOutcome& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::failed ? a.failure == b.failure : a.frame == b.frame;
  }
};

}  // namespace vorna
