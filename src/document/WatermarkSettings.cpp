/*
 * Converts watermark settings to JSON and back, bringing the size into range only when reading.
 */
#include "document/WatermarkSettings.hpp"

namespace vorna {

double clampWatermarkSizePercent(double percent) {
  if (percent <= kMinimumWatermarkSizePercent) return kMinimumWatermarkSizePercent;
  if (percent > kMaximumWatermarkSizePercent) return kMaximumWatermarkSizePercent;
  return percent;
}

namespace json {

// A size of 50 set in memory is written as 50 and comes back as 35.
Json Coder<WatermarkSettings>::encode(const WatermarkSettings& v) {
  ObjectWriter w;
  w.required("isVisible", v.isVisible)
      .required("placement", v.placement)
      .optional("customImageRelativePath", v.customImageRelativePath)
      .required("sizePercent", v.sizePercent);
  return w.take();
}

WatermarkSettings Coder<WatermarkSettings>::decode(JsonValue j) {
  const ObjectReader r(j, "WatermarkSettings");
  WatermarkSettings v;
  v.isVisible = r.required<bool>("isVisible");
  v.placement = r.required<WatermarkPlacement>("placement");
  v.customImageRelativePath = r.optional<std::string>("customImageRelativePath");
  // The default is filled in before the clamp, so it must itself lie within the limits to survive:
  // a missing size gives 15, a stored 2.5 gives 10.
  v.sizePercent = clampWatermarkSizePercent(r.value<double>("sizePercent", kDefaultWatermarkSizePercent));
  return v;
}

}  // namespace json
}  // namespace vorna
