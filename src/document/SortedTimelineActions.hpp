#pragma once

// A timeline's actions in evaluation order, and every question asked of them at a time: the
// composition up to a time or just before it, the change whose transition is running, and
// the layout to draw. This is the only place that evaluates actions; the preview, the
// export and the timeline edits all ask it.
//
// Build it once per action list (it copies and sorts the actions) and ask it as often as
// needed: a query costs a binary search plus the actions since the last whole-layout action
// before the time, because a layout action replaces the entire composition and nothing
// before it can show through. A view describes the list it was built from; build a new one
// whenever the actions change. `base` is always the composition in force before the first
// action. Comparisons of times are exact: an action stamped at t is in force at t.
//
// An immutable value: copies are independent, and const queries may run on several threads
// at once.

#include <cstddef>
#include <optional>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/Geometry.hpp"
#include "document/LayoutInstructions.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {

// One action with its position in the timeline's stored `actions` array.
struct SortedTimelineAction {
  std::size_t index = 0;
  TimelineAction action;

  friend bool operator==(const SortedTimelineAction&, const SortedTimelineAction&) = default;
};

class SortedTimelineActions {
 public:
  using Entries = std::vector<SortedTimelineAction>;
  using const_iterator = Entries::const_iterator;

  // No actions: every composition is the base and nothing animates.
  SortedTimelineActions() = default;

  // `actions` sorted stably by timestamp: ascending, and actions with exactly equal
  // timestamps in stored order (ascending index), so the later stored one applies last.
  // Exact comparison: a tolerance is no strict weak order, and only a stable sort on the
  // exact value keeps equal timestamps in their stored order.
  explicit SortedTimelineActions(const std::vector<TimelineAction>& actions);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const SortedTimelineAction& operator[](std::size_t i) const { return entries_[i]; }

  // The first action stamped after `t`, and the first stamped at or after it.
  const_iterator firstAfter(double t) const;
  const_iterator firstAtOrAfter(double t) const;

  // `base` with every action stamped at or before `t` applied in order.
  CompositionState compositionUpTo(double t, const CompositionState& base) const;

  // The same for the actions stamped strictly before `t`: the settled composition just
  // before a change at t, with every action stamped exactly at t left out.
  CompositionState compositionBefore(double t, const CompositionState& base) const;

  // compositionUpTo at each of `ascendingTimes`, from one running fold: for walks over many
  // times in order (a segment's block boundaries, the segment starts of a move), where a
  // query per time would fold the same actions again each time. Times that are not ascending
  // are a programming error.
  std::vector<CompositionState> compositionsUpTo(const std::vector<double>& ascendingTimes,
                                                 const CompositionState& base) const;

  // The timestamp s of the change whose transition is running at `t` (s <= t < s + duration),
  // or none. Only the latest action at or before t that is not a visibility change can
  // qualify: showing or hiding a source never animates.
  std::optional<double> activeTransitionStart(double t, double duration) const;

  // What to draw at `t` on a canvas of `canvasSize`, transition included: the layout of the
  // composition at t, blended while a change's transition runs (kLayoutTransitionDuration)
  // from the settled layout just before that change (never from an earlier blend still on
  // screen). Canvas size and safe zone are the target's. The per-frame entry point of the
  // preview and the export.
  LayoutInstructions resolvedLayout(double t, const CompositionState& base, Size canvasSize) const;

  friend bool operator==(const SortedTimelineActions&, const SortedTimelineActions&) = default;

 private:
  Entries entries_;
};

}  // namespace vorna
