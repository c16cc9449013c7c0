/*
 * Turns points, sizes, rectangles, UUIDs and dates into JSON values and back. Points and sizes
 * share one pair helper, and a rectangle is composed from the point and size coders, so a
 * malformed inner array is reported by the coder of that part. Decoding throws on a wrong type, a
 * wrong count or text that does not parse; it does not substitute a default.
 */
#include "document/JsonValueCoders.hpp"

namespace vorna::json {

namespace {

// The count is checked before indexing, so [1, 2, 3] is rejected instead of being cut to its first
// two numbers.
std::pair<double, double> decodePair(JsonValue j) {
  if (!j.isArray()) throwTypeMismatch("Array", j);
  if (j.size() != 2) throwDataCorrupted("Expected an array of two numbers but found " + std::to_string(j.size()) + ".");
  return {Coder<double>::decode(j[0]), Coder<double>::decode(j[1])};
}

Json encodePair(double a, double b) { return Json::array({Coder<double>::encode(a), Coder<double>::encode(b)}); }

}  // namespace

Json Coder<Point>::encode(const Point& p) { return encodePair(p.x, p.y); }
Point Coder<Point>::decode(JsonValue j) {
  const auto [x, y] = decodePair(j);
  return {x, y};
}

Json Coder<Size>::encode(const Size& s) { return encodePair(s.width, s.height); }
Size Coder<Size>::decode(JsonValue j) {
  const auto [w, h] = decodePair(j);
  return {w, h};
}

Json Coder<Rect>::encode(const Rect& r) {
  return Json::array({Coder<Point>::encode(r.origin), Coder<Size>::encode(r.size)});
}
Rect Coder<Rect>::decode(JsonValue j) {
  if (!j.isArray()) throwTypeMismatch("Array", j);
  if (j.size() != 2) throwDataCorrupted("Expected a rectangle as [[x, y], [width, height]].");
  return {Coder<Point>::decode(j[0]), Coder<Size>::decode(j[1])};
}

Json Coder<Uuid>::encode(const Uuid& id) { return id.toString(); }
Uuid Coder<Uuid>::decode(JsonValue j) {
  const auto text = Coder<std::string>::decode(j);
  if (auto id = Uuid::parse(text)) return *id;
  throwDataCorrupted("Attempted to decode UUID from invalid UUID string.");
}

Json Coder<Date>::encode(const Date& date) {
  // Checked before formatting, because NaN or an infinity has no calendar date to write.
  if (!std::isfinite(date.secondsSince1970())) throw EncodingError("Unable to encode a non-finite date.");
  return date.iso8601();
}
Date Coder<Date>::decode(JsonValue j) {
  const auto text = Coder<std::string>::decode(j);
  if (auto date = Date::parseIso8601(text)) return *date;
  throwDataCorrupted("Expected date string to be ISO8601-formatted.");
}

}  // namespace vorna::json
