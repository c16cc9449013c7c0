#pragma once

// The eight lanes of the action timeline: the layout, the popup, and the zoom, framing and
// visibility of each source. Every timeline action belongs to exactly one lane; for editing,
// each lane of each recording segment is shown as a row of blocks of constant value.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "document/CompositionState.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {

class TimelineActionBlockValue;

class TimelineActionLane {
 public:
  // Declaration order; it is also the order of the lane's hash.
  enum class Kind { layout, popup, zoom, framing, visibility };

  TimelineActionLane() = default;  // the layout lane

  static TimelineActionLane layout() { return {Kind::layout, SourceID::source1}; }
  static TimelineActionLane popup() { return {Kind::popup, SourceID::source1}; }
  static TimelineActionLane zoom(SourceID source) { return {Kind::zoom, source}; }
  static TimelineActionLane framing(SourceID source) { return {Kind::framing, source}; }
  static TimelineActionLane visibility(SourceID source) { return {Kind::visibility, source}; }

  // The eight lanes in the order in which blocks are built and listed: layout, popup,
  // zoom(source1), zoom(source2), framing(source1), framing(source2), visibility(source1),
  // visibility(source2).
  static const std::array<TimelineActionLane, 8>& allCases();

  // The lane an action of this type belongs to.
  static TimelineActionLane of(const TimelineActionType& type);

  Kind kind() const { return kind_; }
  // The source of a zoom, framing or visibility lane; none for the layout and popup lanes.
  std::optional<SourceID> source() const;

  // "layout", "popup", or "zoom-", "framing-" or "visibility-" followed by the source's raw
  // value ("zoom-source1"). Stable: block ids and normaliser keys are built from it.
  std::string_view id() const;

  // The lane's value in `composition`.
  TimelineActionBlockValue value(const CompositionState& composition) const;

  // Same kind and, for the three source lanes, the same source.
  friend bool operator==(const TimelineActionLane&, const TimelineActionLane&) = default;

 private:
  TimelineActionLane(Kind kind, SourceID source) : kind_(kind), source_(source) {}

  Kind kind_ = Kind::layout;
  // Always source1 for the layout and popup lanes, so that the defaulted equality compares
  // the source only where it means something.
  SourceID source_ = SourceID::source1;
};

}  // namespace vorna

template <>
struct std::hash<vorna::TimelineActionLane> {
  // Combines the kind's declaration position with the source's raw value.
  std::size_t operator()(const vorna::TimelineActionLane& lane) const noexcept;
};
