#pragma once

// Plain, slow forms of the block builder and the action normaliser: they evaluate the
// composition from scratch (sorting the whole action list) at every boundary and for every
// action, exactly as the rules read. They exist as the oracle that actionBlocks and
// normalizedActions are tested against and benchmarked with; nothing else calls them.
// Quadratic in the number of actions.

#include <vector>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "timeline/TimelineActionBlock.hpp"

namespace vorna::reference {

std::vector<TimelineActionBlock> actionBlocks(const TimelineProject& timeline, const CompositionState& base);

std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions, const CompositionState& base);

}  // namespace vorna::reference
