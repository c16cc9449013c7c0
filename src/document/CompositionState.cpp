/*
 * Sets the split between the two sources and converts a composition to JSON and back. The setter
 * writes both shares together, whereas decoding reads each share by itself and takes the pair as
 * stored.
 */
#include "document/CompositionState.hpp"

namespace vorna {

// The given slot gets the value and the other its complement: 25 for source 2 puts source 1 at 75.
// Any slot other than source 1 is handled as source 2.
void CompositionState::setPercent(SplitValue value, SourceID slot) {
  if (slot == SourceID::source1) {
    source1Percent = value;
    source2Percent = complement(value);
  } else {
    source2Percent = value;
    source1Percent = complement(value);
  }
}

namespace json {

Json Coder<CompositionState>::encode(const CompositionState& v) {
  ObjectWriter w;
  w.required("source1Percent", v.source1Percent)
      .required("source2Percent", v.source2Percent)
      .required("isInverted", v.isInverted)
      .optional("popup", v.popup)
      .required("source1Zoom", v.source1Zoom)
      .required("source2Zoom", v.source2Zoom)
      .required("source1Framing", v.source1Framing)
      .required("source2Framing", v.source2Framing)
      .required("source1Visible", v.source1Visible)
      .required("source2Visible", v.source2Visible);
  return w.take();
}

CompositionState Coder<CompositionState>::decode(JsonValue j) {
  const ObjectReader r(j, "CompositionState");
  CompositionState v;
  v.source1Percent = r.required<SplitValue>("source1Percent");
  v.source2Percent = r.required<SplitValue>("source2Percent");
  v.isInverted = r.required<bool>("isInverted");
  v.popup = r.optional<PopupState>("popup");
  v.source1Zoom = r.required<ZoomLevel>("source1Zoom");
  v.source2Zoom = r.required<ZoomLevel>("source2Zoom");
  // The framings alone have a fallback here, and it differs by slot, so each call must name its
  // own source. The percents, zooms and visibility flags are required.
  v.source1Framing = r.value<SourceFraming>("source1Framing", SourceFraming::defaultFor(SourceID::source1));
  v.source2Framing = r.value<SourceFraming>("source2Framing", SourceFraming::defaultFor(SourceID::source2));
  v.source1Visible = r.required<bool>("source1Visible");
  v.source2Visible = r.required<bool>("source2Visible");
  return v;
}

}  // namespace json
}  // namespace vorna
