#pragma once

#include <cstdint>
#include <optional>

#include "capture/WindowControlService.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna::window_finder {

// Two frames are close enough to be the same window when their centres lie less than this far
// apart, summed over both axes.
inline constexpr double kMatchDistance = 300;

// Whether `window` is plausibly the window `source` was bound to: its title equals the
// binding's name or one contains the other (ignoring case), or the binding has no stored
// frame, or the window's frame lies near the stored one.
bool windowMatches(WindowControlService& service, ControlledWindow window, const SourceDefinition& source);

// The window of `processID` that `source` is bound to: the focused window, then the main
// window, when they match; else from the process's window list the first with the exact
// title, then the first whose title contains the name or is contained in it, then the first
// window (no stored frame) or the one nearest the stored frame (earlier on ties). Nothing when
// the list cannot be read or is empty.
std::optional<ControlledWindow> findWindow(WindowControlService& service, const SourceDefinition& source,
                                           std::int32_t processID);

}  // namespace vorna::window_finder
