#pragma once

// The canonical form of a timeline's action list, which every edit that adds, changes or
// moves actions ends with: actions in edit order, at most one action per lane and
// millisecond, and no action that leaves its lane's value as it already was. Pure functions;
// nothing fails. `base` is the composition in force before the first action.

#include <string>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {

// The edit order of two actions: by timestamp when they lie more than the time tolerance
// apart, else by the text of their lanes' ids (framing-source1, framing-source2, layout,
// popup, visibility-source1, visibility-source2, zoom-source1, zoom-source2). Two actions of
// one lane within the tolerance are equivalent.
//
// Within a chain of timestamps each closer than the tolerance to the next this relation is no
// strict weak order, so it is never handed to a sort directly; sortedByEditOrder is.
bool editOrderPrecedes(const TimelineAction& a, const TimelineAction& b);

// `actions` sorted stably in edit order. Deterministic for any input: actions are cut into
// clusters where the gap between neighbouring timestamps exceeds the time tolerance; clusters
// follow each other in time, and each is insertion-sorted by editOrderPrecedes from its input
// order (sortInToleranceClusters). Wherever editOrderPrecedes is a strict weak order on the
// input this is exactly the stable sort by it.
std::vector<TimelineAction> sortedByEditOrder(std::vector<TimelineAction> actions);

// The deduplication key of an action: its timestamp to the millisecond, "-", its lane id
// ("12.346-zoom-source1").
std::string normalizerKey(const TimelineAction& action);

// Whether `action` changes its lane's value, judged against `actions`. A layout action
// always does, and so does any action stamped at or before 0.0001 s. Otherwise the lane's
// value at the action's time (over all of `actions`) is compared with its value 0.0002 s
// earlier (or at 0) over `actions` without every action of this id.
bool actionChangesLane(const TimelineAction& action, const std::vector<TimelineAction>& actions,
                       const CompositionState& base);

// The normalised list:
// 1. sorted in edit order; of the actions sharing a normalizerKey the last in that order
//    wins (the later one when more than the tolerance apart, else the later in the input);
// 2. the winners sorted in edit order again, equivalent ones in the order their keys first
//    occurred;
// 3. of these, those that change their lane (actionChangesLane against the whole list of
//    step 2, so dropping does not cascade), in that order.
// Never longer than the input. Costs a few sorts and one fold of the list.
std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions, const CompositionState& base);

// Steps 1 and 2 of normalizedActions: the edit-ordered list with one action per key.
std::vector<TimelineAction> deduplicatedActions(const std::vector<TimelineAction>& actions);

}  // namespace vorna
