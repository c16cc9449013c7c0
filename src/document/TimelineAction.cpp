/*
 * Applies one change to a composition, and turns changes and timestamped actions into JSON and
 * back. `applying` and the encoder both visit the payload with a chain of compile-time type tests
 * that ends in visibility, while the decoder chooses by the name of the case. The names and labels
 * in the encoder and the decoder must therefore be changed together. An action's coder nests the
 * change's own tree under "type".
 */
#include "document/TimelineAction.hpp"

#include <type_traits>

#include "document/JsonValueCoders.hpp"

namespace vorna {

// Defined here rather than beside CompositionState so that the composition does not depend
// on the action types.
CompositionState CompositionState::applying(const TimelineActionType& type) const {
  // Works on a copy, so the composition it is called on stays as it was and calls can be chained,
  // each starting from the last result.
  CompositionState result = *this;
  std::visit(
      [&result](const auto& change) {
        using T = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<T, TimelineActionType::Layout>) {
          result = change.composition;
        } else if constexpr (std::is_same_v<T, TimelineActionType::Zoom>) {
          result.zoom(change.source) = change.level;
        } else if constexpr (std::is_same_v<T, TimelineActionType::Framing>) {
          result.framing(change.source) = change.framing;
        } else if constexpr (std::is_same_v<T, TimelineActionType::Popup>) {
          // The optional is assigned as a whole, so an action without a state clears a popup that
          // was showing.
          result.popup = change.state;
        } else {
          // Whatever no test above has caught, which among the five alternatives is Visibility. A
          // sixth alternative without a branch of its own would land here, and would compile only
          // if it had `source` and `isVisible` too.
          result.visible(change.source) = change.isVisible;
        }
      },
      type.payload);
  return result;
}

namespace json {

Json Coder<TimelineActionType>::encode(const TimelineActionType& value) {
  return std::visit(
      [](const auto& change) -> Json {
        using T = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<T, TimelineActionType::Layout>) {
          return makeSingleCase("layout", ObjectWriter().required("_0", change.composition).take());
        } else if constexpr (std::is_same_v<T, TimelineActionType::Zoom>) {
          return makeSingleCase(
              "zoom", ObjectWriter().required("source", change.source).required("level", change.level).take());
        } else if constexpr (std::is_same_v<T, TimelineActionType::Framing>) {
          return makeSingleCase(
              "framing", ObjectWriter().required("source", change.source).required("framing", change.framing).take());
        } else if constexpr (std::is_same_v<T, TimelineActionType::Popup>) {
          return makeSingleCase("popup", ObjectWriter().optional("_0", change.state).take());
        } else {
          // Hiding the second source gives {"visibility": {"source": "source2", "isVisible":
          // false}}.
          return makeSingleCase(
              "visibility",
              ObjectWriter().required("source", change.source).required("isVisible", change.isVisible).take());
        }
      },
      value.payload);
}

TimelineActionType Coder<TimelineActionType>::decode(JsonValue j) {
  // The list must hold every name that the encoder writes; a new case has to be added here and to
  // the tests below.
  const auto one = singleCase(j, {"layout", "zoom", "framing", "popup", "visibility"});
  const std::string typeName = "TimelineActionType." + one.name;  // outlives the reader
  const ObjectReader r(one.payload, typeName);
  // Layout and popup carry "_0" and no source, so both must return before "source" is required:
  // {"popup": {}} has no such key to read.
  if (one.name == "layout") return TimelineActionType::layout(r.required<CompositionState>("_0"));
  if (one.name == "popup") return TimelineActionType::popup(r.optional<PopupState>("_0"));
  // The remaining cases are labelled by source first; read in declaration order.
  const auto source = r.required<SourceID>("source");
  if (one.name == "zoom") return TimelineActionType::zoom(source, r.required<ZoomLevel>("level"));
  if (one.name == "framing") return TimelineActionType::framing(source, r.required<SourceFraming>("framing"));
  // No test of the name: of the five listed above, only "visibility" is left.
  return TimelineActionType::visibility(source, r.required<bool>("isVisible"));
}

Json Coder<TimelineAction>::encode(const TimelineAction& v) {
  // The change becomes an object of its own, as in {"id": ..., "timestamp": 2.5, "type": {"zoom":
  // {...}}}.
  return ObjectWriter().required("id", v.id).required("timestamp", v.timestamp).required("type", v.type).take();
}

TimelineAction Coder<TimelineAction>::decode(JsonValue j) {
  const ObjectReader r(j, "TimelineAction");
  TimelineAction v;
  // All three keys are required, so the defaults of `v` never stand in for a missing one.
  v.id = r.required<Uuid>("id");
  v.timestamp = r.required<double>("timestamp");
  v.type = r.required<TimelineActionType>("type");
  return v;
}

}  // namespace json
}  // namespace vorna
