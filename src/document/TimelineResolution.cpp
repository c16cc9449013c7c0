// The composition of a timeline at a time. The sorted-list forms binary-search the list for
// the cut and fold only from the last whole-layout action before it, because a layout action
// replaces the entire composition: what came before it cannot show through.

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

#include "document/TimelineProject.hpp"

namespace vorna {

namespace {

using Iterator = SortedTimelineActions::const_iterator;

// `base` with the actions of [first, last) applied in order.
CompositionState fold(Iterator first, Iterator last, const CompositionState& base) {
  Iterator from = last;
  while (from != first && std::prev(from)->action.type.kind() != TimelineActionType::Case::layout) --from;
  if (from == first) {
    CompositionState result = base;
    for (Iterator it = first; it != last; ++it) result = result.applying(it->action.type);
    return result;
  }
  // std::prev(from) is the last layout action: start from its composition.
  CompositionState result = std::prev(from)->action.type.as<TimelineActionType::Layout>()->composition;
  for (Iterator it = from; it != last; ++it) result = result.applying(it->action.type);
  return result;
}

// The first action stamped after t.
Iterator firstAfter(const SortedTimelineActions& sorted, double t) {
  return std::upper_bound(sorted.begin(), sorted.end(), t,
                          [](double time, const SortedTimelineAction& entry) { return time < entry.action.timestamp; });
}

// The first action stamped at or after t.
Iterator firstAtOrAfter(const SortedTimelineActions& sorted, double t) {
  return std::lower_bound(sorted.begin(), sorted.end(), t,
                          [](const SortedTimelineAction& entry, double time) { return entry.action.timestamp < time; });
}

// Sorts positions, then copies each action once: the merge passes move small integers, not
// actions.
std::vector<std::size_t> stableTimeOrder(const std::vector<TimelineAction>& actions) {
  std::vector<std::size_t> order(actions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Exact comparison: a tolerance is no strict weak ordering, and equal timestamps must keep
  // their stored order, which only a stable sort on the exact value guarantees.
  std::stable_sort(order.begin(), order.end(),
                   [&actions](std::size_t a, std::size_t b) { return actions[a].timestamp < actions[b].timestamp; });
  return order;
}

}  // namespace

SortedTimelineActions TimelineProject::stablySortedActions(const std::vector<TimelineAction>& actions) {
  SortedTimelineActions sorted;
  sorted.reserve(actions.size());
  for (const std::size_t index : stableTimeOrder(actions)) sorted.push_back({index, actions[index]});
  return sorted;
}

CompositionState TimelineProject::compositionState(double t, const CompositionState& base) const {
  // Deliberately the plain form, which the sorted-list forms must always agree with: sort,
  // then apply every action at or before t from the base.
  CompositionState result = base;
  for (const std::size_t index : stableTimeOrder(actions))
    if (actions[index].timestamp <= t) result = result.applying(actions[index].type);
  return result;
}

CompositionState TimelineProject::compositionUpTo(const SortedTimelineActions& sortedActions,
                                                  const CompositionState& base, double t) {
  return fold(sortedActions.begin(), firstAfter(sortedActions, t), base);
}

CompositionState TimelineProject::compositionBefore(const SortedTimelineActions& sortedActions,
                                                    const CompositionState& base, double t) {
  return fold(sortedActions.begin(), firstAtOrAfter(sortedActions, t), base);
}

std::optional<double> TimelineProject::activeTransitionStart(const SortedTimelineActions& sortedActions, double t,
                                                             double duration) {
  // Walking back from the last action at or before t, the first one that is not a
  // visibility change decides: any earlier change started no later, so its transition
  // ended no later either.
  for (Iterator it = firstAfter(sortedActions, t); it != sortedActions.begin();) {
    --it;
    if (it->action.type.kind() == TimelineActionType::Case::visibility) continue;
    if (t < it->action.timestamp + duration) return it->action.timestamp;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorna
