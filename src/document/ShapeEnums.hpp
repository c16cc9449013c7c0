#pragma once

// The named choices of a shape clip, coded as their case names. `allCases<E>()` lists the
// cases of each in declaration order (the order the controls offer them in).

#include <array>
#include <string_view>

#include "document/JsonEnum.hpp"

namespace vorna {

// What a shape clip draws.
enum class ShapeKind { rectangle, ellipse, arrow };

template <>
struct EnumTraits<ShapeKind> {
  static constexpr std::string_view name = "ShapeKind";
  static constexpr std::array cases{
      EnumCase<ShapeKind>{ShapeKind::rectangle, "rectangle"},
      EnumCase<ShapeKind>{ShapeKind::ellipse, "ellipse"},
      EnumCase<ShapeKind>{ShapeKind::arrow, "arrow"},
  };
};

// How a shape is painted; `pixelated` obscures the video under the shape.
enum class ShapeStyle { solid, bordered, pixelated };

template <>
struct EnumTraits<ShapeStyle> {
  static constexpr std::string_view name = "ShapeStyle";
  static constexpr std::array cases{
      EnumCase<ShapeStyle>{ShapeStyle::solid, "solid"},
      EnumCase<ShapeStyle>{ShapeStyle::bordered, "bordered"},
      EnumCase<ShapeStyle>{ShapeStyle::pixelated, "pixelated"},
  };
};

enum class ShapeColor { white, black, red, orange, cyan };

template <>
struct EnumTraits<ShapeColor> {
  static constexpr std::string_view name = "ShapeColor";
  static constexpr std::array cases{
      EnumCase<ShapeColor>{ShapeColor::white, "white"}, EnumCase<ShapeColor>{ShapeColor::black, "black"},
      EnumCase<ShapeColor>{ShapeColor::red, "red"},     EnumCase<ShapeColor>{ShapeColor::orange, "orange"},
      EnumCase<ShapeColor>{ShapeColor::cyan, "cyan"},
  };
};

// Where a shape's span ends: at its own `endTime`, or at the end of the timeline whatever
// `endTime` holds.
enum class ShapeEndBehavior { fixed, linkedToTimelineEnd };

template <>
struct EnumTraits<ShapeEndBehavior> {
  static constexpr std::string_view name = "ShapeEndBehavior";
  static constexpr std::array cases{
      EnumCase<ShapeEndBehavior>{ShapeEndBehavior::fixed, "fixed"},
      EnumCase<ShapeEndBehavior>{ShapeEndBehavior::linkedToTimelineEnd, "linkedToTimelineEnd"},
  };
};

}  // namespace vorna
