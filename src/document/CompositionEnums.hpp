#pragma once

// The small enumerations of a composition: the split and zoom levels (coded as integers)
// and the fit, anchor and popup choices (coded as their case names).

#include <array>
#include <string_view>

#include "document/JsonEnum.hpp"

namespace vorna {

// A slot's share of the canvas height, in percent.
enum class SplitValue { zero, twentyFive, fifty, seventyFive, hundred };

template <>
struct EnumTraits<SplitValue> {
  static constexpr std::string_view name = "SplitValue";
  static constexpr std::array cases{
      EnumCase<SplitValue, int>{SplitValue::zero, 0},      EnumCase<SplitValue, int>{SplitValue::twentyFive, 25},
      EnumCase<SplitValue, int>{SplitValue::fifty, 50},    EnumCase<SplitValue, int>{SplitValue::seventyFive, 75},
      EnumCase<SplitValue, int>{SplitValue::hundred, 100},
  };
};

// The share that completes `value` to 100 percent.
constexpr SplitValue complement(SplitValue value) {
  switch (value) {
    case SplitValue::zero:
      return SplitValue::hundred;
    case SplitValue::twentyFive:
      return SplitValue::seventyFive;
    case SplitValue::fifty:
      return SplitValue::fifty;
    case SplitValue::seventyFive:
      return SplitValue::twentyFive;
    case SplitValue::hundred:
      return SplitValue::zero;
  }
  return SplitValue::fifty;
}

// A source's zoom, in percent.
enum class ZoomLevel { oneHundred, oneTwentyFive, oneFifty, oneSeventyFive, twoHundred };

template <>
struct EnumTraits<ZoomLevel> {
  static constexpr std::string_view name = "ZoomLevel";
  static constexpr std::array cases{
      EnumCase<ZoomLevel, int>{ZoomLevel::oneHundred, 100}, EnumCase<ZoomLevel, int>{ZoomLevel::oneTwentyFive, 125},
      EnumCase<ZoomLevel, int>{ZoomLevel::oneFifty, 150},   EnumCase<ZoomLevel, int>{ZoomLevel::oneSeventyFive, 175},
      EnumCase<ZoomLevel, int>{ZoomLevel::twoHundred, 200},
  };
};

// How a source fills its frame; `smart` chooses fit or fill from the aspect ratios.
enum class SourceFitMode { smart, fit, fill };

template <>
struct EnumTraits<SourceFitMode> {
  static constexpr std::string_view name = "SourceFitMode";
  static constexpr std::array cases{
      EnumCase<SourceFitMode>{SourceFitMode::smart, "smart"},
      EnumCase<SourceFitMode>{SourceFitMode::fit, "fit"},
      EnumCase<SourceFitMode>{SourceFitMode::fill, "fill"},
  };
};

// Where a source's picture is anchored inside its frame.
enum class SourceAnchor { center, topCenter, bottomCenter, leftCenter, rightCenter };

template <>
struct EnumTraits<SourceAnchor> {
  static constexpr std::string_view name = "SourceAnchor";
  static constexpr std::array cases{
      EnumCase<SourceAnchor>{SourceAnchor::center, "center"},
      EnumCase<SourceAnchor>{SourceAnchor::topCenter, "topCenter"},
      EnumCase<SourceAnchor>{SourceAnchor::bottomCenter, "bottomCenter"},
      EnumCase<SourceAnchor>{SourceAnchor::leftCenter, "leftCenter"},
      EnumCase<SourceAnchor>{SourceAnchor::rightCenter, "rightCenter"},
  };
};

// Where the popup sits on the canvas.
enum class PopupPosition { topLeft, topRight, center, bottomLeft, bottomRight };

template <>
struct EnumTraits<PopupPosition> {
  static constexpr std::string_view name = "PopupPosition";
  static constexpr std::array cases{
      EnumCase<PopupPosition>{PopupPosition::topLeft, "topLeft"},
      EnumCase<PopupPosition>{PopupPosition::topRight, "topRight"},
      EnumCase<PopupPosition>{PopupPosition::center, "center"},
      EnumCase<PopupPosition>{PopupPosition::bottomLeft, "bottomLeft"},
      EnumCase<PopupPosition>{PopupPosition::bottomRight, "bottomRight"},
  };
};

// The popup's width class.
enum class PopupSize { small, medium, large };

template <>
struct EnumTraits<PopupSize> {
  static constexpr std::string_view name = "PopupSize";
  static constexpr std::array cases{
      EnumCase<PopupSize>{PopupSize::small, "small"},
      EnumCase<PopupSize>{PopupSize::medium, "medium"},
      EnumCase<PopupSize>{PopupSize::large, "large"},
  };
};

// The popup's outline.
enum class PopupShape { roundedRectangle, circle };

template <>
struct EnumTraits<PopupShape> {
  static constexpr std::string_view name = "PopupShape";
  static constexpr std::array cases{
      EnumCase<PopupShape>{PopupShape::roundedRectangle, "roundedRectangle"},
      EnumCase<PopupShape>{PopupShape::circle, "circle"},
  };
};

}  // namespace vorna
