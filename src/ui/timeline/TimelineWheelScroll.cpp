/*
 * Reduces a wheel event to one delta, then to a new offset clamped to the scrollable range.
 */
#include "ui/timeline/TimelineWheelScroll.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {
constexpr double kNotch = 120;
constexpr double kLinePoints = 12;
constexpr double kSmallestDelta = 0.05;
}  // namespace

TimelineWheelDelta timelineWheelDelta(QPoint pixelDelta, QPoint angleDelta) {
  if (!pixelDelta.isNull()) return {double(pixelDelta.x()), double(pixelDelta.y()), true};
  return {angleDelta.x() / kNotch, angleDelta.y() / kNotch, false};
}

std::optional<double> wheelScrollOffset(const TimelineWheelDelta& d, double offset, double maxOffset) {
  // Only dy is negated, since turning away gives a positive dy but must lower the offset.
  const double delta = std::abs(d.dy) <= std::abs(d.dx) ? d.dx : -d.dy;
  if (!std::isfinite(delta) || std::abs(delta) <= kSmallestDelta) return std::nullopt;
  if (!(maxOffset > 0)) return std::nullopt;
  const double factor = d.precise ? 1 : kLinePoints;
  // One notch toward the user at offset 100 has dy = -1, so the offset becomes 112.
  return std::clamp(offset + delta * factor, 0.0, maxOffset);
}

}  // namespace vorna
