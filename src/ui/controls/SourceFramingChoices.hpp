#pragma once

// What the framing row offers and what its choices store, as pure functions of the slot's
// framing and the two aspect ratios (width over height of the picture and of its frame).

#include <QString>
#include <vector>

#include "document/CompositionEnums.hpp"
#include "document/SourceFraming.hpp"

namespace vorna {

// The anchors offered for `mode`: none for fit; for fill (and for smart when it resolves to
// fill) top, centre, bottom when the picture is no wider than its frame, else left, centre,
// right; for smart that resolves to fit the other triple.
std::vector<SourceAnchor> availableAnchors(SourceFitMode mode, double sourceAspectRatio, double targetAspectRatio);

// The position with x and y each held within -1...1 (not a number: 0).
SourceFramePosition clampedPosition(const SourceFramePosition& position);

// "Position x, y" of the clamped position in hundredths, rounded half away from zero.
QString positionText(const SourceFramePosition& position);

// Whether the reset-position button can be used: x or y at least 0.001 away from 0.
bool isPositionResettable(const SourceFramePosition& position);

// The framing a fit-mode button stores: smart and fill recentre (anchor centre, position 0,
// 0) even when already selected; fit keeps the clamped position with the centre anchor.
SourceFraming framingForFitMode(const SourceFraming& current, SourceFitMode mode);

// The framing an anchor button stores: the current mode, the anchor, the clamped position.
SourceFraming framingForAnchor(const SourceFraming& current, SourceAnchor anchor);

}  // namespace vorna
