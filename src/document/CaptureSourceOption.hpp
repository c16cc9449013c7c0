#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/Geometry.hpp"
#include "document/Json.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// One capturable display, window or camera as the source catalogue offers it. Held in
// memory only, though it has a JSON form.
struct CaptureSourceOption {
  std::string id;  // the option's identity in the catalogue
  SourceKind kind = SourceKind::displayCapture;
  std::string displayName;
  std::string detail;  // second line shown in the picker
  std::optional<std::string> deviceID;
  std::optional<std::uint32_t> windowID;
  std::optional<std::uint32_t> displayID;
  std::optional<std::int32_t> processID;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> applicationName;
  std::optional<Rect> windowFrame;

  // Whether this option is what `definition` is bound to: same kind and the same
  // identifying field (display id, window id or device id; two absent values are equal).
  // Nothing else takes part: a moved window or a renamed camera still matches.
  bool matches(const SourceDefinition& definition) const;

  friend bool operator==(const CaptureSourceOption&, const CaptureSourceOption&) = default;
};

namespace json {
template <>
struct Coder<CaptureSourceOption> {
  static Json encode(const CaptureSourceOption& value);
  static CaptureSourceOption decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
