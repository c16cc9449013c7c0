// The action normaliser. It runs on every live change during a take, over lists of thousands
// of actions, so it works on positions into the input instead of copying actions around, and
// judges every action against one fold of the deduplicated list (the composition after every
// prefix of it in time order) instead of evaluating that list from scratch per action.

#include "timeline/ActionNormalizer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>

#include "document/SortedTimelineActions.hpp"
#include "timeline/TimeText.hpp"
#include "timeline/TimeTolerance.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"
#include "timeline/ToleranceRunSort.hpp"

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

// How many of the ascending `timestamps` are at or before `t`.
std::size_t countAtOrBefore(const std::vector<double>& timestamps, double t) {
  return static_cast<std::size_t>(std::upper_bound(timestamps.begin(), timestamps.end(), t) - timestamps.begin());
}

// The lane's position when lane ids are ordered as text: framing-source1, framing-source2,
// layout, popup, visibility-source1, visibility-source2, zoom-source1, zoom-source2.
std::uint8_t laneTextRank(const TimelineActionType& type) {
  const TimelineActionLane lane = TimelineActionLane::of(type);
  const std::uint8_t second = lane.source() == SourceID::source2 ? 1 : 0;
  switch (lane.kind()) {
    case TimelineActionLane::Kind::framing:
      return second;
    case TimelineActionLane::Kind::layout:
      return 2;
    case TimelineActionLane::Kind::popup:
      return 3;
    case TimelineActionLane::Kind::visibility:
      return 4 + second;
    case TimelineActionLane::Kind::zoom:
      return 6 + second;
  }
  return 2;
}

// `subset` (positions into `actions`) put in edit order, stably with respect to the order of
// `subset`. See sortedByEditOrder.
std::vector<std::size_t> editOrdered(const std::vector<TimelineAction>& actions,
                                     const std::vector<std::size_t>& subset) {
  struct Entry {
    double timestamp;
    std::uint32_t rank;  // position in `subset`
    std::uint8_t lane;
  };
  std::vector<Entry> entries;
  entries.reserve(subset.size());
  for (std::size_t rank = 0; rank < subset.size(); ++rank) {
    const TimelineAction& action = actions[subset[rank]];
    entries.push_back({action.timestamp, static_cast<std::uint32_t>(rank), laneTextRank(action.type)});
  }
  // `entries` are in `subset` order, so the cluster sort keeps equivalent actions in it.
  sortInToleranceClusters(
      entries, [](const Entry& e) { return e.timestamp; },
      [](const Entry& a, const Entry& b) {
        if (!sameTime(a.timestamp, b.timestamp)) return a.timestamp < b.timestamp;
        return a.lane < b.lane;
      });
  std::vector<std::size_t> ordered;
  ordered.reserve(entries.size());
  for (const Entry& entry : entries) ordered.push_back(subset[entry.rank]);
  return ordered;
}

std::vector<std::size_t> allPositions(std::size_t count) {
  std::vector<std::size_t> positions(count);
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  return positions;
}

// Steps 1 and 2 of the normaliser, as positions into `actions`.
std::vector<std::size_t> deduplicatedPositions(const std::vector<TimelineAction>& actions) {
  const std::vector<std::size_t> ordered = editOrdered(actions, allPositions(actions.size()));

  // One entry per action: its key (normalizerKey, in its compact form) and its place in
  // edit order. Sorting groups each key's actions with their places ascending, so a group's
  // first entry is where the key first occurs and its last entry is the winner.
  struct Entry {
    std::int64_t milliseconds;
    std::uint32_t place;
    std::uint32_t text;  // into `texts`, or kNoText
    bool negativeZero;
    std::uint8_t lane;
  };
  constexpr std::uint32_t kNoText = static_cast<std::uint32_t>(-1);
  std::vector<std::string> texts;  // the rare keys that need their whole text
  std::vector<Entry> entries;
  entries.reserve(ordered.size());
  for (std::size_t place = 0; place < ordered.size(); ++place) {
    const TimelineAction& action = actions[ordered[place]];
    MillisecondKey key = millisecondKey(action.timestamp);
    std::uint32_t text = kNoText;
    if (!key.text.empty()) {
      text = static_cast<std::uint32_t>(texts.size());
      texts.push_back(std::move(key.text));
    }
    entries.push_back(
        {key.milliseconds, static_cast<std::uint32_t>(place), text, key.negativeZero, laneTextRank(action.type)});
  }
  const auto textOf = [&texts](const Entry& e) -> std::string_view {
    return e.text == kNoText ? std::string_view() : std::string_view(texts[e.text]);
  };
  const auto sameKey = [&](const Entry& a, const Entry& b) {
    return a.milliseconds == b.milliseconds && a.negativeZero == b.negativeZero && a.lane == b.lane &&
           textOf(a) == textOf(b);
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.milliseconds != b.milliseconds) return a.milliseconds < b.milliseconds;
    if (a.negativeZero != b.negativeZero) return a.negativeZero < b.negativeZero;
    if (a.lane != b.lane) return a.lane < b.lane;
    if (textOf(a) != textOf(b)) return textOf(a) < textOf(b);
    return a.place < b.place;
  });

  // At the place where each key first occurs, the action that wins it.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> winnerAt(ordered.size(), kNone);
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first;
    while (last + 1 < entries.size() && sameKey(entries[last + 1], entries[first])) ++last;
    winnerAt[entries[first].place] = ordered[entries[last].place];
    first = last + 1;
  }
  std::vector<std::size_t> winners;
  for (const std::size_t winner : winnerAt)
    if (winner != kNone) winners.push_back(winner);
  return editOrdered(actions, winners);
}

