#pragma once

// The timeline area of the timeline view: a scroll area whose viewport paints the frame ruler
// (scrolling sideways, staying on top) and the lanes (scrolling both ways), with the zoom
// controls and the label column over its left L points. One scale serves everything drawn
// and every pointer mapping (TimelineScale.hpp).
//
// Pointer rules: the press point decides once per press. On the ruler a press scrubs at once
// and every move and the release scrub again. On the lanes a press on a displayed chunk
// belongs to the chunk (a click under 5 points, a drag from 5; TimelineDragGesture.hpp); a
// press on a block selects it under 4 points and moves it from 4 (once, at release); a press
// on a collapsed range selects its first block; a press on a shape bar selects it under 5
// points and moves it from 5, and one on the selected shape's trim handle trims at once, the
// Shapes lane showing where the drop would land while the drag runs; any other press is a
// track drag that seeks, or completes a half-set range on release, except where the pointer
// lies on a chunk of the media band (TimelineTrackPointer.hpp). A right press on a chunk or
// audio clip opens its menu. The viewport keeps the mouse grab for the whole press, so a release outside it ends
// a drag as usual; a lost grab, a window deactivation or the view being hidden cancel it.
// The wheel scrolls sideways while zoomed in (TimelineWheelScroll.hpp) and is then consumed. Main thread only.

#include <QAbstractScrollArea>
#include <QPointF>
#include <optional>
#include <utility>

#include "ui/style/DropShadowCache.hpp"
#include "ui/timeline/AudioWaveformCache.hpp"
#include "ui/timeline/TimelineAreaPainter.hpp"
#include "ui/timeline/TimelineDragGesture.hpp"
#include "ui/timeline/TimelineLabelColumn.hpp"

class QHelpEvent;
class QSlider;
class QToolButton;

namespace vorna {

class TimelinePlaceholderView;

class TimelineArea final : public QAbstractScrollArea {
 public:
  explicit TimelineArea(TimelinePlaceholderView& view, QWidget* parent = nullptr);

  // The scale and lanes for the current size, zoom and inputs.
  TimelineAreaScale scale() const;
  const TimelineLaneLayout& laneLayout() const { return layout_; }
  double lanesHeight() const;  // the visible height below the ruler
  const std::optional<ShapeTimelineDragPreview>& shapeDragPreview() const { return shapeDrag_; }

  // Recomputes the layout, the scroll ranges and the child widgets, and repaints.
  void refresh();
  // Repaints only what a new playhead time changes (playhead strips and capsule).
  void refreshPlayhead(double previousPlayheadTime);
  // Repaints what a chunk drag changes: the media rows and the drop indicator's old and new
  // strips.
  void refreshChunkDrag();
  // Repaints what a move of the hover changes: the old and new hover lines, the edit-range
  // band between its old and new ends, and the ruler's capsule.
  void refreshHover(std::optional<double> previousHover, std::optional<std::pair<double, double>> previousRange);
  QRegion hoverChangeRegion(std::optional<double> previousHover,
                            std::optional<std::pair<double, double>> previousRange) const;
  // Keeps the playhead a quarter of the width from the edges while playing and zoomed in.
  void scrollPlayheadIntoView();

  // Viewport x of a time; viewport point of a lane-content point.
  double viewportXForTime(double time) const;
  QPointF viewportPointOf(QPointF lanePoint) const;

  QSlider& zoomSlider() const { return *zoomSlider_; }
  TimelineLabelColumn& labelColumn() const { return *labels_; }

  // The frame painted now; valid until the inputs or the view state change.
  TimelineAreaFrame frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class PressMode { none, ruler, track, chunk, block, shape, consumed };

  QPointF lanePointOf(QPointF viewportPoint) const;
  double timeAtViewportX(double x) const;
  bool pointLiesOnChunk(QPointF viewportPoint) const;
  void placeChildren();
  void updateScrollRanges();
  void handleHover(QPointF point);
  bool wheelScroll(class QWheelEvent& event);
  void showChunkMenu(QPoint globalPosition);
  void pressShape(const LaneHit& hit, QPointF point);
  void releaseBlock(QPointF point);
  void releaseShape(QPointF point);
  bool showToolTip(QHelpEvent& event);
  // Ends the press in progress without a result: a chunk drag is cleared, nothing moves.
  void cancelPress();

  TimelinePlaceholderView& view_;
  QWidget* zoomControls_ = nullptr;
  QToolButton* zoomOutButton_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  QToolButton* zoomInButton_ = nullptr;
  QToolButton* allGroupsButton_ = nullptr;
  TimelineLabelColumn* labels_ = nullptr;
  TimelineLaneLayout layout_;

  PressMode pressMode_ = PressMode::none;
  QPointF pressPoint_;  // viewport coordinates
  std::optional<RecordingSegment> pressedChunk_;
  std::optional<TimelineActionBlock> pressedBlock_;
  std::optional<ShapeClip> pressedShape_;
  ShapeTimelineDragPreview::Operation shapeOperation_ = ShapeTimelineDragPreview::Operation::move;
  // The Shapes lane's drag in progress; cleared one turn of the event loop after the drop.
  std::optional<ShapeTimelineDragPreview> shapeDrag_;
  TimelineDragGesture gesture_;
  // Caches of what painting makes again and again; painting from a const frame fills them.
  mutable DropShadowCache shadows_;
  mutable AudioWaveformCache waveforms_;
  std::optional<double> paintedDropMarkerX_;  // viewport x of the indicator last asked for
};

}  // namespace vorna
