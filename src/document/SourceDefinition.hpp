#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/Geometry.hpp"
#include "document/Json.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// The persisted binding of one source slot. A slot with no `kind` is not bound.
struct SourceDefinition {
  SourceID id = SourceID::source1;
  std::optional<SourceKind> kind;
  std::string displayName;
  std::optional<std::string> deviceID;          // a camera's unique device identifier
  std::optional<std::uint32_t> windowID;        // the captured window
  std::optional<std::uint32_t> displayID;       // the captured display
  std::optional<std::int32_t> processID;        // owning process of a window
  std::optional<std::string> bundleIdentifier;  // owning application of a window
  std::optional<std::string> applicationName;   // owning application's name
  std::optional<Rect> windowFrame;              // frame of the captured window
  std::optional<std::string> rawFilePath;
  bool isMuted = false;
  bool isVisible = true;

  // The binding of an empty slot: unbound, named "Select Source", visible, not muted.
  static SourceDefinition placeholder(SourceID slot);

  friend bool operator==(const SourceDefinition&, const SourceDefinition&) = default;
};

inline constexpr const char* kSelectSourceName = "Select Source";

namespace json {
template <>
struct Coder<SourceDefinition> {
  static Json encode(const SourceDefinition& value);
  static SourceDefinition decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
