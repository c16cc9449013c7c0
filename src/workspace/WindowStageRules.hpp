#pragma once

// The rules of window staging that need no window: the framing a newly bound source starts
// with, the canvas shape a window is resized to, and the status text of each outcome. Pure
// functions; the sources owner's staging operations (WorkspaceSources.hpp) use them.

#include <set>
#include <string>

#include "capture/WindowStageOutcome.hpp"
#include "document/CompositionState.hpp"
#include "document/Geometry.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"

namespace vorna {

inline constexpr const char* kAccessibilityNeededStatus = "Window control unavailable";
inline constexpr const char* kAccessibilityReadyStatus = "Window control ready";
inline constexpr const char* kEnableAccessibilityStatus = "Waiting for window control";
// What the window-stage row says, in one line, while the window manager refuses window
// control (WorkspacePermissionItem.hpp has the whole sentence).
inline constexpr const char* kWindowStageUnavailableText = "Needs an EWMH window manager";
// The same on a Wayland session, where no application may move another's windows.
inline constexpr const char* kWindowStageSessionRefusesText = "Not available on Wayland";

// The canvas that staging measures slots on.
inline constexpr Size kStageCanvasSize{1080, 1920};
// The ratio of a slot that has no frame in the layout.
inline constexpr double kUnplacedSlotAspectRatio = 0.5625;

// Display: smart at top centre; window: fit at top centre; camera: fill at centre; no offset.
SourceFraming defaultFraming(SourceKind kind);

// The slots whose source is shown in the layout of `composition` on the staging canvas.
std::set<SourceID> visibleLayoutSlots(const CompositionState& composition);

// Width over height of the slot's frame in the layout of `composition` on the staging
// canvas (visible or not), at least 0.1; 0.5625 when the layout gives the slot no frame.
double stageAspectRatio(const CompositionState& composition, SourceID slot);

// The text `windowStageStatus` shows for what auto-resize or Window Stage did.
std::string windowStageStatusText(const WindowStageOutcome& outcome);

}  // namespace vorna
