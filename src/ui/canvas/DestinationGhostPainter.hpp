#pragma once

// Draws the destination ghosts of DestinationGhosts.hpp in canvas points. They take no
// pointer input. Shadows and the popup ghost's soft accent outline come from the canvas's
// shadow cache, so a ghost that stays put costs a few blits per repaint. Main thread only.

#include "document/LayoutRenderInstruction.hpp"
#include "ui/canvas/DestinationGhosts.hpp"
#include "ui/style/DropShadowCache.hpp"

class QPainter;

namespace vorna {

// The popup ghost in its instruction's frame: the slot's outline filled faintly white,
// outlined by white dashes (5 on, 5 off) over a soft accent line, with a drop shadow.
void paintPopupDestinationGhost(QPainter& painter, const LayoutRenderInstruction& instruction, DropShadowCache& shadows,
                                double devicePixelRatio);

// One range-edit ghost over the whole canvas: the dashed accent connector with its two end
// dots, the target box (faint accent fill, accent dashes 6 on 5 off, a thin white line, an
// accent glow) and the lane label on an accent capsule above the box.
void paintRangeEditDestinationGhost(QPainter& painter, const RangeEditDestinationGhostInstruction& ghost,
                                    DropShadowCache& shadows, double devicePixelRatio);

}  // namespace vorna
