#pragma once

// The values a source card derives from the live composition and the slot's pictures, as
// pure functions: the split it shows, where a split choice is written, and the two aspect
// ratios its framing row offers anchors by.

#include <QImage>
#include <optional>

#include "document/CompositionState.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// The slot's own share: the percent fields belong to the stacked layout's upper and lower
// positions, and inversion puts source 2 on top.
SplitValue cardSplit(const CompositionState& composition, SourceID slot);

// The slot whose percent a split choice on `slot`'s card sets: its own, or the other one
// while the layout is inverted. Setting that slot to the value (and the other to the
// complement) changes the very field the card shows.
SourceID splitTarget(const CompositionState& composition, SourceID slot);

// Width over height of the slot's picture, the first that applies: the live frame (a height
// below 1 counts as 1), the recorded clip's ratio, then by kind (display and window 16/9,
// camera 4/3, unbound 1).
double cardSourceAspectRatio(const std::optional<QImage>& liveFrame, std::optional<double> clipAspectRatio,
                             std::optional<SourceKind> kind);

// Width over height of the slot's frame in the live layout on a 1080 x 1920 canvas (height
// at least 1); 0.5625 when the layout holds no frame for the slot.
double cardTargetAspectRatio(const CompositionState& composition, SourceID slot);

}  // namespace vorna
