#pragma once

#include "document/CompositionEnums.hpp"
#include "document/Json.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// The offset of a source's picture inside its frame, each axis within -1...1; (0, 0) is no
// offset.
struct SourceFramePosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const SourceFramePosition&, const SourceFramePosition&) = default;
};

// How a source is fitted and anchored in its frame, with its offset.
struct SourceFraming {
  SourceFitMode fitMode = SourceFitMode::smart;
  SourceAnchor anchor = SourceAnchor::center;
  SourceFramePosition position;

  // source1: smart at top centre; source2: fill at centre; both without offset.
  static SourceFraming defaultFor(SourceID slot);

  friend bool operator==(const SourceFraming&, const SourceFraming&) = default;
};

// Clamps a framing offset axis to -1...1 the way reading does: values at or below -1
// become -1, values above 1 become 1, and a value that compares with neither (NaN) passes.
double clampFramingAxis(double value);

namespace json {
template <>
struct Coder<SourceFramePosition> {
  static Json encode(const SourceFramePosition& value);
  static SourceFramePosition decode(JsonValue j);
};

template <>
struct Coder<SourceFraming> {
  static Json encode(const SourceFraming& value);
  static SourceFraming decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
