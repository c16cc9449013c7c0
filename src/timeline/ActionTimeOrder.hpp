#pragma once

// The order in which the segment operations leave a timeline's actions when they insert
// layout actions. (The evaluation order, stable by exact timestamp, is SortedTimelineActions'.)

#include <vector>

#include "document/TimelineAction.hpp"

namespace vorna {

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
