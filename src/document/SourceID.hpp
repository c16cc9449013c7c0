#pragma once

#include <array>
#include <string_view>

#include "document/JsonEnum.hpp"

namespace vorna {

// One of the two source slots of the canvas.
enum class SourceID { source1, source2 };

// The other slot.
constexpr SourceID otherSource(SourceID id) { return id == SourceID::source1 ? SourceID::source2 : SourceID::source1; }

template <>
struct EnumTraits<SourceID> {
  static constexpr std::string_view name = "SourceID";
  static constexpr std::array cases{
      EnumCase<SourceID>{SourceID::source1, "source1"},
      EnumCase<SourceID>{SourceID::source2, "source2"},
  };
};

// What a slot captures: a whole display, one window of another application, or a camera.
enum class SourceKind { displayCapture, windowCapture, cameraCapture };

template <>
struct EnumTraits<SourceKind> {
  static constexpr std::string_view name = "SourceKind";
  static constexpr std::array cases{
      EnumCase<SourceKind>{SourceKind::displayCapture, "displayCapture"},
      EnumCase<SourceKind>{SourceKind::windowCapture, "windowCapture"},
      EnumCase<SourceKind>{SourceKind::cameraCapture, "cameraCapture"},
  };
};

}  // namespace vorna
