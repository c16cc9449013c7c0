#pragma once

// The canvas's shape editor layer: the selected shape's invisible copy above the popup
// source, which the pointer meets first while a shape is selected. It carries
// - the selection chrome while editing is allowed: a dashed outline with eight resize
//   handles for a frame, a dashed line with two endpoint handles for an arrow;
// - a handle drag from the press: the frame (or arrow) shown follows the pointer as a
//   preview, and its end reports the new geometry once through `onUpdateShapeGeometry`; a
//   press and release without movement reports nothing (a click must not nudge an edge);
// - a move drag of the shape from 3 points of movement, while editing is allowed: the
//   shape shown is shifted, kept on the canvas, and the end reports the shifted geometry
//   once when the translation is not zero;
// - a click on the shape (`onSelectShape`, which toggles the selection off), and a click
//   anywhere else (`onDeselectShape`): nothing beneath gets a press while a shape is selected.
//
// The transient state (the move translation and the handle preview) belongs to the selected
// shape's id and is dropped when that id leaves the shape list. The preview is cleared on the
// next turn of the event loop after the report, by when the model has stored the reported
// geometry (the report is synchronous). An absent callback reports nothing; the state is
// reset all the same. What the display layer shows of the shape stays at the stored geometry
// until the model stores the new one.
//
// Main thread only; the owner widget is repainted when the chrome changes and hosts the
// queued preview reset.

#include <QPointF>
#include <optional>

#include "document/Geometry.hpp"
#include "document/ShapeClip.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"
#include "ui/canvas/ShapeEditGeometry.hpp"

class QPainter;
class QWidget;

namespace vorna {

class ShapeEditorLayer {
 public:
  explicit ShapeEditorLayer(QWidget& owner) : owner_(owner) {}

  // The editor's shape: the first of the inputs' shapes whose id is the selected one; null
  // when nothing is selected or the selected id is not in the list.
  static const ShapeClip* selectedShape(const PreviewCanvasInputs& inputs);

  // Whether the layer takes every press: exactly while a shape id is selected.
  static bool blocksCanvas(const PreviewCanvasInputs& inputs) { return inputs.selectedShapeID.has_value(); }

  // Call after every change of the inputs: the state of a shape that left the editor, and a
  // handle drag whose handle is gone, are dropped.
  void sync(const PreviewCanvasInputs& inputs);

  // The selected shape's geometry as shown: the handle preview when there is one, shifted by
  // the move translation, limited to the canvas.
  ShapeGeometry displayedGeometry(const ShapeClip& shape, Size canvasSize) const;

  // The selection chrome of the displayed geometry, in canvas points, while a shape is
  // selected and may be edited.
  void paint(QPainter& painter, const PreviewCanvasInputs& inputs, Size canvasSize) const;

  // Pointer events in canvas points. `press` starts a gesture only while blocksCanvas; off
  // the canvas (`insideCanvas` false) only on a handle, which may reach past its edges.
  void press(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point, bool insideCanvas = true);
  void move(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point);
  void release(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point);
  bool hasGesture() const { return gesture_.has_value(); }

  // The transient state, for tests.
  QPointF translation() const { return state_ ? state_->translation : QPointF(); }
  const std::optional<ShapeGeometry>& geometryPreview() const;

 private:
  enum class Target { resizeHandle, arrowEndpoint, shape, background };
  struct Gesture {
    Target target = Target::background;
    ShapeResizeHandle handle = ShapeResizeHandle::topLeft;
    bool isStart = false;  // which arrow endpoint
    QPointF pressPoint;
    bool hasMoved = false;  // the pointer left the press point
    double farthest = 0;    // points from the press point
    bool isMoving = false;  // a move drag has started
  };
  struct State {
    Uuid id;
    QPointF translation;  // points
    std::optional<ShapeGeometry> geometryPreview;
  };

  State& stateFor(const ShapeClip& shape);
  std::optional<Gesture> handleAt(const ShapeClip& shape, Size canvasSize, QPointF point) const;
  void updateHandlePreview(const Gesture& gesture, const ShapeClip& shape, Size canvasSize, QPointF point);
  void finishHandleDrag(const Gesture& gesture, const PreviewCanvasInputs& inputs, const ShapeClip& shape,
                        Size canvasSize, QPointF point);
  void finishShapeGesture(const PreviewCanvasInputs& inputs, const ShapeClip& shape, Size canvasSize);
  void scheduleGeometryPreviewReset();

  QWidget& owner_;
  std::optional<State> state_;
  std::optional<Gesture> gesture_;
};

}  // namespace vorna
