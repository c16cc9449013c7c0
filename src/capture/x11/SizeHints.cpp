/*
 * Turns a window's WM_NORMAL_HINTS into optional limits and brings sizes within them. Request and
 * answer are separate calls, so a caller can send other requests before it waits.
 */
#include "capture/x11/SizeHints.hpp"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>

namespace vorna::x11 {

namespace {

// The minimum is applied last and so wins over a smaller maximum: 50 with minimum 100 and maximum
// 80 stays 50 at first and ends as 100.
std::uint32_t limit(std::uint32_t value, std::optional<std::uint32_t> minimum, std::optional<std::uint32_t> maximum) {
  if (maximum) value = std::min(value, *maximum);
  if (minimum) value = std::max(value, *minimum);
  return value;
}

// Zero and negative hints mean no limit.
std::optional<std::uint32_t> positive(std::int32_t value) {
  return value > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(value)) : std::nullopt;
}

}  // namespace

std::uint32_t SizeLimits::limitWidth(std::uint32_t width) const { return limit(width, minimumWidth, maximumWidth); }

std::uint32_t SizeLimits::limitHeight(std::uint32_t height) const {
  return limit(height, minimumHeight, maximumHeight);
}

xcb_get_property_cookie_t requestSizeLimits(xcb_connection_t* connection, xcb_window_t window) {
  return xcb_icccm_get_wm_normal_hints(connection, window);
}

SizeLimits takeSizeLimits(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
  xcb_size_hints_t hints{};
  SizeLimits limits;
  xcb_generic_error_t* error = nullptr;
  const bool answered = xcb_icccm_get_wm_normal_hints_reply(connection, cookie, &hints, &error) != 0;
  std::free(error);
  // Without an answer all four limits stay unset, and sizes pass through unchanged.
  if (!answered) return limits;
  // A pair of fields has a meaning only when its flag is set.
  if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) != 0) {
    limits.minimumWidth = positive(hints.min_width);
    limits.minimumHeight = positive(hints.min_height);
  }
  if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) != 0) {
    limits.maximumWidth = positive(hints.max_width);
    limits.maximumHeight = positive(hints.max_height);
  }
  return limits;
}

}  // namespace vorna::x11