// For each entry of `reference`, the earliest place in `timeOrder` of any action with its
// id. Ids normally name one action each, but nothing guarantees it.
std::vector<std::size_t> earliestPlacesOfIDs(const std::vector<TimelineAction>& actions,
                                             const std::vector<std::size_t>& reference,
                                             const std::vector<std::size_t>& placeInTime) {
  struct Entry {
    std::uint64_t high;
    std::uint64_t low;
    std::size_t index;  // into `reference`
  };
  std::vector<Entry> byID;
  byID.reserve(reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    Entry entry{0, 0, i};
    const auto& bytes = actions[reference[i]].id.bytes();
    std::memcpy(&entry.high, bytes.data(), sizeof entry.high);
    std::memcpy(&entry.low, bytes.data() + sizeof entry.high, sizeof entry.low);
    byID.push_back(entry);
  }
  // Two integer words per id: equal ids sort together.
  std::sort(byID.begin(), byID.end(),
            [](const Entry& a, const Entry& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
  std::vector<std::size_t> earliest(reference.size());
  for (std::size_t first = 0; first < byID.size();) {
    std::size_t last = first;
    std::size_t place = placeInTime[byID[first].index];
    while (last + 1 < byID.size() && byID[last + 1].high == byID[first].high && byID[last + 1].low == byID[first].low)
      place = std::min(place, placeInTime[byID[++last].index]);
    for (std::size_t i = first; i <= last; ++i) earliest[byID[i].index] = place;
    first = last + 1;
  }
  return earliest;
}

}  // namespace

bool editOrderPrecedes(const TimelineAction& a, const TimelineAction& b) {
  if (!sameTime(a.timestamp, b.timestamp)) return a.timestamp < b.timestamp;
  return TimelineActionLane::of(a.type).id() < TimelineActionLane::of(b.type).id();
}

std::vector<TimelineAction> sortedByEditOrder(std::vector<TimelineAction> actions) {
  std::vector<TimelineAction> sorted;
  sorted.reserve(actions.size());
  for (const std::size_t i : editOrdered(actions, allPositions(actions.size())))
    sorted.push_back(std::move(actions[i]));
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

  std::vector<TimelineAction> others;
  others.reserve(actions.size());
  std::copy_if(actions.begin(), actions.end(), std::back_inserter(others),
               [&action](const TimelineAction& other) { return other.id != action.id; });
  const TimelineActionBlockValue before =
      lane.value(SortedTimelineActions(others).compositionUpTo(timeJustBefore(t), base));
  const TimelineActionBlockValue at = lane.value(SortedTimelineActions(actions).compositionUpTo(t, base));
  return before != at || t <= kTimeTolerance;
}

std::vector<TimelineAction> deduplicatedActions(const std::vector<TimelineAction>& actions) {
  std::vector<TimelineAction> result;
  for (const std::size_t i : deduplicatedPositions(actions)) result.push_back(actions[i]);
  return result;
}

std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions,
                                              const CompositionState& base) {
  // The deduplicated list, and the same list in evaluation order: stably by exact timestamp,
  // as the composition at a time orders it.
  const std::vector<std::size_t> reference = deduplicatedPositions(actions);
  std::vector<std::size_t> timeOrder = allPositions(reference.size());  // into `reference`
  std::stable_sort(timeOrder.begin(), timeOrder.end(), [&](std::size_t a, std::size_t b) {
    return actions[reference[a]].timestamp < actions[reference[b]].timestamp;
  });
  std::vector<std::size_t> placeInTime(reference.size());
  for (std::size_t k = 0; k < timeOrder.size(); ++k) placeInTime[timeOrder[k]] = k;

  // prefixes[k]: the base with the first k actions in time order applied.
  std::vector<CompositionState> prefixes;
  std::vector<double> timestamps;
  prefixes.reserve(timeOrder.size() + 1);
  timestamps.reserve(timeOrder.size());
  prefixes.push_back(base);
  for (const std::size_t i : timeOrder) {
    const TimelineAction& action = actions[reference[i]];
    prefixes.push_back(prefixes.back().applying(action.type));
    timestamps.push_back(action.timestamp);
  }
  const std::vector<std::size_t> earliestOfID = earliestPlacesOfIDs(actions, reference, placeInTime);

  // The composition at `t` over the reference list without every action of the id of
  // reference entry `i`: a stored prefix unless one of those actions lies inside it.
  const auto compositionWithout = [&](std::size_t i, double t) -> CompositionState {
    const std::size_t count = countAtOrBefore(timestamps, t);
    if (earliestOfID[i] >= count) return prefixes[count];
    const Uuid& id = actions[reference[i]].id;
    CompositionState result = base;
    for (std::size_t k = 0; k < count; ++k) {
      const TimelineAction& other = actions[reference[timeOrder[k]]];
      if (other.id != id) result = result.applying(other.type);
    }
    return result;
  };

  std::vector<TimelineAction> kept;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const TimelineAction& action = actions[reference[i]];
    const TimelineActionLane lane = TimelineActionLane::of(action.type);
    const double t = action.timestamp;
    const bool changes =
        lane.kind() == TimelineActionLane::Kind::layout || t <= kTimeTolerance ||
        lane.value(compositionWithout(i, timeJustBefore(t))) != lane.value(prefixes[countAtOrBefore(timestamps, t)]);
    if (changes) kept.push_back(action);
  }
  return kept;
}

}  // namespace vorna
