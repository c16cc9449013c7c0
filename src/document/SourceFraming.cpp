/*
 * Supplies the starting framing of each slot, limits offsets to their range, and converts framings
 * to and from JSON.
 */
#include "document/SourceFraming.hpp"

namespace vorna {

SourceFraming SourceFraming::defaultFor(SourceID slot) {
  // Any slot other than source1 gets the fill framing below.
  if (slot == SourceID::source1) return {SourceFitMode::smart, SourceAnchor::topCenter, {0, 0}};
  return {SourceFitMode::fill, SourceAnchor::center, {0, 0}};
}

double clampFramingAxis(double value) {
  if (value <= -1) return -1;
  // Exactly 1 falls through and is returned unchanged.
  if (value > 1) return 1;
  return value;
}

namespace json {

Json Coder<SourceFramePosition>::encode(const SourceFramePosition& v) {
  return ObjectWriter().required("x", v.x).required("y", v.y).take();
}

SourceFramePosition Coder<SourceFramePosition>::decode(JsonValue j) {
  const ObjectReader r(j, "SourceFramePosition");
  return {r.required<double>("x"), r.required<double>("y")};
}

Json Coder<SourceFraming>::encode(const SourceFraming& v) {
  return ObjectWriter()
      .required("fitMode", v.fitMode)
      .required("anchor", v.anchor)
      .required("position", v.position)
      .take();
}

SourceFraming Coder<SourceFraming>::decode(JsonValue j) {
  const ObjectReader r(j, "SourceFraming");
  SourceFraming v;
  v.fitMode = r.required<SourceFitMode>("fitMode");
  v.anchor = r.required<SourceAnchor>("anchor");
  // A missing position reads as no offset, while the fit mode and anchor must be present.
  const auto position = r.value<SourceFramePosition>("position", {0, 0});
  // Limits are applied on reading but not in `encode`: a stored x of 1.5 becomes 1 here.
  v.position = {clampFramingAxis(position.x), clampFramingAxis(position.y)};
  return v;
}

}  // namespace json
}  // namespace vorna
