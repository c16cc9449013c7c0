#pragma once

// The timeline area of the timeline view: a scroll area whose viewport paints the frame ruler
// (scrolling sideways, staying on top) and the lanes (scrolling both ways), with the zoom
// controls and the label column over its left L points. One scale serves everything drawn
// and every pointer mapping (TimelineScale.hpp).
//
// Pointer rules: the press point decides once per press. On the ruler a press scrubs at once
// and every move and the release scrub again. On the lanes a press on a displayed chunk
// belongs to the chunk (a click under 5 points, a drag from 5); a press on a block or a shape
// bar selects it; any other press is a track drag that seeks, or completes a half-set range
// on release, except where the pointer lies on a chunk of the media band
// (TimelineTrackPointer.hpp). A right press on a chunk lane offers grouping. The wheel
// scrolls sideways while zoomed in (TimelineWheelScroll.hpp). Main thread only.

#include <QAbstractScrollArea>
#include <QPointF>
#include <optional>
#include <utility>

#include "ui/timeline/TimelineAreaPainter.hpp"
#include "ui/timeline/TimelineLabelColumn.hpp"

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
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class PressMode { none, ruler, track, chunk, consumed };

  QPointF lanePointOf(QPointF viewportPoint) const;
  double timeAtViewportX(double x) const;
  bool pointLiesOnChunk(QPointF viewportPoint) const;
  void placeChildren();
  void updateScrollRanges();
  void handleHover(QPointF point);
  bool wheelScroll(class QWheelEvent& event);
  void showGroupMenu(QPoint globalPosition);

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
  bool chunkDragging_ = false;
  std::optional<double> paintedDropMarkerX_;  // viewport x of the indicator last asked for
};

}  // namespace vorna
