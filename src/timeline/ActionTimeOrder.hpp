#pragma once

// The time order of a timeline's actions as the segment operations use it: the evaluation
// order (stable by timestamp) without copying the actions, and the order in which the
// operations leave the actions when they insert layout actions.

#include <cstddef>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {

// The positions of `actions` in evaluation order: ascending timestamp, equal timestamps in
// list order. The order TimelineProject::stablySortedActions gives, as indices only.
std::vector<std::size_t> evaluationOrder(const std::vector<TimelineAction>& actions);

// `base` with every action stamped at or before `t` applied in evaluation order: what
// TimelineProject::compositionState gives, without copying the actions.
CompositionState compositionAt(const std::vector<TimelineAction>& actions, double t, const CompositionState& base);

// `actions` sorted stably so that an action comes before another when their timestamps lie
// more than the time tolerance apart and its timestamp is smaller; actions within the
// tolerance of each other keep their input order.
//
// Within a chain of timestamps each closer than the tolerance to the next that relation is no
// strict weak order, so the sort is made deterministic (sortInToleranceClusters): clusters cut
// where the gap between neighbouring times exceeds the tolerance follow each other in time,
// and each is insertion-sorted by the relation from its input order. Wherever the relation is
// a strict weak order on the input this is exactly the stable sort by it.
std::vector<TimelineAction> sortedByTimeThenInputOrder(std::vector<TimelineAction> actions);

}  // namespace vorna
