#pragma once

#include <optional>
#include <vector>

#include "capture/ScreenEnvironment.hpp"
#include "document/Geometry.hpp"

// The frames that auto-resize and Window Stage give a window, as pure functions of the
// screens, this application's window and the window's current frame. All rectangles are in
// global desktop coordinates, origin top left, y down, so a window's top edge is its minY.
namespace vorna::window_stage {

// The gap between a staged window and this application's window, and the inset kept from the
// edges of a screen's visible frame.
inline constexpr double kStageMargin = 16;
// The smallest size auto-resize aims for, and the size assumed for a window whose own frame
// cannot be read.
inline constexpr double kMinimumStageWidth = 560;
inline constexpr double kMinimumStageHeight = 520;
// Used as the visible frame when no screen can be found at all.
inline constexpr Rect kFallbackVisibleFrame{0, 0, 1440, 900};
// Aspect ratios (width / height) are brought into this range; a narrower or wider window is of
// no use beside a canvas slot, and an unbounded ratio would make one side vanish.
inline constexpr double kMinimumAspectRatio = 0.1;
inline constexpr double kMaximumAspectRatio = 10;

// `frame` with each of x, y, width and height rounded to whole pixels, halves away from zero.
Rect rounded(Rect frame);

// The screen that shows `frame`: the first whose frame (else visible frame) contains its
// centre, else the one sharing the largest area with it (the first on ties); nothing without
// screens.
std::optional<ScreenGeometry> screenForFrame(const std::vector<ScreenGeometry>& screens, Rect frame);

// The visible frame of the first screen found for `first`, then for `second`, then the screen
// of this application's window, then the main screen; `kFallbackVisibleFrame` without any.
Rect stageVisibleFrame(ScreenEnvironment& environment, std::optional<Rect> first, std::optional<Rect> second);

// `visibleFrame` inset by the stage margin, or itself when the inset leaves nothing.
Rect stageArea(Rect visibleFrame);

// The aspect ratio auto-resize works with: `aspectRatio` brought into
// [kMinimumAspectRatio, kMaximumAspectRatio]; nothing when it is not a number.
std::optional<double> usableAspectRatio(double aspectRatio);

// The first auto-resize frame on a screen with `visibleFrame`: as large as fits the stage area
// at ratio `ratio` (a usable ratio), enlarged to the minimum stage size where that still fits,
// centred horizontally on `reference` (the window's current frame, if known) and keeping its
// top edge where possible. Rounded.
Rect autoResizeFrame(Rect visibleFrame, std::optional<Rect> reference, double ratio);

// The corrective frame for a window that settled on `settled` instead of ratio `ratio`: its
// longer side shortened to the ratio, centred on where it is, kept inside the stage area of
// `visibleFrame` where it fits. Rounded.
Rect correctiveFrame(Rect visibleFrame, Rect settled, double ratio);

// Where Window Stage puts a window whose frame is `windowFrame` (nothing when it cannot be
// read; a minimum-size window is assumed then): beside this application's window, right if
// there is room, else left, tops aligned, inside the visible frame. Nothing when this
// application has no window. Rounded.
std::optional<Rect> stageTargetFrame(ScreenEnvironment& environment, std::optional<Rect> windowFrame);

}  // namespace vorna::window_stage
