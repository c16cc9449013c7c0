/*
 * Each rule is computed afresh from the settings passed in, and the size rules share one clamped
 * size so that they agree.
 */
#include "ui/controls/WatermarkControlRules.hpp"

namespace vorna {

bool hasCustomWatermark(const WatermarkSettings& settings) { return settings.customImageRelativePath.has_value(); }

double shownWatermarkSize(const WatermarkSettings& settings) { return clampWatermarkSizePercent(settings.sizePercent); }

bool canResetWatermark(const WatermarkSettings& settings) {
  // The comparison is exact: without an image, 15 gives false and 15.5 true. A stored 40 counts as
  // 35, so it can be reset.
  return hasCustomWatermark(settings) || shownWatermarkSize(settings) != kDefaultWatermarkSizePercent;
}

bool canDecreaseWatermarkSize(const WatermarkSettings& settings) {
  // A stored 4 is clamped to 10, which leaves no room below.
  return settings.isVisible && hasCustomWatermark(settings) && shownWatermarkSize(settings) > 10;
}

bool canIncreaseWatermarkSize(const WatermarkSettings& settings) {
  return settings.isVisible && hasCustomWatermark(settings) && shownWatermarkSize(settings) < 35;
}

QString chooseWatermarkHelp(const WatermarkSettings& settings) {
  return hasCustomWatermark(settings) ? QStringLiteral("Replace custom watermark")
                                      : QStringLiteral("Choose custom watermark");
}

}  // namespace vorna
