/*
 * Links lanes to the actions stored on them and to the part of a composition they show. of() goes
 * from an action to its lane, and value() reads that lane's share out of a composition. Layout and
 * popup lanes have no source of their own, so source() hides the stored one, and both id() and the
 * hash give the same result whatever it holds.
 */
#include "timeline/TimelineActionLane.hpp"

#include <type_traits>

#include "timeline/TimelineActionBlockValue.hpp"

namespace vorna {

const std::array<TimelineActionLane, 8>& TimelineActionLane::allCases() {
  // Two lanes without a source and three kinds with two sources each make eight. The array is
  // built on the first call and shared afterwards, so the returned reference stays valid.
  static const std::array<TimelineActionLane, 8> lanes{
      layout(),
      popup(),
      zoom(SourceID::source1),
      zoom(SourceID::source2),
      framing(SourceID::source1),
      framing(SourceID::source2),
      visibility(SourceID::source1),
      visibility(SourceID::source2),
  };
  return lanes;
}

TimelineActionLane TimelineActionLane::of(const TimelineActionType& type) {
  return std::visit(
      [](const auto& payload) -> TimelineActionLane {
        using T = std::decay_t<decltype(payload)>;
        // The final else takes whatever payload type is not named before it, so a new type with a
        // `source` member would compile and land on a visibility lane.
        if constexpr (std::is_same_v<T, TimelineActionType::Layout>)
          return layout();
        else if constexpr (std::is_same_v<T, TimelineActionType::Popup>)
          return popup();
        else if constexpr (std::is_same_v<T, TimelineActionType::Zoom>)
          return zoom(payload.source);
        else if constexpr (std::is_same_v<T, TimelineActionType::Framing>)
          return framing(payload.source);
        else
          return visibility(payload.source);
      },
      type.payload);
}

std::optional<SourceID> TimelineActionLane::source() const {
  if (kind_ == Kind::layout || kind_ == Kind::popup) return std::nullopt;
  return source_;
}

// The views point at string literals, so they outlive the lane.
std::string_view TimelineActionLane::id() const {
  const bool first = source_ == SourceID::source1;
  switch (kind_) {
    case Kind::layout:
      return "layout";
    case Kind::popup:
      return "popup";
    case Kind::zoom:
      return first ? "zoom-source1" : "zoom-source2";
    case Kind::framing:
      return first ? "framing-source1" : "framing-source2";
    case Kind::visibility:
      return first ? "visibility-source1" : "visibility-source2";
  }
  return "layout";
}

TimelineActionBlockValue TimelineActionLane::value(const CompositionState& composition) const {
  switch (kind_) {
    case Kind::layout:
      return TimelineActionBlockValue::layout(composition.source1Percent, composition.source2Percent,
                                              composition.isInverted);
    case Kind::popup:
      return TimelineActionBlockValue::popup(composition.popup);
    case Kind::zoom:
      return TimelineActionBlockValue::zoom(source_, composition.zoom(source_));
    case Kind::framing:
      return TimelineActionBlockValue::framing(source_, composition.framing(source_));
    case Kind::visibility:
      return TimelineActionBlockValue::visibility(source_, composition.isVisible(source_));
  }
  // Only a kind outside the cases gets here, and it yields the default layout value.
  return {};
}

}  // namespace vorna

std::size_t std::hash<vorna::TimelineActionLane>::operator()(const vorna::TimelineActionLane& lane) const noexcept {
  const auto kind = static_cast<std::size_t>(lane.kind());
  // An empty source compares unequal to source2 and then tests false, giving 0. With codes 0 to 2,
  // the factor 3 keeps lanes apart: zoom on source2 is 2 * 3 + 2 = 8, framing on source1 is 3 * 3
  // + 1 = 10.
  const std::size_t source = lane.source() == vorna::SourceID::source2 ? 2 : lane.source() ? 1 : 0;
  return kind * 3 + source;
}
