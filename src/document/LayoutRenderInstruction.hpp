#pragma once

// How one source is drawn on the canvas: where, how zoomed and framed, whether it shows,
// with which clip outline and in which stacking order.

#include "document/CompositionEnums.hpp"
#include "document/Geometry.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// The clip outline of one source.
class LayoutSourceShape {
 public:
  enum class Kind { roundedRectangle, rectangle, circle };

  // Corners of radius `cornerRadiusRatio` times the shorter side of the frame.
  static LayoutSourceShape roundedRectangle(double cornerRadiusRatio) {
    return {Kind::roundedRectangle, cornerRadiusRatio};
  }
  static LayoutSourceShape rectangle() { return {Kind::rectangle, 0}; }
  // The circle inscribed in the frame (only a popup has it, and its frame is then square).
  static LayoutSourceShape circle() { return {Kind::circle, 0}; }

  Kind kind() const { return kind_; }
  // Meaningful for a rounded rectangle only; 0 for the other outlines.
  double cornerRadiusRatio() const { return cornerRadiusRatio_; }

  // Same outline, and for rounded rectangles exactly the same ratio.
  friend bool operator==(const LayoutSourceShape& a, const LayoutSourceShape& b) {
    if (a.kind_ != b.kind_) return false;
    return a.kind_ != Kind::roundedRectangle || a.cornerRadiusRatio_ == b.cornerRadiusRatio_;
  }

 private:
  LayoutSourceShape(Kind kind, double ratio) : kind_(kind), cornerRadiusRatio_(ratio) {}

  Kind kind_;
  double cornerRadiusRatio_;
};

// The zoom level as a factor: 1.0, 1.25, 1.5, 1.75 or 2.0.
inline double zoomFactor(ZoomLevel level) { return static_cast<double>(rawValue(level)) / 100.0; }

struct LayoutRenderInstruction {
  SourceID sourceID = SourceID::source1;
  Rect frame;  // canvas points; an invisible source keeps its frame
  ZoomLevel zoomLevel = ZoomLevel::oneHundred;
  double zoomScale = 1.0;
  SourceFraming framing;
  bool isVisible = true;
  LayoutSourceShape shape = LayoutSourceShape::rectangle();
  double zIndex = 0;  // lower is drawn first

  SourceID id() const { return sourceID; }

  // Every field exactly; frames compare as the areas they cover.
  friend bool operator==(const LayoutRenderInstruction&, const LayoutRenderInstruction&) = default;
};

}  // namespace vorna
