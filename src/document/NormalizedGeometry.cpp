/*
 * Writes normalized points and rectangles as JSON objects with one member per field and reads them
 * back. Keys must stay the same in encoder and decoder, and values pass through without a range
 * check.
 */
#include "document/NormalizedGeometry.hpp"

namespace vorna::json {

Json Coder<NormalizedPoint>::encode(const NormalizedPoint& v) {
  return ObjectWriter().required("x", v.x).required("y", v.y).take();
}

NormalizedPoint Coder<NormalizedPoint>::decode(JsonValue j) {
  const ObjectReader r(j, "NormalizedPoint");
  NormalizedPoint v;
  v.x = r.required<double>("x");
  v.y = r.required<double>("y");
  return v;
}

Json Coder<NormalizedRect>::encode(const NormalizedRect& v) {
  return ObjectWriter()
      .required("x", v.x)
      .required("y", v.y)
      .required("width", v.width)
      .required("height", v.height)
      .take();
}

NormalizedRect Coder<NormalizedRect>::decode(JsonValue j) {
  const ObjectReader r(j, "NormalizedRect");
  // Each field is assigned from the reader, so the zero defaults do not survive into the result.
  NormalizedRect v;
  v.x = r.required<double>("x");
  v.y = r.required<double>("y");
  v.width = r.required<double>("width");
  v.height = r.required<double>("height");
  return v;
}

}  // namespace vorna::json
