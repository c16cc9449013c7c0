/*
 * Codes a marker as an object whose two members are both required: a missing or null one fails the
 * decoding, a non-finite timestamp the encoding.
 */
#include "document/HighlightMarker.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<HighlightMarker>::encode(const HighlightMarker& v) {
  return ObjectWriter().required("id", v.id).required("timestamp", v.timestamp).take();
}

HighlightMarker Coder<HighlightMarker>::decode(JsonValue j) {
  const ObjectReader r(j, "HighlightMarker");
  HighlightMarker v;
  v.id = r.required<Uuid>("id");
  v.timestamp = r.required<double>("timestamp");
  return v;
}

}  // namespace vorna::json
