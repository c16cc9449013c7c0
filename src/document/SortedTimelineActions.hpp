#pragma once

// The actions of a timeline in evaluation order. Every evaluation that takes this list
// relies on its order and binary-searches it by time, so build it only with
// TimelineProject::stablySortedActions and build it again whenever the actions change.

#include <cstddef>
#include <vector>

#include "document/TimelineAction.hpp"

namespace vorna {

// One action with its position in the timeline's stored `actions` array.
struct SortedTimelineAction {
  std::size_t index = 0;
  TimelineAction action;

  friend bool operator==(const SortedTimelineAction&, const SortedTimelineAction&) = default;
};

// Ascending timestamp; actions with exactly equal timestamps keep their stored order
// (ascending index), so the later stored one applies last.
using SortedTimelineActions = std::vector<SortedTimelineAction>;

}  // namespace vorna
