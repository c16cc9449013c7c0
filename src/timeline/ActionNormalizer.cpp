// The action normaliser. Whether an action changes its lane is judged against the whole
// deduplicated list; instead of evaluating that list from scratch for every action, the list
// is sorted once and folded once, keeping the composition after every prefix, so that each
// judgement is two binary searches.

#include "timeline/ActionNormalizer.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "document/TimelineProject.hpp"
#include "timeline/TimeText.hpp"
#include "timeline/TimeTolerance.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {
namespace {

// How far before an action its lane's previous value is read.
constexpr double kNoOpLookBack = 0.0002;

// The time at which the value before an action at `t` is read: t - 0.0002, or 0 when that is
// not positive.
double timeJustBefore(double t) {
  const double before = t - kNoOpLookBack;
  return before > 0 ? before : 0;
}

std::size_t countAtOrBefore(const SortedTimelineActions& sorted, double t) {
  const auto it =
      std::upper_bound(sorted.begin(), sorted.end(), t,
                       [](double time, const SortedTimelineAction& entry) { return time < entry.action.timestamp; });
  return static_cast<std::size_t>(it - sorted.begin());
}

}  // namespace

bool editOrderPrecedes(const TimelineAction& a, const TimelineAction& b) {
  if (!sameTime(a.timestamp, b.timestamp)) return a.timestamp < b.timestamp;
  return TimelineActionLane::of(a.type).id() < TimelineActionLane::of(b.type).id();
}

std::vector<TimelineAction> sortedByEditOrder(std::vector<TimelineAction> actions) {
  const std::size_t count = actions.size();
  std::vector<std::string_view> laneIDs(count);
  for (std::size_t i = 0; i < count; ++i) laneIDs[i] = TimelineActionLane::of(actions[i].type).id();

  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&actions](std::size_t a, std::size_t b) { return actions[a].timestamp < actions[b].timestamp; });
  // Runs that span at most the tolerance from their first action: every two actions of a run
  // lie within the tolerance of each other, so inside a run the edit order is by lane id
  // alone, equal lanes in input order.
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && sameTime(actions[order[last]].timestamp, actions[order[first]].timestamp)) ++last;
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.begin() + static_cast<std::ptrdiff_t>(last),
              [&laneIDs](std::size_t a, std::size_t b) {
                if (laneIDs[a] != laneIDs[b]) return laneIDs[a] < laneIDs[b];
                return a < b;
              });
    first = last;
  }

  std::vector<TimelineAction> sorted;
  sorted.reserve(count);
  for (const std::size_t index : order) sorted.push_back(std::move(actions[index]));
  return sorted;
}

std::string normalizerKey(const TimelineAction& action) {
  std::string key = millisecondText(action.timestamp);
  key += '-';
  key += TimelineActionLane::of(action.type).id();
  return key;
}

bool actionChangesLane(const TimelineAction& action, const std::vector<TimelineAction>& actions,
                       const CompositionState& base) {
  const TimelineActionLane lane = TimelineActionLane::of(action.type);
  if (lane.kind() == TimelineActionLane::Kind::layout) return true;
  const double t = action.timestamp;

  TimelineProject without;
  for (const TimelineAction& other : actions)
    if (other.id != action.id) without.actions.push_back(other);
  TimelineProject all;
  all.actions = actions;

  const TimelineActionBlockValue before = lane.value(without.compositionState(timeJustBefore(t), base));
  const TimelineActionBlockValue at = lane.value(all.compositionState(t, base));
  return before != at || t <= kTimeTolerance;
}

std::vector<TimelineAction> deduplicatedActions(const std::vector<TimelineAction>& actions) {
  // Kept in the order their keys first occur; a later action of a key takes its place.
  std::vector<TimelineAction> winners;
  std::unordered_map<std::string, std::size_t> slots;
  slots.reserve(actions.size());
  for (TimelineAction& action : sortedByEditOrder(actions)) {
    const auto [slot, inserted] = slots.try_emplace(normalizerKey(action), winners.size());
    if (inserted)
      winners.push_back(std::move(action));
    else
      winners[slot->second] = std::move(action);
  }
  return sortedByEditOrder(std::move(winners));
}

std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions,
                                              const CompositionState& base) {
  const std::vector<TimelineAction> reference = deduplicatedActions(actions);
  const SortedTimelineActions sorted = TimelineProject::stablySortedActions(reference);

  // prefixes[k]: the base with the first k sorted actions applied.
  std::vector<CompositionState> prefixes;
  prefixes.reserve(sorted.size() + 1);
  prefixes.push_back(base);
  for (const SortedTimelineAction& entry : sorted) prefixes.push_back(prefixes.back().applying(entry.action.type));

  std::vector<std::size_t> sortedPosition(reference.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) sortedPosition[sorted[k].index] = k;
  // Ids normally name one action each; an id shared by several needs all of them left out.
  std::unordered_map<Uuid, std::size_t> idCounts;
  idCounts.reserve(reference.size());
  for (const TimelineAction& action : reference) ++idCounts[action.id];

  // The composition just before `action`, over the reference list without its id.
  const auto compositionWithout = [&](std::size_t referenceIndex, double t) -> CompositionState {
    const TimelineAction& action = reference[referenceIndex];
    const std::size_t count = countAtOrBefore(sorted, t);
    if (idCounts[action.id] == 1 && sortedPosition[referenceIndex] >= count) return prefixes[count];
    CompositionState result = base;
    for (std::size_t k = 0; k < count; ++k)
      if (sorted[k].action.id != action.id) result = result.applying(sorted[k].action.type);
    return result;
  };

  std::vector<TimelineAction> kept;
  kept.reserve(reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const TimelineAction& action = reference[i];
    const TimelineActionLane lane = TimelineActionLane::of(action.type);
    const double t = action.timestamp;
    const bool changes = lane.kind() == TimelineActionLane::Kind::layout || t <= kTimeTolerance ||
                         lane.value(compositionWithout(i, timeJustBefore(t))) !=
                             lane.value(prefixes[countAtOrBefore(sorted, t)]);
    if (changes) kept.push_back(action);
  }
  return kept;
}

}  // namespace vorna
