/*
 * Requests window properties and decodes the raw replies into numbers, text or a class name. The
 * decoders first check that the property exists and has the expected format, so a null reply gives
 * an empty result instead of a crash. Text leaves here as UTF-8 whatever its encoding was.
 */
#include "capture/x11/WindowProperties.hpp"

#include <QString>
#include <cstring>

namespace vorna::x11 {

namespace {

// GetProperty counts its length in 32-bit units: 16777216 units of 4 bytes make 64 MB.
constexpr std::uint32_t kMaximumPropertyLength32 = 1U << 24;

std::string_view bytesOf(const xcb_get_property_reply_t* reply) {
  const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
  const int length = xcb_get_property_value_length(reply);
  return length > 0 ? std::string_view(data, static_cast<std::size_t>(length)) : std::string_view();
}

// The way through QString replaces invalid sequences with U+FFFD.
std::string validUtf8(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Each Latin-1 byte is one character, so no input is invalid: 0xE9 becomes the two bytes 0xC3
// 0xA9.
std::string latin1ToUtf8(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaximumPropertyLength32);
}

// The server answers a request for an absent property with type NONE, not with an error.
bool propertyExists(const xcb_get_property_reply_t* reply) { return reply != nullptr && reply->type != XCB_ATOM_NONE; }

std::vector<std::uint32_t> property32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (!propertyExists(reply) || reply->type != type || reply->format != 32) return {};
  const int length = xcb_get_property_value_length(reply);
  // The length is in bytes, so 16 bytes give 4 values.
  std::vector<std::uint32_t> values(static_cast<std::size_t>(length) / sizeof(std::uint32_t));
  if (!values.empty()) std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * sizeof(std::uint32_t));
  return values;
}

std::optional<std::string> textProperty(const xcb_get_property_reply_t* reply, xcb_atom_t utf8StringAtom) {
  if (!propertyExists(reply) || reply->format != 8) return std::nullopt;
  std::string_view bytes = bytesOf(reply);
  // Some clients include the terminating NUL in the property.
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (reply->type == utf8StringAtom) return validUtf8(bytes);
  return latin1ToUtf8(bytes);
}

std::optional<WindowClass> windowClassProperty(const xcb_get_property_reply_t* reply) {
  if (!propertyExists(reply) || reply->format != 8) return std::nullopt;
  const std::string_view bytes = bytesOf(reply);
  // The two names are separated by a NUL: "xterm", NUL, "XTerm", NUL gives instance `xterm` and
  // class `XTerm`. Without a NUL everything is the instance name and the class stays empty.
  const std::size_t end = bytes.find('\0');
  WindowClass windowClass;
  windowClass.instanceName = validUtf8(bytes.substr(0, end));
  if (end != std::string_view::npos) {
    std::string_view rest = bytes.substr(end + 1);
    rest = rest.substr(0, rest.find('\0'));
    windowClass.className = validUtf8(rest);
  }
  return windowClass;
}

}  // namespace vorna::x11
