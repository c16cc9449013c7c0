#pragma once

#include "document/Json.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// A marked instant of the timeline (seconds).
struct HighlightMarker {
  Uuid id;
  double timestamp = 0;

  friend bool operator==(const HighlightMarker&, const HighlightMarker&) = default;
};

namespace json {
template <>
struct Coder<HighlightMarker> {
  static Json encode(const HighlightMarker& value);
  static HighlightMarker decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
