#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <variant>

#include "document/CompositionEnums.hpp"
#include "document/CompositionState.hpp"
#include "document/Json.hpp"
#include "document/PopupState.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// What one timeline action changes in the composition. An enumeration with payloads, held as
// a variant of one small struct per case (in declaration order: layout, zoom, framing, popup,
// visibility). Coded in the one-key form: {"zoom": {"source": "source1", "level": 125}},
// with an unlabelled payload under "_0" ({"layout": {"_0": {...}}}); a hidden popup is
// {"popup": {}}.
struct TimelineActionType {
  // The whole composition is replaced.
  struct Layout {
    CompositionState composition;
    friend bool operator==(const Layout&, const Layout&) = default;
  };
  // The zoom of one source.
  struct Zoom {
    SourceID source = SourceID::source1;
    ZoomLevel level = ZoomLevel::oneHundred;
    friend bool operator==(const Zoom&, const Zoom&) = default;
  };
  // The framing of one source.
  struct Framing {
    SourceID source = SourceID::source1;
    SourceFraming framing;
    friend bool operator==(const Framing&, const Framing&) = default;
  };
  // The popup is shown with `state`, or hidden when it is none.
  struct Popup {
    std::optional<PopupState> state;
    friend bool operator==(const Popup&, const Popup&) = default;
  };
  // The visibility of one source.
  struct Visibility {
    SourceID source = SourceID::source1;
    bool isVisible = true;
    friend bool operator==(const Visibility&, const Visibility&) = default;
  };

  enum class Case { layout, zoom, framing, popup, visibility };
  using Payload = std::variant<Layout, Zoom, Framing, Popup, Visibility>;

  Payload payload;

  static TimelineActionType layout(const CompositionState& composition) { return {Layout{composition}}; }
  static TimelineActionType zoom(SourceID source, ZoomLevel level) { return {Zoom{source, level}}; }
  static TimelineActionType framing(SourceID source, const SourceFraming& framing) {
    return {Framing{source, framing}};
  }
  static TimelineActionType popup(std::optional<PopupState> state) { return {Popup{std::move(state)}}; }
  static TimelineActionType visibility(SourceID source, bool isVisible) { return {Visibility{source, isVisible}}; }

  // The case of the payload: the variant's index, which the assertions below tie to Case.
  Case kind() const { return static_cast<Case>(payload.index()); }

  // The payload when the value is of case `T`, else null.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&payload);
  }

  // Same case and equal payloads.
  friend bool operator==(const TimelineActionType&, const TimelineActionType&) = default;
};

// Each Case names the variant alternative at its own position, so kind() is the index.
template <TimelineActionType::Case c, class T>
inline constexpr bool kTimelineActionCaseHolds =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(c), TimelineActionType::Payload>, T>;
static_assert(kTimelineActionCaseHolds<TimelineActionType::Case::layout, TimelineActionType::Layout>);
static_assert(kTimelineActionCaseHolds<TimelineActionType::Case::zoom, TimelineActionType::Zoom>);
static_assert(kTimelineActionCaseHolds<TimelineActionType::Case::framing, TimelineActionType::Framing>);
static_assert(kTimelineActionCaseHolds<TimelineActionType::Case::popup, TimelineActionType::Popup>);
static_assert(kTimelineActionCaseHolds<TimelineActionType::Case::visibility, TimelineActionType::Visibility>);
static_assert(std::variant_size_v<TimelineActionType::Payload> == 5, "a new case needs its Case and assertion");

// A timestamped change of one aspect of the composition. `timestamp` is the timeline time
// (seconds) at which the change takes effect.
struct TimelineAction {
  Uuid id;
  double timestamp = 0;
  TimelineActionType type;

  friend bool operator==(const TimelineAction&, const TimelineAction&) = default;
};

namespace json {
template <>
struct Coder<TimelineActionType> {
  static Json encode(const TimelineActionType& value);
  static TimelineActionType decode(JsonValue j);
};

template <>
struct Coder<TimelineAction> {
  static Json encode(const TimelineAction& value);
  static TimelineAction decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
