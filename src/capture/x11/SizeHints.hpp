#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace vorna::x11 {

// The size limits a window asks for in WM_NORMAL_HINTS (client area, without decorations).
struct SizeLimits {
  std::optional<std::uint32_t> minimumWidth, minimumHeight;
  std::optional<std::uint32_t> maximumWidth, maximumHeight;

  // (`width`, `height`) brought within the limits; a maximum below the minimum gives way.
  std::uint32_t limitWidth(std::uint32_t width) const;
  std::uint32_t limitHeight(std::uint32_t height) const;
};

// Sends the request for `window`'s WM_NORMAL_HINTS; read the answer with `takeSizeLimits`.
xcb_get_property_cookie_t requestSizeLimits(xcb_connection_t* connection, xcb_window_t window);
// The limits of the answer; none at all when the window sets no hints or has gone.
SizeLimits takeSizeLimits(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);

}  // namespace vorna::x11
