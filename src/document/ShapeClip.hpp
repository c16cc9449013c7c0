#pragma once

#include <cstdint>

#include "document/Json.hpp"
#include "document/ShapeEnums.hpp"
#include "document/ShapeGeometry.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// A shape drawn over the video for a span of the timeline. An `arrow` kind carries an arrow
// geometry and the other kinds a frame geometry (the editing engine converts the geometry
// when it changes the kind); drawing goes by the geometry's case: an arrow geometry is drawn
// as an arrow, a frame as an ellipse for kind `ellipse` and as a rectangle otherwise.
struct ShapeClip {
  Uuid id;
  ShapeKind kind = ShapeKind::rectangle;
  ShapeStyle style = ShapeStyle::solid;
  ShapeColor color = ShapeColor::white;
  ShapeGeometry geometry;
  double startTime = 0;  // first instant shown, timeline seconds
  double endTime = 0;    // end of the span when `endBehavior` is fixed
  ShapeEndBehavior endBehavior = ShapeEndBehavior::fixed;
  // Stacking rank: shapes are painted in ascending order, later ones over earlier ones; a
  // new shape takes the largest value in the timeline plus one.
  std::int64_t creationOrder = 0;

  // The end of the span: the timeline's duration when linked to the timeline end, else
  // `endTime`. Every reader of a shape's span goes through this.
  double effectiveEnd(double timelineDuration) const {
    return endBehavior == ShapeEndBehavior::linkedToTimelineEnd ? timelineDuration : endTime;
  }

  // Whether the shape is shown at `time` on a timeline of `timelineDuration` seconds. The
  // span is half-open, except at the timeline's very end (within 0.0001 s), where a shape
  // reaching the end stays visible on the last instant. On an empty timeline (duration not
  // above 0) only a shape starting at or before 0 is shown, and only at or before 0.
  bool isVisible(double time, double timelineDuration) const;

  friend bool operator==(const ShapeClip&, const ShapeClip&) = default;
};

namespace json {
// All nine keys are written and all are required; there are no defaults.
template <>
struct Coder<ShapeClip> {
  static Json encode(const ShapeClip& value);
  static ShapeClip decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
