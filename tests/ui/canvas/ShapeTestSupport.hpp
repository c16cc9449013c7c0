#pragma once

// Helpers of the shape tests: shapes by value, and a canvas whose host behaves like the
// workspace model towards it: a click on a shape toggles the selection, a reported geometry
// is stored on the selected shape clamped to the canvas, a deselection clears it. Every
// callback and its argument is recorded.

#include <QTest>
#include <vector>

#include "CanvasTestSupport.hpp"
#include "timeline/ShapeGeometryEdits.hpp"

namespace vorna::test {

inline ShapeClip makeShape(ShapeGeometry geometry, ShapeStyle style = ShapeStyle::solid,
                           ShapeColor color = ShapeColor::red, ShapeKind kind = ShapeKind::rectangle,
                           std::int64_t creationOrder = 0) {
  ShapeClip shape;
  shape.id = Uuid::random();
  shape.kind = geometry.arrowEnds() != nullptr ? ShapeKind::arrow : kind;
  shape.style = style;
  shape.color = color;
  shape.geometry = geometry;
  shape.endTime = 10;
  shape.creationOrder = creationOrder;
  return shape;
}

inline ShapeGeometry frame(double x, double y, double w, double h) { return ShapeGeometry::frame({x, y, w, h}); }
inline ShapeGeometry arrow(double x1, double y1, double x2, double y2) {
  return ShapeGeometry::arrow({x1, y1}, {x2, y2});
}

struct ShapeHost {
  ShownCanvas canvas;
  PreviewCanvasInputs inputs;
  std::vector<ShapeClip> selects;
  std::vector<ShapeGeometry> updates;
  int deselects = 0;
  int framingReports = 0;

  // A canvas of 360 x 640 in a widget of `widgetSize`, stacked 50/50 with nothing bound.
  explicit ShapeHost(std::vector<ShapeClip> shapes, QSize widgetSize = {360, 640}) : canvas(widgetSize) {
    CompositionState c;
    c.setPercent(SplitValue::fifty, SourceID::source1);
    inputs = plainInputs(c);
    inputs.source1 = boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
    inputs.shapeClips = std::move(shapes);
    inputs.canEditShapes = true;
    inputs.onSelectShape = [this](const ShapeClip& shape) {
      selects.push_back(shape);
      inputs.selectedShapeID = inputs.selectedShapeID == shape.id ? std::nullopt : std::optional<Uuid>(shape.id);
      apply();
    };
    inputs.onUpdateShapeGeometry = [this](const ShapeGeometry& geometry) {
      updates.push_back(geometry);
      for (ShapeClip& shape : inputs.shapeClips)
        if (shape.id == inputs.selectedShapeID) shape.geometry = clampedToCanvas(geometry);
      apply();
    };
    inputs.onDeselectShape = [this] {
      ++deselects;
      inputs.selectedShapeID.reset();
      apply();
    };
    inputs.onFramePositionChange = [this](SourceID, SourceFramePosition, bool) { ++framingReports; };
    apply();
  }

  void apply() { canvas.view.setInputs(inputs); }
  void select(std::size_t index) {
    inputs.selectedShapeID = inputs.shapeClips.at(index).id;
    apply();
  }
  const ShapeClip& shape(std::size_t index) const { return inputs.shapeClips.at(index); }

  // Canvas points of a point given in canvas fractions.
  QPointF at(double x, double y) const {
    const Size s = {canvas.view.canvasRect().width(), canvas.view.canvasRect().height()};
    return {x * s.width, y * s.height};
  }
  void press(QPointF p) { QTest::mousePress(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
  void moveTo(QPointF p) { QTest::mouseMove(&canvas.view, canvas.toWidget(p)); }
  void release(QPointF p) { QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
  void click(QPointF p) {
    press(p);
    release(p);
  }
  // Press at `from`, move through three steps to `to`, release there.
  void drag(QPointF from, QPointF to) {
    press(from);
    for (double f : {0.1, 0.5, 1.0}) moveTo(from + (to - from) * f);
    release(to);
  }
};

}  // namespace vorna::test
