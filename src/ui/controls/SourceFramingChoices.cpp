/*
 * Works out which anchors a fit mode offers and the complete framing each button stores, without
 * keeping state. A position that is displayed, tested or carried over goes through clampedPosition
 * first, so these uses agree on out-of-range values.
 */
#include "ui/controls/SourceFramingChoices.hpp"

#include <algorithm>
#include <cmath>

#include "document/SourceFramingGeometry.hpp"

namespace vorna {

namespace {

const std::vector<SourceAnchor> kVertical = {SourceAnchor::topCenter, SourceAnchor::center, SourceAnchor::bottomCenter};
const std::vector<SourceAnchor> kHorizontal = {SourceAnchor::leftCenter, SourceAnchor::center,
                                               SourceAnchor::rightCenter};

// Finiteness comes first because std::clamp passes a NaN through. An infinity also becomes 0, not
// 1 or -1.
double unit(double value) { return std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0; }

}  // namespace

std::vector<SourceAnchor> availableAnchors(SourceFitMode mode, double sourceAspectRatio, double targetAspectRatio) {
  // Equal ratios count as narrower. A 1.6 picture in a 0.5625 frame is wider, so fill overflows at
  // the sides and offers left, centre and right.
  const bool pictureIsNarrower = sourceAspectRatio <= targetAspectRatio;
  switch (mode) {
    case SourceFitMode::fit:
      return {};
    case SourceFitMode::fill:
      return pictureIsNarrower ? kVertical : kHorizontal;
    case SourceFitMode::smart:
      if (resolved(SourceFitMode::smart, sourceAspectRatio, targetAspectRatio) == SourceFitMode::fill)
        return pictureIsNarrower ? kVertical : kHorizontal;
      // Fitted whole, a narrower picture has its spare room at the sides, so the axes swap
      // compared with fill.
      return pictureIsNarrower ? kHorizontal : kVertical;
  }
  return {};
}

SourceFramePosition clampedPosition(const SourceFramePosition& position) {
  return {unit(position.x), unit(position.y)};
}

QString positionText(const SourceFramePosition& position) {
  const SourceFramePosition p = clampedPosition(position);
  // An x of 0.125 is 12.5 hundredths and reads 13; -0.125 reads -13.
  return QStringLiteral("Position %1, %2").arg(std::lround(p.x * 100)).arg(std::lround(p.y * 100));
}

bool isPositionResettable(const SourceFramePosition& position) {
  const SourceFramePosition p = clampedPosition(position);
  return !(std::abs(p.x) < 0.001 && std::abs(p.y) < 0.001);
}

SourceFraming framingForFitMode(const SourceFraming& current, SourceFitMode mode) {
  if (mode == SourceFitMode::fit) return {SourceFitMode::fit, SourceAnchor::center, clampedPosition(current.position)};
  return {mode, SourceAnchor::center, {}};
}

SourceFraming framingForAnchor(const SourceFraming& current, SourceAnchor anchor) {
  return {current.fitMode, anchor, clampedPosition(current.position)};
}

}  // namespace vorna
