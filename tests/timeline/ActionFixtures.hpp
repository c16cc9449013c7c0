/*
 * Builds ids, actions, segments and whole timelines in one call each, so that a test can write its
 * input as a table. laneSpans goes the other way and turns a builder's blocks into short Span
 * values that compare with == and print readably. The builders neither sort nor check what they
 * are given, so tests can pass disordered or odd input on purpose.
 */
#pragma once

// Small builders for timelines with actions, shared by the action lane tests.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/TimelineProject.hpp"
#include "timeline/TimelineActionBlock.hpp"

namespace vorna {

// Readable failures: an action as "<id> @<time> <lane>", a block by its id and span.
inline void PrintTo(const TimelineAction& a, std::ostream* os) {
  *os << a.id.toString().substr(0, 8) << " @" << a.timestamp << " " << TimelineActionLane::of(a.type).id();
}
inline void PrintTo(const TimelineActionBlock& b, std::ostream* os) {
  *os << b.id << " [" << b.startTime << ", " << b.endTime << ")";
}

}  // namespace vorna

namespace vorna::testing {

// The text must be a valid UUID, since the parse result is dereferenced without a check.
inline Uuid uuid(const char* text) { return *Uuid::parse(text); }

inline const Date kBefore(1767225600);
inline const Date kNow(1767229200);
inline const CompositionState kBase = CompositionState::defaultState();

inline TimelineAction zoomAction(const Uuid& id, double t, SourceID source, ZoomLevel level) {
  return {id, t, TimelineActionType::zoom(source, level)};
}
inline TimelineAction visibilityAction(const Uuid& id, double t, SourceID source, bool visible) {
  return {id, t, TimelineActionType::visibility(source, visible)};
}
// An empty state hides the popup.
inline TimelineAction popupAction(const Uuid& id, double t, std::optional<PopupState> state) {
  return {id, t, TimelineActionType::popup(state)};
}
inline TimelineAction layoutAction(const Uuid& id, double t, const CompositionState& composition) {
  return {id, t, TimelineActionType::layout(composition)};
}
inline TimelineAction framingAction(const Uuid& id, double t, SourceID source, const SourceFraming& framing) {
  return {id, t, TimelineActionType::framing(source, framing)};
}

// Without an end the segment is open and runs to the end of the timeline.
inline RecordingSegment segment(const Uuid& id, double start, std::optional<double> end) {
  return {id, std::nullopt, start, end, 0};
}

// Segments and actions keep the order in which they are passed. Id and dates are fixed, so they
// add no difference between two timelines.
inline TimelineProject timelineOf(double duration, std::vector<RecordingSegment> segments,
                                  std::vector<TimelineAction> actions) {
  TimelineProject t;
  t.id = uuid("11111111-0000-4000-8000-000000000000");
  t.createdAt = kBefore;
  t.updatedAt = kBefore;
  t.duration = duration;
  t.segments = std::move(segments);
  t.actions = std::move(actions);
  return t;
}

// What a block shows, without its lane and ids, for compact expectations.
struct Span {
  // Tests fill these by position, so the order of the fields matters. Times are compared exactly,
  // with no tolerance.
  double start;
  double end;
  TimelineActionBlockValue value;
  std::optional<Uuid> source;
  friend bool operator==(const Span&, const Span&) = default;
};

// Stands in Span's own namespace, where GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const Span& s, std::ostream* os) {
  *os << "{" << s.start << "-" << s.end << " kind " << static_cast<int>(s.value.kind()) << " "
      << (s.source ? s.source->toString() : std::string("synthetic")) << "}";
}

// The spans of one lane of one segment, in builder order.
inline std::vector<Span> laneSpans(const std::vector<TimelineActionBlock>& blocks, const Uuid& segmentID,
                                   TimelineActionLane lane) {
  std::vector<Span> result;
  for (const TimelineActionBlock& b : blocks)
    if (b.segmentID == segmentID && b.lane == lane)
      result.push_back({b.startTime, b.endTime, b.value, b.sourceActionID});
  return result;
}

}  // namespace vorna::testing
