/*
 * Turns pointer events into edits of the selected shape. `press` picks a target, `move` records a
 * translation or a geometry preview, and `release` ends the gesture and reports through the
 * callbacks in the inputs. Stored shapes are not modified here: `displayedGeometry` lays the
 * transient state over the stored geometry, and painting and hit testing both read it, so a handle
 * is hit where it is drawn. Gesture and transient state are held apart, since a preview outlives
 * its gesture until the queued reset.
 */
#include "ui/canvas/ShapeEditorLayer.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "ui/canvas/ShapeHitTesting.hpp"
#include "ui/style/PaintHelpers.hpp"

namespace vorna {

namespace {

constexpr double kMoveThreshold = 3;  // points from the press before a move drag starts
constexpr double kResizeHandleDiameter = 9;
constexpr double kEndpointHandleDiameter = 10;
const QColor kChromeColor = QColor::fromRgbF(1, 1, 1, 0.9f);
const QColor kHandleOutline = QColor::fromRgbF(0, 0, 0, 0.65f);

Point toPoint(QPointF p) { return {p.x(), p.y()}; }
QPointF toQ(Point p) { return {p.x, p.y}; }

// How far a press may wander and still be a click: the platform's drag distance.
double clickTolerance() { return QGuiApplication::styleHints()->startDragDistance(); }

// Keeps NaN and infinite coordinates away from the painter and the handle tests. Like the other
// frame branches, it relies on a geometry without arrow ends having a frame.
bool isFinite(const ShapeGeometry& geometry) {
  if (const ShapeGeometry::Arrow* a = geometry.arrowEnds())
    return std::isfinite(a->start.x) && std::isfinite(a->start.y) && std::isfinite(a->end.x) && std::isfinite(a->end.y);
  const NormalizedRect& r = *geometry.frameRect();
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// A handle's round target: its circle and the half of its outline that lies outside.
bool withinHandle(QPointF point, Point centre, double diameter) {
  // A resize handle is hit up to 9 / 2 + 0.5 = 5 points from its centre, the limit included.
  return std::hypot(point.x() - centre.x, point.y() - centre.y) <= diameter / 2 + 0.5;
}

// Changes the pen and brush without restoring them, so the caller has to save and restore the
// painter.
void paintHandle(QPainter& painter, Point centre, double diameter) {
  painter.setPen(QPen(kHandleOutline, 1));
  painter.setBrush(Qt::white);
  painter.drawEllipse(toQ(centre), diameter / 2, diameter / 2);
}

// Lets the hit test run on the displayed geometry while the shape in the inputs stays as it is.
ShapeClip withGeometry(const ShapeClip& shape, const ShapeGeometry& geometry) {
  ShapeClip copy = shape;
  copy.geometry = geometry;
  return copy;
}

}  // namespace

// The result points into the inputs' shape list, so it must not be used after a callback that may
// replace the inputs.
const ShapeClip* ShapeEditorLayer::selectedShape(const PreviewCanvasInputs& inputs) {
  if (!inputs.selectedShapeID) return nullptr;
  for (const ShapeClip& shape : inputs.shapeClips)
    if (shape.id == *inputs.selectedShapeID) return &shape;
  return nullptr;
}

// The static empty value gives the returned reference something to refer to when there is no
// state.
const std::optional<ShapeGeometry>& ShapeEditorLayer::geometryPreview() const {
  static const std::optional<ShapeGeometry> none;
  return state_ ? state_->geometryPreview : none;
}

void ShapeEditorLayer::sync(const PreviewCanvasInputs& inputs) {
  const ShapeClip* shape = selectedShape(inputs);
  // Dropping the state also discards an unreported translation or preview, so it cannot show up on
  // the next selected shape.
  if (state_ && (shape == nullptr || shape->id != state_->id)) state_.reset();
  if (!gesture_) return;
  if (!blocksCanvas(inputs)) {
    gesture_.reset();
    return;
  }
  // Only handle drags end here. A background gesture has to survive a missing shape, because its
  // click can still clear a selection whose id is not in the list.
  const bool onHandle = gesture_->target == Target::resizeHandle || gesture_->target == Target::arrowEndpoint;
  if (onHandle && (shape == nullptr || !inputs.canEditShapes)) gesture_.reset();
}

ShapeEditorLayer::State& ShapeEditorLayer::stateFor(const ShapeClip& shape) {
  // A different id starts with fresh state; the same id keeps its translation and preview, so
  // setting one leaves the other alone.
  if (!state_ || state_->id != shape.id) state_ = State{shape.id, {}, std::nullopt};
  return *state_;
}

ShapeGeometry ShapeEditorLayer::displayedGeometry(const ShapeClip& shape, Size canvasSize) const {
  const bool ours = state_ && state_->id == shape.id;
  ShapeGeometry geometry = ours && state_->geometryPreview ? *state_->geometryPreview : shape.geometry;
  // The preview is chosen first and the shift applied to it. A zero translation skips the
  // limiting, so a stored shape that reaches past the canvas is shown where it is until it is
  // moved.
  if (ours && !state_->translation.isNull())
    geometry = translatedGeometry(geometry, toPoint(state_->translation), canvasSize);
  return geometry;
}

void ShapeEditorLayer::paint(QPainter& painter, const PreviewCanvasInputs& inputs, Size canvasSize) const {
  const ShapeClip* shape = selectedShape(inputs);
  if (shape == nullptr || !inputs.canEditShapes) return;
  const ShapeGeometry geometry = displayedGeometry(*shape, canvasSize);
  if (!isFinite(geometry)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (const ShapeGeometry::Arrow* arrow = geometry.arrowEnds()) {
    const Point start{arrow->start.x * canvasSize.width, arrow->start.y * canvasSize.height};
    const Point end{arrow->end.x * canvasSize.width, arrow->end.y * canvasSize.height};
    painter.setPen(dashedPen(kChromeColor, 1.5, {5, 4}, 0, Qt::RoundCap));
    painter.drawLine(toQ(start), toQ(end));
    // The end handle is painted last and lies on top, which is the order `handleAt` assumes.
    paintHandle(painter, start, kEndpointHandleDiameter);
    paintHandle(painter, end, kEndpointHandleDiameter);
  } else {
    const Rect frame = frameInPoints(*geometry.frameRect(), canvasSize);
    QPen outline = dashedPen(kChromeColor, 1, {4, 3});
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    // `drawRect` would otherwise fill the frame with whatever brush the painter already had.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(frame.x(), frame.y(), frame.width(), frame.height()));
    for (ShapeResizeHandle handle : kShapeResizeHandles)
      paintHandle(painter, handlePoint(handle, frame), kResizeHandleDiameter);
  }
  painter.restore();
}

std::optional<ShapeEditorLayer::Gesture> ShapeEditorLayer::handleAt(const ShapeClip& shape, Size canvasSize,
                                                                    QPointF point) const {
  const ShapeGeometry geometry = displayedGeometry(shape, canvasSize);
  if (!isFinite(geometry)) return std::nullopt;
  Gesture gesture;
  gesture.pressPoint = point;
  if (const ShapeGeometry::Arrow* arrow = geometry.arrowEnds()) {
    // The end handle lies above the start handle.
    for (bool isStart : {false, true}) {
      const NormalizedPoint& p = isStart ? arrow->start : arrow->end;
      if (withinHandle(point, {p.x * canvasSize.width, p.y * canvasSize.height}, kEndpointHandleDiameter)) {
        gesture.target = Target::arrowEndpoint;
        gesture.isStart = isStart;
        return gesture;
      }
    }
    return std::nullopt;
  }
  const Rect frame = frameInPoints(*geometry.frameRect(), canvasSize);
  // Searched against the drawing order, so that the handle on top wins where several overlap. On a
  // tiny frame with all handles under the pointer this is `left`, the last one drawn.
  for (auto it = kShapeResizeHandles.rbegin(); it != kShapeResizeHandles.rend(); ++it) {
    if (withinHandle(point, handlePoint(*it, frame), kResizeHandleDiameter)) {
      gesture.target = Target::resizeHandle;
      gesture.handle = *it;
      return gesture;
    }
  }
  return std::nullopt;
}

void ShapeEditorLayer::press(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point, bool insideCanvas) {
  gesture_.reset();
  if (!blocksCanvas(inputs)) return;
  const ShapeClip* shape = selectedShape(inputs);
  // Handles are tried before the `insideCanvas` check, as half of a handle on the canvas edge lies
  // outside. A miss leaves the gesture empty and falls through to the shape and background tests.
  if (shape != nullptr && inputs.canEditShapes) gesture_ = handleAt(*shape, canvasSize, point);
  if (gesture_ || !insideCanvas) return;
  Gesture gesture;
  gesture.pressPoint = point;
  // Tested even when editing is not allowed, so that a click on the shape still reaches
  // `onSelectShape`.
  const bool onShape =
      shape != nullptr &&
      shapeHitPath(withGeometry(*shape, displayedGeometry(*shape, canvasSize)), canvasSize).contains(point);
  gesture.target = onShape ? Target::shape : Target::background;
  gesture_ = gesture;
}

void ShapeEditorLayer::move(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point) {
  if (!gesture_) return;
  const QPointF delta = point - gesture_->pressPoint;
  // Both values only ever grow: a pointer that wanders 20 points and returns to the press point
  // has still moved and no longer counts as a click. They are updated before the shape lookup, so
  // background gestures are measured as well.
  gesture_->hasMoved = gesture_->hasMoved || !delta.isNull();
  gesture_->farthest = std::max(gesture_->farthest, std::hypot(delta.x(), delta.y()));
  const ShapeClip* shape = selectedShape(inputs);
  if (shape == nullptr) return;
  switch (gesture_->target) {
    case Target::resizeHandle:
    case Target::arrowEndpoint:
      updateHandlePreview(*gesture_, *shape, canvasSize, point);
      break;
    case Target::shape:
      if (!inputs.canEditShapes) break;
      // The threshold matters only for the start. Once moving, the shape keeps following the
      // pointer even back within 3 points of the press.
      if (!gesture_->isMoving && std::hypot(delta.x(), delta.y()) < kMoveThreshold) break;
      gesture_->isMoving = true;
      // The translation is the whole distance from the press and replaces the previous one. A
      // press at (100, 50) with the pointer now at (104, 50) gives (4, 0).
      stateFor(*shape).translation = delta;
      owner_.update();
      break;
    case Target::background:
      break;
  }
}

void ShapeEditorLayer::updateHandlePreview(const Gesture& gesture, const ShapeClip& shape, Size canvasSize,
                                           QPointF point) {
  if (gesture.target == Target::resizeHandle) {
    // Starts from the frame as shown, including the preview of the previous event. The edges that
    // move are recomputed from the pointer each time, and the others are carried over.
    const ShapeGeometry shown = displayedGeometry(shape, canvasSize);
    const NormalizedRect* frame = shown.frameRect();
    if (frame == nullptr) return;
    const NormalizedRect resized = resizedFrame(gesture.handle, toPoint(point), *frame, canvasSize);
    stateFor(shape).geometryPreview = ShapeGeometry::frame(resized);
  } else {
    // Endpoints move from the stored arrow, not from the preview.
    const ShapeGeometry::Arrow* arrow = shape.geometry.arrowEnds();
    if (arrow == nullptr) return;
    const ShapeGeometry::Arrow moved = movedArrowEndpoint(*arrow, gesture.isStart, toPoint(point), canvasSize);
    stateFor(shape).geometryPreview = ShapeGeometry::arrow(moved.start, moved.end);
  }
  owner_.update();
}

void ShapeEditorLayer::release(const PreviewCanvasInputs& inputs, Size canvasSize, QPointF point) {
  if (!gesture_) return;
  const QPointF delta = point - gesture_->pressPoint;
  gesture_->hasMoved = gesture_->hasMoved || !delta.isNull();
  gesture_->farthest = std::max(gesture_->farthest, std::hypot(delta.x(), delta.y()));
  const Gesture gesture = *gesture_;
  // The gesture ends before any callback runs, so code called from a callback finds none in
  // progress. The work below uses the copy.
  gesture_.reset();
  const ShapeClip* shape = selectedShape(inputs);
  switch (gesture.target) {
    case Target::resizeHandle:
    case Target::arrowEndpoint:
      // A press and release in place is a click on the handle: no edit.
      if (shape != nullptr && gesture.hasMoved) finishHandleDrag(gesture, inputs, *shape, canvasSize, point);
      // Scheduled even when nothing was reported, so a preview does not stay behind.
      scheduleGeometryPreviewReset();
      break;
    case Target::shape:
      if (shape == nullptr) break;
      if (gesture.isMoving) {
        finishShapeGesture(inputs, *shape, canvasSize);
      } else if (gesture.farthest < clickTolerance() && inputs.onSelectShape) {
        const auto select = inputs.onSelectShape;  // the call may replace the inputs
        // Passed as a copy, because `shape` points into the inputs that the call may replace.
        select(ShapeClip(*shape));
      }
      break;
    case Target::background:
      if (gesture.farthest < clickTolerance() && inputs.onDeselectShape) {
        const auto deselect = inputs.onDeselectShape;
        deselect();
      }
      break;
  }
}

void ShapeEditorLayer::finishHandleDrag(const Gesture& gesture, const PreviewCanvasInputs& inputs,
                                        const ShapeClip& shape, Size canvasSize, QPointF point) {
  // Brings the preview to the release point, which may differ from the last move event, so the
  // reported geometry matches where the pointer was let go.
  updateHandlePreview(gesture, shape, canvasSize, point);
  if (!state_ || !state_->geometryPreview || !inputs.onUpdateShapeGeometry) return;
  // Copied out because the callback may lead to `sync`, which can drop the state.
  const ShapeGeometry geometry = *state_->geometryPreview;
  const auto report = inputs.onUpdateShapeGeometry;  // the call may replace the inputs
  report(geometry);
}

void ShapeEditorLayer::finishShapeGesture(const PreviewCanvasInputs& inputs, const ShapeClip& shape, Size canvasSize) {
  const bool ours = state_ && state_->id == shape.id;
  const bool report = ours && inputs.canEditShapes && !state_->translation.isNull() && inputs.onUpdateShapeGeometry;
  if (report) {
    const ShapeGeometry geometry = displayedGeometry(shape, canvasSize);
    // Taken before the call, after which `shape` may no longer be valid.
    const Uuid id = shape.id;
    const auto callback = inputs.onUpdateShapeGeometry;  // the call may replace the inputs
    callback(geometry);
    // Looked up again, as the state may have been dropped or given to another shape during the
    // callback.
    if (state_ && state_->id == id) state_->translation = {};
  } else if (ours) {
    state_->translation = {};
  }
  owner_.update();
}

void ShapeEditorLayer::scheduleGeometryPreviewReset() {
  if (!state_) return;
  const Uuid id = state_->id;
  // With the owner as context, Qt drops the call if the widget is destroyed first. The lambda also
  // holds `this`, so the layer must live as long as the widget.
  QTimer::singleShot(0, &owner_, [this, id] {
    // The selection may have changed before the timer fires; the id check keeps the preview of
    // another shape.
    if (state_ && state_->id == id && state_->geometryPreview) {
      state_->geometryPreview.reset();
      owner_.update();
    }
  });
}

}  // namespace vorna
