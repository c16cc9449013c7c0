#pragma once

#include <xcb/xcb.h>

#include <optional>

#include "capture/ShareableContent.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

// Reads the displays and top-level windows below `root` (normally the screen's root window)
// in two round trips: one for the monitors and the window list, one for every window's
// details. Nothing when the connection broke. Rules as in `X11ShareableContentProvider`.
std::optional<ShareableContent> readShareableContent(const XcbConnection& connection, xcb_window_t root);

}  // namespace vorna::x11
