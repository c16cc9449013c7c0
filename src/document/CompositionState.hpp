#pragma once

#include <optional>

#include "document/CompositionEnums.hpp"
#include "document/Json.hpp"
#include "document/PopupState.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"

namespace vorna {

struct TimelineActionType;

// The live layout of the canvas at one instant. The two percents are independent fields:
// nothing keeps their sum at 100 (setPercent always writes complements, but a decoded
// composition may hold any pair).
struct CompositionState {
  SplitValue source1Percent = SplitValue::seventyFive;
  SplitValue source2Percent = SplitValue::twentyFive;
  bool isInverted = false;
  std::optional<PopupState> popup;  // none: stacked layout
  ZoomLevel source1Zoom = ZoomLevel::oneHundred;
  ZoomLevel source2Zoom = ZoomLevel::oneHundred;
  SourceFraming source1Framing = SourceFraming::defaultFor(SourceID::source1);
  SourceFraming source2Framing = SourceFraming::defaultFor(SourceID::source2);
  bool source1Visible = true;
  bool source2Visible = true;

  // 75/25, not inverted, no popup, zoom 100, default framings, both visible.
  static CompositionState defaultState() { return {}; }

  // Sets `slot`'s share to `value` and the other slot's to the complement. Nothing else
  // changes; a popup stays in place.
  void setPercent(SplitValue value, SourceID slot);

  SplitValue percent(SourceID slot) const { return slot == SourceID::source1 ? source1Percent : source2Percent; }
  ZoomLevel zoom(SourceID slot) const { return slot == SourceID::source1 ? source1Zoom : source2Zoom; }
  const SourceFraming& framing(SourceID slot) const {
    return slot == SourceID::source1 ? source1Framing : source2Framing;
  }
  bool isVisible(SourceID slot) const { return slot == SourceID::source1 ? source1Visible : source2Visible; }
  ZoomLevel& zoom(SourceID slot) { return slot == SourceID::source1 ? source1Zoom : source2Zoom; }
  SourceFraming& framing(SourceID slot) { return slot == SourceID::source1 ? source1Framing : source2Framing; }
  bool& visible(SourceID slot) { return slot == SourceID::source1 ? source1Visible : source2Visible; }

  // This composition with one timeline action applied: a layout action replaces everything,
  // the others change only their own aspect (a popup action without a state hides the
  // popup and keeps the split and inversion). Declared here, defined with the action types
  // (include "document/TimelineAction.hpp" to call it).
  CompositionState applying(const TimelineActionType& type) const;

  friend bool operator==(const CompositionState&, const CompositionState&) = default;
};

namespace json {
template <>
struct Coder<CompositionState> {
  static Json encode(const CompositionState& value);
  static CompositionState decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
