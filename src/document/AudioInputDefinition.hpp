#pragma once

#include <string>

#include "document/Json.hpp"

namespace vorna {

// One microphone: the capture device's unique identifier and its display name.
struct AudioInputDefinition {
  std::string id;
  std::string displayName;

  friend bool operator==(const AudioInputDefinition&, const AudioInputDefinition&) = default;
};

namespace json {
template <>
struct Coder<AudioInputDefinition> {
  static Json encode(const AudioInputDefinition& value);
  static AudioInputDefinition decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
