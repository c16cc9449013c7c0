#pragma once

// The value of one action lane over a span: what the lane shows, independent of the other
// lanes. Held as a variant of one small struct per case, in declaration order: layout,
// popup, zoom, framing, visibility.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <variant>

#include "document/CompositionEnums.hpp"
#include "document/CompositionState.hpp"
#include "document/PopupState.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineAction.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

class TimelineActionBlockValue {
 public:
  // The split of the canvas and its inversion.
  struct Layout {
    SplitValue source1Percent = SplitValue::seventyFive;
    SplitValue source2Percent = SplitValue::twentyFive;
    bool isInverted = false;
    friend bool operator==(const Layout&, const Layout&) = default;
  };
  // The popup, or none when no popup is shown.
  struct Popup {
    std::optional<PopupState> state;
    friend bool operator==(const Popup&, const Popup&) = default;
  };
  struct Zoom {
    SourceID source = SourceID::source1;
    ZoomLevel level = ZoomLevel::oneHundred;
    friend bool operator==(const Zoom&, const Zoom&) = default;
  };
  struct Framing {
    SourceID source = SourceID::source1;
    SourceFraming framing;
    friend bool operator==(const Framing&, const Framing&) = default;
  };
  struct Visibility {
    SourceID source = SourceID::source1;
    bool isVisible = true;
    friend bool operator==(const Visibility&, const Visibility&) = default;
  };

  using Payload = std::variant<Layout, Popup, Zoom, Framing, Visibility>;

  TimelineActionBlockValue() : payload_(Layout{}) {}  // the default layout split
  explicit TimelineActionBlockValue(Payload payload) : payload_(std::move(payload)) {}

  static TimelineActionBlockValue layout(SplitValue source1Percent, SplitValue source2Percent, bool isInverted) {
    return TimelineActionBlockValue(Layout{source1Percent, source2Percent, isInverted});
  }
  static TimelineActionBlockValue popup(std::optional<PopupState> state) {
    return TimelineActionBlockValue(Popup{std::move(state)});
  }
  static TimelineActionBlockValue zoom(SourceID source, ZoomLevel level) {
    return TimelineActionBlockValue(Zoom{source, level});
  }
  static TimelineActionBlockValue framing(SourceID source, const SourceFraming& framing) {
    return TimelineActionBlockValue(Framing{source, framing});
  }
  static TimelineActionBlockValue visibility(SourceID source, bool isVisible) {
    return TimelineActionBlockValue(Visibility{source, isVisible});
  }

  // The lane kind this value is a value of (its source is the payload's `source`): the
  // variant's index, which the assertions below tie to TimelineActionLane::Kind.
  TimelineActionLane::Kind kind() const { return static_cast<TimelineActionLane::Kind>(payload_.index()); }

  const Payload& payload() const { return payload_; }

  // The payload when the value is of case `T`, else null.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&payload_);
  }

  // The action to store when this value is written on `lane` at a time whose composition is
  // `composition`. The lane decides the kind of action and its source. The payload is this
  // value's when its kind is the lane's kind (this value's own source is not looked at),
  // else the composition's: a layout action carries the whole composition, with the split
  // and inversion replaced by this value's when it is a layout value.
  TimelineActionType actionType(TimelineActionLane lane, const CompositionState& composition) const;

  // Same case and equal payloads; two absent popups are equal.
  friend bool operator==(const TimelineActionBlockValue&, const TimelineActionBlockValue&) = default;

 private:
  Payload payload_;
};

// Each lane Kind names the variant alternative at its own position, so kind() is the index.
template <TimelineActionLane::Kind k, class T>
inline constexpr bool kBlockValueKindHolds =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(k), TimelineActionBlockValue::Payload>, T>;
static_assert(kBlockValueKindHolds<TimelineActionLane::Kind::layout, TimelineActionBlockValue::Layout>);
static_assert(kBlockValueKindHolds<TimelineActionLane::Kind::popup, TimelineActionBlockValue::Popup>);
static_assert(kBlockValueKindHolds<TimelineActionLane::Kind::zoom, TimelineActionBlockValue::Zoom>);
static_assert(kBlockValueKindHolds<TimelineActionLane::Kind::framing, TimelineActionBlockValue::Framing>);
static_assert(kBlockValueKindHolds<TimelineActionLane::Kind::visibility, TimelineActionBlockValue::Visibility>);
static_assert(std::variant_size_v<TimelineActionBlockValue::Payload> == 5, "a new kind needs its assertion");

}  // namespace vorna
