#pragma once

// Whether and where the watermark is drawn, which image it shows and how large it is.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document/Json.hpp"
#include "document/JsonEnum.hpp"

namespace vorna {

// The corner or edge centre of the canvas the watermark sits at.
enum class WatermarkPlacement { topLeft, topCenter, topRight, bottomLeft, bottomCenter, bottomRight };

template <>
struct EnumTraits<WatermarkPlacement> {
  static constexpr std::string_view name = "WatermarkPlacement";
  static constexpr std::array cases{
      EnumCase<WatermarkPlacement>{WatermarkPlacement::topLeft, "topLeft"},
      EnumCase<WatermarkPlacement>{WatermarkPlacement::topCenter, "topCenter"},
      EnumCase<WatermarkPlacement>{WatermarkPlacement::topRight, "topRight"},
      EnumCase<WatermarkPlacement>{WatermarkPlacement::bottomLeft, "bottomLeft"},
      EnumCase<WatermarkPlacement>{WatermarkPlacement::bottomCenter, "bottomCenter"},
      EnumCase<WatermarkPlacement>{WatermarkPlacement::bottomRight, "bottomRight"},
  };
};

inline constexpr double kDefaultWatermarkSizePercent = 15;
inline constexpr double kMinimumWatermarkSizePercent = 10;
inline constexpr double kMaximumWatermarkSizePercent = 35;

struct WatermarkSettings {
  bool isVisible = true;
  WatermarkPlacement placement = WatermarkPlacement::bottomLeft;
  // The user's own image, relative to the package folder
  // ("Assets/Watermarks/custom-watermark-<UUID>.<ext>"); none draws the built-in image.
  std::optional<std::string> customImageRelativePath;
  // The watermark width in percent of the canvas width; 10...35 after reading.
  double sizePercent = kDefaultWatermarkSizePercent;

  // Visible at the bottom left, no custom image, size 15: what a project header without
  // watermark settings reads as.
  static WatermarkSettings defaultState() { return {}; }

  friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};

// The read-side clamp of a watermark size: 10 or less gives 10, above 35 gives 35, anything
// between (fractions included) is kept.
double clampWatermarkSizePercent(double percent);

namespace json {
// `isVisible` and `placement` are required; a missing size reads as 15, then every size is
// clamped. Writing writes the value as it is.
template <>
struct Coder<WatermarkSettings> {
  static Json encode(const WatermarkSettings& value);
  static WatermarkSettings decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
