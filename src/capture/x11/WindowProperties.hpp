#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorna::x11 {

// Requests a whole property of `window` (up to 64 MB), of any type. The answer is read with
// `takeReply(xcb_get_property_reply, ...)` and one of the readers below.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

// The 32-bit items of a property of type `type` (CARDINAL, WINDOW, ATOM, ...): empty when the
// property is absent, of another type or of another format.
std::vector<std::uint32_t> property32(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// Whether the property exists at all (an empty list still exists).
bool propertyExists(const xcb_get_property_reply_t* reply);

// A text property as valid UTF-8: UTF8_STRING as it is (invalid bytes replaced), STRING and
// other 8-bit encodings read as Latin-1. Nothing when the property is absent or not 8-bit.
std::optional<std::string> textProperty(const xcb_get_property_reply_t* reply, xcb_atom_t utf8StringAtom);

// WM_CLASS: the instance name and the class name.
struct WindowClass {
  std::string instanceName;
  std::string className;
};
std::optional<WindowClass> windowClassProperty(const xcb_get_property_reply_t* reply);

}  // namespace vorna::x11
