#include "document/SortedTimelineActions.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "document/LayoutTransition.hpp"

namespace vorna {
namespace {

using Iterator = SortedTimelineActions::const_iterator;

// `base` with the actions of [first, last) applied in order, folded only from the last
// whole-layout action among them.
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

}  // namespace

SortedTimelineActions::SortedTimelineActions(const std::vector<TimelineAction>& actions) {
  // Sorts positions, then copies each action once: the merge passes move small integers, not
  // actions.
  std::vector<std::size_t> order(actions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&actions](std::size_t a, std::size_t b) { return actions[a].timestamp < actions[b].timestamp; });
  entries_.reserve(actions.size());
  for (const std::size_t index : order) entries_.push_back({index, actions[index]});
}

SortedTimelineActions::const_iterator SortedTimelineActions::firstAfter(double t) const {
  return std::upper_bound(entries_.begin(), entries_.end(), t,
                          [](double time, const SortedTimelineAction& entry) { return time < entry.action.timestamp; });
}

SortedTimelineActions::const_iterator SortedTimelineActions::firstAtOrAfter(double t) const {
  return std::lower_bound(entries_.begin(), entries_.end(), t,
                          [](const SortedTimelineAction& entry, double time) { return entry.action.timestamp < time; });
}

CompositionState SortedTimelineActions::compositionUpTo(double t, const CompositionState& base) const {
  return fold(entries_.begin(), firstAfter(t), base);
}

CompositionState SortedTimelineActions::compositionBefore(double t, const CompositionState& base) const {
  return fold(entries_.begin(), firstAtOrAfter(t), base);
}

std::vector<CompositionState> SortedTimelineActions::compositionsUpTo(const std::vector<double>& ascendingTimes,
                                                                      const CompositionState& base) const {
  std::vector<CompositionState> compositions;
  if (ascendingTimes.empty()) return compositions;
  compositions.reserve(ascendingTimes.size());
  CompositionState running = compositionUpTo(ascendingTimes.front(), base);
  Iterator next = firstAfter(ascendingTimes.front());
  for (const double t : ascendingTimes) {
    for (; next != entries_.end() && next->action.timestamp <= t; ++next) running = running.applying(next->action.type);
    compositions.push_back(running);
  }
  return compositions;
}

std::optional<double> SortedTimelineActions::activeTransitionStart(double t, double duration) const {
  // Walking back from the last action at or before t, the first one that is not a
  // visibility change decides: any earlier change started no later, so its transition
  // ended no later either.
  for (Iterator it = firstAfter(t); it != entries_.begin();) {
    --it;
    if (it->action.type.kind() == TimelineActionType::Case::visibility) continue;
    if (t < it->action.timestamp + duration) return it->action.timestamp;
    return std::nullopt;
  }
  return std::nullopt;
}

LayoutInstructions SortedTimelineActions::resolvedLayout(double t, const CompositionState& base,
                                                         Size canvasSize) const {
  LayoutInstructions target(compositionUpTo(t, base), canvasSize);
  const std::optional<double> start = activeTransitionStart(t, kLayoutTransitionDuration);
  if (!start) return target;
  const LayoutInstructions before(compositionBefore(*start, base), canvasSize);
  return LayoutInstructions::interpolated(before, target, easedTransitionProgress(t - *start));
}

}  // namespace vorna
