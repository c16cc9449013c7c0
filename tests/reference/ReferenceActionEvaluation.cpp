/*
 * Evaluates a timeline's actions by brute force. compositionAt replays the sorted actions onto a
 * base state, and actionBlocks asks it for the state at each candidate boundary of a segment,
 * cutting every lane into blocks where its value changes. normalizedActions works apart from
 * these: it keeps the last action for each key, then those for which actionChangesLane holds.
 * Nothing is remembered between calls.
 */
#include "reference/ReferenceActionEvaluation.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna::reference {

CompositionState compositionAt(const std::vector<TimelineAction>& actions, double t, const CompositionState& base) {
  // Sorts indices, so the caller's list is neither copied nor reordered.
  std::vector<std::size_t> order(actions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&actions](std::size_t a, std::size_t b) { return actions[a].timestamp < actions[b].timestamp; });
  CompositionState result = base;
  for (const std::size_t index : order)
    if (actions[index].timestamp <= t) result = result.applying(actions[index].type);
  return result;
}

std::vector<TimelineActionBlock> actionBlocks(const TimelineProject& timeline, const CompositionState& base) {
  std::vector<TimelineActionBlock> blocks;
  for (const RecordingSegment& segment : timeline.segments) {
    const double start = std::max(0.0, segment.startTime);
    // A segment without an end runs to the timeline's duration, and one that overshoots is cut:
    // with a duration of 10, a segment from -1 to 12 counts as 0 to 10.
    const double end = std::min(segment.endTime.value_or(timeline.duration), timeline.duration);
    // A span within the tolerance of the minimum lasts it.
    if (end - start < kMinimumSpan - kTimeTolerance) continue;

    // The composition at a time, evaluated from scratch once per distinct time of this
    // segment (every lane asks for the same times).
    std::map<double, CompositionState> compositions;
    // The references returned stay valid while later times are added, since a std::map never moves
    // its entries. Times are matched exactly here, not by tolerance.
    const auto compositionOnce = [&](double t) -> const CompositionState& {
      auto found = compositions.find(t);
      if (found == compositions.end())
        found = compositions.emplace(t, reference::compositionAt(timeline.actions, t, base)).first;
      return found->second;
    };
    const auto sourceActionAt = [&](TimelineActionLane lane, double t) -> std::optional<Uuid> {
      for (const TimelineAction& action : timeline.actions)
        if (sameTime(action.timestamp, t) && TimelineActionLane::of(action.type) == lane) return action.id;
      return std::nullopt;
    };

    for (const TimelineActionLane lane : TimelineActionLane::allCases()) {
      // Collects the times of every lane's actions, not just this lane's; those that leave this
      // lane's value alone are passed over below.
      std::vector<double> raw{start};
      for (const TimelineAction& action : timeline.actions)
        if (start + kTimeTolerance < action.timestamp && action.timestamp < end - kTimeTolerance)
          raw.push_back(action.timestamp);
      std::sort(raw.begin(), raw.end());
      // Each time is compared with the last one kept, so a cluster of close times collapses to its
      // earliest.
      std::vector<double> candidates;
      for (const double t : raw)
        if (candidates.empty() || !sameTime(t, candidates.back())) candidates.push_back(t);

      std::vector<TimelineActionBlock> laneBlocks;
      // The end is provisional, equal to the start, until the next change of value or the
      // segment's end sets it.
      const auto open = [&](double t, TimelineActionBlockValue value) {
        const std::optional<Uuid> source = sourceActionAt(lane, t);
        laneBlocks.push_back({actionBlockID(segment.id, lane, t, source), lane, t, t, std::move(value), source,
                              segment.id, !source.has_value()});
      };
      open(candidates.front(), lane.value(compositionOnce(candidates.front())));
      for (std::size_t i = 1; i < candidates.size(); ++i) {
        TimelineActionBlockValue value = lane.value(compositionOnce(candidates[i]));
        // An equal value extends the open block: in a segment from 0 to 10 with actions at 3 and
        // 6, where only the one at 3 changes this lane, the blocks are 0 to 3 and 3 to 10.
        if (value == laneBlocks.back().value) continue;
        laneBlocks.back().endTime = candidates[i];
        open(candidates[i], std::move(value));
      }
      laneBlocks.back().endTime = end;
      for (TimelineActionBlock& block : laneBlocks) {
        const double length = block.endTime - block.startTime;
        // Neighbours are not stretched over a dropped block, so its time stays uncovered in this
        // lane.
        if (length <= 0 || length < kMinimumSpan - kTimeTolerance) continue;
        blocks.push_back(std::move(block));
      }
    }
  }
  return blocks;
}

std::vector<TimelineAction> normalizedActions(const std::vector<TimelineAction>& actions,
                                              const CompositionState& base) {
  std::map<std::string, TimelineAction> byKey;
  std::vector<std::string> keysInFirstOrder;
  for (const TimelineAction& action : sortedByEditOrder(actions)) {
    const std::string key = normalizerKey(action);
    // insert_or_assign tells true only for a new key, so a later action replaces the earlier one
    // while its key is listed once.
    if (byKey.insert_or_assign(key, action).second) keysInFirstOrder.push_back(key);
  }
  std::vector<TimelineAction> survivors;
  for (const std::string& key : keysInFirstOrder) survivors.push_back(byKey.at(key));
  // Sorted again because a survivor stands at its key's first place, which may not be its own.
  const std::vector<TimelineAction> deduplicated = sortedByEditOrder(survivors);

  // Each action is judged against the whole deduplicated list, so dropping one does not affect how
  // the next is judged.
  std::vector<TimelineAction> kept;
  for (const TimelineAction& action : deduplicated)
    if (actionChangesLane(action, deduplicated, base)) kept.push_back(action);
  return kept;
}

}  // namespace vorna::reference
