#pragma once

// Plain, slow forms of the timeline's evaluations, written exactly as the rules read: the
// composition at a time (sort every action, apply those at or before the time), and the block
// builder and the action normaliser on top of it, evaluating from scratch at every boundary
// and for every action. They are the oracles that SortedTimelineActions, actionBlocks and
// normalizedActions are tested against and benchmarked with, and are built only for tests
// and benchmarks. Quadratic in the number of actions.

#include <vector>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "timeline/TimelineActionBlock.hpp"

namespace vorna::reference {

// `base` with every action of `actions` stamped at or before `t` applied in a stable order by
// timestamp (equal timestamps in stored order). Sorts the whole list on every call.
CompositionState compositionAt(const std::vector<TimelineAction>& actions, double t, const CompositionState& base);

std::vector<TimelineActionBlock> actionBlocks(const TimelineProject& timeline, const CompositionState& base);

std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions, const CompositionState& base);

}  // namespace vorna::reference
