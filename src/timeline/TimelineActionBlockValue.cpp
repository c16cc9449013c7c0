/*
 * Turns a block's value back into an action that can be stored, the opposite direction to
 * TimelineActionLane::value. The lane picks the case, and as<> returns null when the value is of
 * another kind, in which case the composition supplies the payload.
 */
#include "timeline/TimelineActionBlockValue.hpp"

namespace vorna {

TimelineActionType TimelineActionBlockValue::actionType(TimelineActionLane lane,
                                                        const CompositionState& composition) const {
  // Only the layout and popup lanes have no source; every other lane carries one.
  const SourceID source = lane.source().value_or(SourceID::source1);
  switch (lane.kind()) {
    case TimelineActionLane::Kind::layout: {
      CompositionState carried = composition;
      if (const auto* layout = as<Layout>()) {
        carried.source1Percent = layout->source1Percent;
        carried.source2Percent = layout->source2Percent;
        carried.isInverted = layout->isInverted;
      }
      return TimelineActionType::layout(carried);
    }
    case TimelineActionLane::Kind::popup: {
      const auto* popup = as<Popup>();
      // The test is on the payload, not on its state: a popup value without a state stores "no
      // popup" instead of falling back on the composition's popup.
      return TimelineActionType::popup(popup ? popup->state : composition.popup);
    }
    case TimelineActionLane::Kind::zoom: {
      const auto* zoom = as<Zoom>();
      return TimelineActionType::zoom(source, zoom ? zoom->level : composition.zoom(source));
    }
    case TimelineActionLane::Kind::framing: {
      const auto* framing = as<Framing>();
      return TimelineActionType::framing(source, framing ? framing->framing : composition.framing(source));
    }
    case TimelineActionLane::Kind::visibility: {
      const auto* visibility = as<Visibility>();
      return TimelineActionType::visibility(source, visibility ? visibility->isVisible : composition.isVisible(source));
    }
  }
  // Each case above returns, so this is reached only by a kind that none of them names.
  return TimelineActionType::layout(composition);
}

}  // namespace vorna
