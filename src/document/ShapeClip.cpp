/*
 * Decides whether a shape shows at a given time and converts shape clips to and from JSON, without
 * checking that a span's end follows its start.
 */
#include "document/ShapeClip.hpp"

#include <cmath>

#include "document/JsonValueCoders.hpp"

namespace vorna {

bool ShapeClip::isVisible(double time, double timelineDuration) const {
  constexpr double tolerance = 0.0001;
  // Written as a negation so that a NaN duration also lands here.
  if (!(timelineDuration > 0)) return startTime <= 0 && time <= 0;
  const double end = effectiveEnd(timelineDuration);
  // Without this case a shape ending at 10 on a 10 s timeline would vanish at time 10, because 10
  // < 10 fails below. A fixed end of 9.99995 also counts as reaching the end.
  if (std::abs(time - timelineDuration) <= tolerance) return startTime <= time && end >= timelineDuration - tolerance;
  return startTime <= time && time < end;
}

namespace json {

Json Coder<ShapeClip>::encode(const ShapeClip& v) {
  return ObjectWriter()
      .required("id", v.id)
      .required("kind", v.kind)
      .required("style", v.style)
      .required("color", v.color)
      .required("geometry", v.geometry)
      .required("startTime", v.startTime)
      .required("endTime", v.endTime)
      .required("endBehavior", v.endBehavior)
      .required("creationOrder", v.creationOrder)
      .take();
}

ShapeClip Coder<ShapeClip>::decode(JsonValue j) {
  const ObjectReader r(j, "ShapeClip");
  ShapeClip v;
  v.id = r.required<Uuid>("id");
  v.kind = r.required<ShapeKind>("kind");
  v.style = r.required<ShapeStyle>("style");
  v.color = r.required<ShapeColor>("color");
  v.geometry = r.required<ShapeGeometry>("geometry");
  v.startTime = r.required<double>("startTime");
  v.endTime = r.required<double>("endTime");
  v.endBehavior = r.required<ShapeEndBehavior>("endBehavior");
  v.creationOrder = r.required<std::int64_t>("creationOrder");
  return v;
}

}  // namespace json
}  // namespace vorna
