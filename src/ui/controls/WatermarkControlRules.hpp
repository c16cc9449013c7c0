#pragma once

// The enable rules and help texts of the watermark tools, as pure functions of the stored
// settings. A stored size outside 10...35 is taken clamped, as the model reads it.

#include <QString>

#include "document/WatermarkSettings.hpp"

namespace vorna {

bool hasCustomWatermark(const WatermarkSettings& settings);
// The size the tools work from: the stored one, clamped to 10...35.
double shownWatermarkSize(const WatermarkSettings& settings);
// Back to the product's mark: a custom image is set, or the size is not 15.
bool canResetWatermark(const WatermarkSettings& settings);
// Visible, a custom image set, and room below (above 10) or above (below 35).
bool canDecreaseWatermarkSize(const WatermarkSettings& settings);
bool canIncreaseWatermarkSize(const WatermarkSettings& settings);
// "Replace custom watermark" when a custom image is set, else "Choose custom watermark".
QString chooseWatermarkHelp(const WatermarkSettings& settings);

}  // namespace vorna
