/*
 * Shows the timeline in a scroll area and turns mouse, wheel, slider and screen reader input into
 * calls on the view it refers to, which holds the zoom, hover and chunk drag state. Refreshing
 * computes the lane layout first, and scroll ranges, child widgets, painting and hit testing then
 * all read that layout. A mouse press picks a mode from what lies under the pointer; moves and the
 * release act on that mode until the release or a cancel clears it. Playhead, hover and chunk drag
 * changes repaint parts of the viewport, while scrolling, resizing and focus changes repaint all
 * of it.
 */
#include "ui/timeline/TimelineArea.hpp"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "ui/style/AccessibleParts.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/TimelineAccessibleParts.hpp"
#include "ui/timeline/TimelineLaneOverlays.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/timeline/TimelineTrackPointer.hpp"
#include "ui/timeline/TimelineWheelScroll.hpp"

namespace vorna {

namespace {

// Distances in viewport pixels the pointer must travel before a press counts as a drag; a shorter
// movement stays a click.
constexpr double kChunkDragDistance = 5;
constexpr double kBlockDragDistance = 4;
constexpr double kShapeDragDistance = 5;
// The slider is integral while the zoom runs from 0 to 1, so slider value 250 stands for zoom
// 0.25.
constexpr int kSliderSteps = 1000;

// The button takes no keyboard focus, so a click on it leaves the focus where it was. The help
// text also serves as the accessible name, because the button shows a symbol and no text.
QToolButton* zoomButton(QWidget* parent, const char* name, const char* symbol, const char* help) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(24, 22);
  setButtonSymbol(*button, QString::fromLatin1(symbol), Qt::white, 14);
  button->setToolTip(QString::fromLatin1(help));
  button->setAccessibleName(QString::fromLatin1(help));
  return button;
}

}  // namespace

TimelineArea::TimelineArea(TimelinePlaceholderView& view, QWidget* parent) : QAbstractScrollArea(parent), view_(view) {
  setObjectName(QStringLiteral("timelineArea"));
  setAccessibleName(QStringLiteral("Timeline"));
  // Each chunk, clip, block and shape bar is a part of the canvas a screen reader walks.
  setAccessibleParts(
      *this, QAccessible::Canvas,
      [this] {
        std::vector<AccessiblePart> parts = timelineAccessibleParts(frame());
        // The frame gives rectangles relative to the viewport; adding the viewport's position
        // inside the area makes them relative to the area.
        const QPoint offset = viewport()->geometry().topLeft();
        for (AccessiblePart& part : parts) part.rect.translate(offset);
        return parts;
      },
      viewport());
  // Their actions do what a click does: select the part; and what a click on the lane at
  // the part's start does: seek there.
  setAccessiblePartActions(*this, [this](const QString& key, const QString& action) {
    // The key is looked up in a frame built now, because the timeline may have changed since the
    // parts were read out; a part that is gone makes the action do nothing.
    const std::optional<TimelinePartTarget> target = timelinePartTarget(frame(), key);
    if (!target) return;
    const TimelineViewActions& actions = view_.actions();
    if (action == kMovePlayheadHereAction) {
      if (view_.inputs().isEditable && actions.seek) actions.seek(target->start);
    } else if (action == QAccessibleActionInterface::pressAction()) {
      if (target->segment) {
        // The false stands where a mouse click passes whether Ctrl is held, so this acts as a
        // plain click.
        view_.selectChunk(*target->segment, false);
      } else if (target->block && actions.selectActionBlock) {
        actions.selectActionBlock(*target->block);
      } else if (target->shape && actions.selectShape) {
        actions.selectShape(*target->shape);
      }
    }
  });
  setFrameShape(QFrame::NoFrame);
  // Being always shown, this bar does not change the viewport's height, and with it the lane
  // layout, when zooming makes the content wider than the track.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Without tracking, Qt sends moves only while a button is down, and the hover time would not
  // follow a free pointer.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background before a paint, so the painting must cover the whole of
  // each rectangle it is asked for.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Qt runs the filter installed last first, so eventFilter sees the viewport's events before the
  // scroll area's own handling does.
  viewport()->installEventFilter(this);

  zoomControls_ = new QWidget(viewport());
  zoomControls_->setObjectName(QStringLiteral("zoomControls"));
  // These controls lie on top of the painted viewport; the filled background keeps what is painted
  // beneath from showing through.
  zoomControls_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(zoomControls_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  zoomOutButton_ = zoomButton(zoomControls_, "zoomOut", "minus.magnifyingglass", "Zoom out timeline");
  zoomSlider_ = new QSlider(Qt::Horizontal, zoomControls_);
  zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
  zoomSlider_->setRange(0, kSliderSteps);
  zoomSlider_->setMinimumWidth(36);
  zoomSlider_->setFocusPolicy(Qt::NoFocus);
  zoomSlider_->setToolTip(QStringLiteral("Timeline zoom"));
  zoomSlider_->setAccessibleName(QStringLiteral("Timeline zoom"));
  zoomInButton_ = zoomButton(zoomControls_, "zoomIn", "plus.magnifyingglass", "Zoom in timeline");
  allGroupsButton_ = zoomButton(zoomControls_, "allGroups", "chevron.down", "Expand action groups");
  row->addWidget(zoomOutButton_);
  row->addWidget(zoomSlider_, 1);
  row->addWidget(zoomInButton_);
  row->addSpacing(4);
  row->addWidget(allGroupsButton_);

  connect(zoomOutButton_, &QToolButton::clicked, this, [this] { view_.zoomOut(); });
  connect(zoomInButton_, &QToolButton::clicked, this, [this] { view_.zoomIn(); });
  connect(allGroupsButton_, &QToolButton::clicked, this, [this] { view_.toggleAllActionGroups(); });
  connect(zoomSlider_, &QSlider::valueChanged, this, [this](int value) {
    // Only a change by the user moves the zoom; the slider follows the zoom otherwise.
    if (std::lround(view_.timelineZoom() * kSliderSteps) != value) {
      view_.setTimelineZoom(static_cast<double>(value) / kSliderSteps);
    }
  });

  // The labels hold no timeline state of their own: a click comes back through these callbacks,
  // and the next setRows call shows the result.
  labels_ = new TimelineLabelColumn({[this](const TimelineLaneDisclosure& disclosure) {
                                       if (disclosure.expands) {
                                         view_.expandActionGroup(disclosure.group);
                                       } else {
                                         view_.collapseActionGroup(disclosure.group);
                                       }
                                     },
                                     [this] { view_.toggleAudioMute(); }, [this] { view_.decreaseAudioVolume(); },
                                     [this] { view_.increaseAudioVolume(); }, [this] { view_.resetAudioVolume(); }},
                                    viewport());
  labels_->setObjectName(QStringLiteral("laneLabels"));
}

// Computed anew on each call from the viewport width, zoom and duration, so no stored copy has to
// be kept in step with them.
TimelineAreaScale TimelineArea::scale() const {
  return TimelineAreaScale::of(viewport()->width(), view_.timelineZoom(), view_.displayDuration());
}

// The part of the viewport below the fixed top strip; a viewport shorter than that strip gives 0,
// not a negative height.
double TimelineArea::lanesHeight() const { return std::max(0.0, viewport()->height() - kLanesTop); }

// Gathers what painting, accessibility and repaint regions need. The frame points into shadows_,
// waveforms_, shapeDrag_ and the view's chunk drag state, so build one for immediate use and do
// not keep it: resetting shapeDrag_, for example, would leave its pointer dangling.
TimelineAreaFrame TimelineArea::frame() const {
  TimelineAreaFrame f(LaneContent{view_.inputs(), scale(), layout_, view_.displayedChunks(), view_.laneContent()});
  f.horizontalOffset = horizontalScrollBar()->value();
  f.verticalOffset = verticalScrollBar()->value();
  f.viewportSize = viewport()->size();
  f.hoverTimestamp = view_.hoverTimestamp();
  f.chunkDrag = &view_.chunkDragState();
  f.displayedEditRange = view_.displayedEditRange();
  f.shadows = &shadows_;
  if (shapeDrag_) f.shapeDrag = &*shapeDrag_;
  f.waveforms = &waveforms_;
  const auto& drag = view_.chunkDragState();
  // A marker needs a drag, a place to insert and a callback that can turn that place into a time;
  // lacking one of them, no marker time is set.
  if (drag && drag->targetInsertionIndex && view_.actions().segmentDropMarkerTime) {
    f.dropMarkerTime = view_.actions().segmentDropMarkerTime(drag->segmentIDs, *drag->targetInsertionIndex);
  }
  return f;
}

// Call this after a change to the lanes, zoom or duration. The order matters: the scroll ranges
// need the new content height, and the children need both the new rows and a scroll value already
// limited to the new range.
void TimelineArea::refresh() {
  layout_ = layoutTimelineLanes(view_.laneSetInputs(), lanesHeight());
  updateScrollRanges();
  placeChildren();
  viewport()->update();
  updateAccessibleParts(*this);
}

void TimelineArea::updateScrollRanges() {
  const TimelineAreaScale s = scale();
  // Rounded up so that the last fraction of a pixel can be reached: content 1000.4 wide in a track
  // of 600 gives a maximum of 401. Content that fits gives 0.
  const int maxX = static_cast<int>(std::ceil(std::max(0.0, s.contentWidth - s.trackWidth)));
  // When the current value exceeds the new maximum, Qt lowers it, which runs scrollContentsBy and
  // so placeChildren from inside this call; layout_ must be up to date by then.
  horizontalScrollBar()->setRange(0, maxX);
  horizontalScrollBar()->setPageStep(static_cast<int>(s.trackWidth));
  horizontalScrollBar()->setSingleStep(12);
  const int maxY = static_cast<int>(std::ceil(std::max(0.0, layout_.contentHeight - lanesHeight())));
  verticalScrollBar()->setRange(0, maxY);
  verticalScrollBar()->setPageStep(static_cast<int>(lanesHeight()));
  verticalScrollBar()->setSingleStep(12);
}

// Runs on each refresh and each scroll, since the label rows are handed the vertical scroll value
// and nothing else moves them.
void TimelineArea::placeChildren() {
  const TimelineAreaScale s = scale();
  // Rounded down so that the child widgets do not cover the first pixel column of the track.
  const int labelWidth = static_cast<int>(std::floor(s.labelWidth));
  zoomControls_->setGeometry(0, 0, labelWidth, static_cast<int>(kRulerHeight));
  // In a label column narrower than 60 pixels the controls are hidden instead of squeezed.
  zoomControls_->setVisible(labelWidth >= 60);
  const double zoom = view_.timelineZoom();
  zoomOutButton_->setEnabled(canZoomOut(zoom));
  zoomInButton_->setEnabled(canZoomIn(zoom));
  {
    // Keeps setValue from emitting valueChanged, so that following the zoom is not taken for a
    // change by the user. A zoom of 0.3337 puts the slider at 334 and itself stays 0.3337.
    const QSignalBlocker block(zoomSlider_);
    zoomSlider_->setValue(static_cast<int>(std::lround(zoom * kSliderSteps)));
  }
  // The symbol and tooltip tell what the next click will do, not the present state.
  const bool allExpanded = view_.allActionGroupsAreExpanded();
  setButtonSymbol(*allGroupsButton_, allExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                  VornaPalette::accent(), 14);
  allGroupsButton_->setToolTip(allExpanded ? QStringLiteral("Collapse action groups")
                                           : QStringLiteral("Expand action groups"));

  labels_->setGeometry(0, static_cast<int>(kLanesTop), labelWidth, static_cast<int>(lanesHeight()));
  const TimelineViewInputs& in = view_.inputs();
  labels_->setRows(layout_.rows, {in.isAudioMuted, in.canAdjustAudioVolume, in.audioVolumePercent},
                   verticalScrollBar()->value());
}

// Repaints narrow strips at the playhead's old and new places, which keeps a playback tick cheap.
// The caller passes the old time because the view already holds the new one.
void TimelineArea::refreshPlayhead(double previousPlayheadTime) {
  const TimelineAreaFrame f = frame();
  const double x = playheadViewportX(f);
  // The old place is worked out with the present scale and scroll value, so it is right only while
  // neither has changed since the last paint; refresh and scrollContentsBy repaint the whole
  // viewport for such changes.
  const double scaleX = f.content.scale.xForTime(previousPlayheadTime) - f.horizontalOffset;
  QRegion region;
  // The strip reaches about 8 pixels to either side of the line: at x 100.6 it covers pixels 92 to
  // 107.
  region += QRect(static_cast<int>(std::floor(x)) - 8, 0, 16, viewport()->height());
  region += QRect(static_cast<int>(std::floor(scaleX)) - 8, 0, 16, viewport()->height());
  // The capsule follows the playhead while nothing is hovered.
  if (!view_.hoverTimestamp()) {
    const QFontMetricsF metrics(monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::bold));
    region += frameCapsuleRect(f, view_.playheadTime(), metrics).toAlignedRect().adjusted(-2, -2, 2, 2);
    region += frameCapsuleRect(f, previousPlayheadTime, metrics).toAlignedRect().adjusted(-2, -2, 2, 2);
  }
  viewport()->update(region);
}

// Repaints the media rows and the drop marker's old and new strips, leaving the rest of the
// viewport as painted.
void TimelineArea::refreshChunkDrag() {
  const TimelineAreaFrame f = frame();
  QRegion region;
  double mediaBottom = 0;
  for (const TimelineLaneRow& row : layout_.rows) {
    // The last media row in the list sets the bottom edge; without one it stays 0.
    if (row.isMediaRow()) mediaBottom = row.top + row.height;
  }
  // Scrolling moves this edge up: media rows ending at 100 with the vertical bar at 30 leave 70
  // pixels to repaint, plus 1 for rounding and 18 for the shadow.
  const QPointF bottom = viewportPointOf({0, mediaBottom});
  region += QRect(0, static_cast<int>(kLanesTop), viewport()->width(),
                  static_cast<int>(std::ceil(bottom.y() - kLanesTop)) + 1 + 18);  // the drag shadow
  std::optional<double> markerX;
  if (f.dropMarkerTime) markerX = viewportXForTime(*f.dropMarkerTime);
  // The marker runs the full height of the viewport, so both the one painted before and the new
  // one need a strip; when either is absent its strip is skipped.
  for (const auto& x : {paintedDropMarkerX_, markerX}) {
    if (x) region += QRect(static_cast<int>(std::floor(*x)) - 12, 0, 24, viewport()->height());
  }
  // Kept for the next call, which needs it to erase this marker.
  paintedDropMarkerX_ = markerX;
  viewport()->update(region);
}

// Follows the playhead during playback. At zoom 0, or while paused, the scroll position is left to
// the user.
void TimelineArea::scrollPlayheadIntoView() {
  if (!(view_.timelineZoom() > 0) || !view_.inputs().isPlaying) return;
  const TimelineAreaScale s = scale();
  const double D = s.displayDuration;
  // The playhead's place in scrolled content, label column included. With the track starting at
  // 100, content 2000 wide, a duration of 10 and a time of 4, it is 900. A time past the end stays
  // at the end, and a duration of 0 gives the track's start.
  const double playheadX = s.trackStart() + s.contentWidth * std::min(1.0, D > 0 ? view_.playheadTime() / D : 0.0);
  const auto target = playheadScrollTarget(playheadX, horizontalScrollBar()->value(), viewport()->width(),
                                           horizontalScrollBar()->maximum());
  // No target means that the scroll position stays as it is.
  if (target) horizontalScrollBar()->setValue(static_cast<int>(std::lround(*target)));
}

double TimelineArea::viewportXForTime(double time) const {
  return scale().xForTime(time) - horizontalScrollBar()->value();
}

// Lane coordinates have y 0 at the top of the first lane and do not change with scrolling; their x
// still counts the label column. With the bars at 50 and 20, lane point (300, 90) appears at x 250
// and y kLanesTop + 70.
QPointF TimelineArea::viewportPointOf(QPointF lanePoint) const {
  return {lanePoint.x() - horizontalScrollBar()->value(), lanePoint.y() + kLanesTop - verticalScrollBar()->value()};
}

// The exact inverse of viewportPointOf; a change to one must be made in the other, or clicks land
// beside what is painted.
QPointF TimelineArea::lanePointOf(QPointF viewportPoint) const {
  return {viewportPoint.x() + horizontalScrollBar()->value(),
          viewportPoint.y() - kLanesTop + verticalScrollBar()->value()};
}

// Adds the scroll value and takes off the track's start before converting: x 250 with the bar at
// 50 and the track starting at 100 is offset 200 in the content.
double TimelineArea::timeAtViewportX(double x) const {
  const TimelineAreaScale s = scale();
  return s.timeForOffset(x + horizontalScrollBar()->value() - s.trackStart());
}

void TimelineArea::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // One frame serves all rectangles of this paint, so the strips agree with each other.
  const TimelineAreaFrame f = frame();
  // Rectangle by rectangle: a playback tick or a drag asks for thin strips far apart, whose
  // bounding rectangle would be the whole area.
  for (const QRect& rect : event->region()) {
    // Undoes the clip and any painter state set for one strip before the next strip, or the focus
    // frame, is drawn.
    painter.save();
    painter.setClipRect(rect);
    paintTimelineArea(painter, f, rect);
    painter.restore();
  }
  if (hasFocus()) {
    // The keyboard's place: an accent frame inside the area's edge.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VornaPalette::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

void TimelineArea::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The focus frame runs around the whole viewport, so drawing or erasing it takes a full repaint.
  viewport()->update();
}

void TimelineArea::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void TimelineArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The width enters the scale and the height enters the lane layout, so both have to be computed
  // again.
  refresh();
}

// Repaints instead of shifting pixels, because the label column stays put when scrolling sideways
// and the ruler when scrolling up or down.
void TimelineArea::scrollContentsBy(int, int) {
  placeChildren();
  viewport()->update();
}

// Decides by position what the press is about: label column, ruler, the gap below it, or the
// lanes. Returning with the mode still none makes the following moves and release do nothing,
// apart from the hover.
void TimelineArea::mousePressEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  const TimelineAreaScale s = scale();
  if (pressMode_ != PressMode::none) {
    // Another button during a press leaves the press alone; a press whose release never came
    // gives way to the new one.
    if ((event->buttons() & ~event->button()) != Qt::NoButton) return;
    cancelPress();
  }
  pressPoint_ = point;
  pressedChunk_.reset();
  gesture_.cancel();
  pressMode_ = PressMode::none;
  if (point.x() < s.labelWidth) return;

  if (point.y() < kRulerHeight) {
    if (event->button() != Qt::LeftButton) return;
    pressMode_ = PressMode::ruler;
    // Scrubs at the press itself, so a click without movement also seeks. Without content width no
    // position could be turned into a time.
    if (view_.actions().scrub && s.contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
    return;
  }
  if (point.y() < kLanesTop) return;

  // Uses the same layout and displayed chunks as the painted frame, so the hit is what the user
  // sees.
  const LaneHit hit = hitTestLanes(
      LaneContent{view_.inputs(), s, layout_, view_.displayedChunks(), view_.laneContent()}, lanePointOf(point));
  if (event->button() == Qt::RightButton) {
    // The mode stays none here, so a right press begins no drag.
    if (hit.kind == LaneHit::Kind::chunk) showChunkMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  switch (hit.kind) {
    case LaneHit::Kind::chunk:
      pressMode_ = PressMode::chunk;
      pressedChunk_ = hit.segment;
      // Nothing is selected yet: until the release it is open whether this is a click or a drag.
      gesture_.press(point, kChunkDragDistance);
      return;
    case LaneHit::Kind::placeholderChunk:
      // Shown for the length of a take without segments; it is no chunk to select or move.
      pressMode_ = PressMode::consumed;
      return;
    case LaneHit::Kind::block:
      pressMode_ = PressMode::block;
      pressedBlock_ = hit.block;
      gesture_.press(point, kBlockDragDistance);
      return;
    case LaneHit::Kind::groupRange:
      // Ranges are not dragged; one without blocks ignores the press.
      pressMode_ = PressMode::consumed;
      // Selects at the press, since with no drag possible there is nothing to wait for.
      if (hit.block && view_.actions().selectActionBlock) view_.actions().selectActionBlock(*hit.block);
      return;
    case LaneHit::Kind::shape:
    case LaneHit::Kind::trimStart:
    case LaneHit::Kind::trimEnd:
      pressShape(hit, point);
      return;
    case LaneHit::Kind::empty:
      break;
  }
  // While the view still holds a chunk drag, a press on empty track starts nothing of its own.
  if (view_.chunkDragState()) return;
  pressMode_ = PressMode::track;
  // The press still counts as a track drag: it does not seek while over a chunk, but starts to
  // once the pointer moves off it.
  if (pointLiesOnChunk(point)) return;
  view_.trackDragChanged(timeAtViewportX(point.x()));
}

bool TimelineArea::pointLiesOnChunk(QPointF viewportPoint) const {
  return liesOnChunk(LaneContent{view_.inputs(), scale(), layout_, view_.displayedChunks(), view_.laneContent()},
                     lanePointOf(viewportPoint));
}

void TimelineArea::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  // Hover follows the pointer during a press too, whatever the mode.
  handleHover(point);
  switch (pressMode_) {
    case PressMode::ruler:
      if (view_.actions().scrub && scale().contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
      return;
    case PressMode::track:
      if (!pointLiesOnChunk(point)) view_.trackDragChanged(timeAtViewportX(point.x()));
      return;
    case PressMode::chunk: {
      if (!gesture_.move(point)) return;
      const TimelineAreaScale s = scale();
      // The pointer's place in the content, counted from the track's start: x 400 with the bar at
      // 50 and the track starting at 100 gives 350. The last argument below is instead the
      // distance moved since the press, in viewport pixels.
      const double x = point.x() + horizontalScrollBar()->value() - s.trackStart();
      view_.updateChunkDrag(*pressedChunk_, x, s.contentWidth, point.x() - gesture_.pressPoint().x());
      return;
    }
    case PressMode::block:
      gesture_.move(point);  // no preview: the release decides
      return;
    case PressMode::shape: {
      // Returns without a preview until the gesture counts as a drag, so a click with a slight
      // tremble does not move the bar.
      if (!gesture_.move(point) || !pressedShape_) return;
      // The distance is in pixels, which mean a length of time only together with the content
      // width, so the preview carries both.
      shapeDrag_ = ShapeTimelineDragPreview{pressedShape_->id, shapeOperation_, point.x() - gesture_.pressPoint().x(),
                                            scale().contentWidth};
      viewport()->update();
      return;
    }
    case PressMode::none:
    case PressMode::consumed:
      return;
  }
}

void TimelineArea::pressShape(const LaneHit& hit, QPointF point) {
  pressMode_ = PressMode::shape;
  pressedShape_ = hit.shape;
  using Operation = ShapeTimelineDragPreview::Operation;
  shapeOperation_ = hit.kind == LaneHit::Kind::trimStart ? Operation::trimStart
                    : hit.kind == LaneHit::Kind::trimEnd ? Operation::trimEnd
                                                         : Operation::move;
  // A trim handle drags at once; a bar from 5 points.
  gesture_.press(point, shapeOperation_ == Operation::move ? kShapeDragDistance : 0);
}

// Settles a press on an action block: a drop moves it, and a click selects it, also one that ended
// a drag back near its start.
void TimelineArea::releaseBlock(QPointF point) {
  // Taken out before any callback runs, so a callback that leads to cancelPress finds no block
  // still pressed.
  const auto block = std::exchange(pressedBlock_, std::nullopt);
  const auto end = gesture_.release(point);
  if (!block) return;
  const TimelineViewActions& actions = view_.actions();
  if (end == TimelineDragGesture::End::drop) {
    const TimelineAreaScale s = scale();
    const double translation = point.x() - gesture_.pressPoint().x();
    // Turns pixels into time: 50 pixels in content 1000 wide showing 20 seconds add 1 second, so a
    // block at 3 asks for 4. The result may be negative, as nothing here limits it. The lower
    // bound of 1 avoids dividing by zero.
    const double start = block->startTime + s.displayDuration * translation / std::max(1.0, s.contentWidth);
    if (actions.moveActionBlock) actions.moveActionBlock(*block, start);
  } else if (end != TimelineDragGesture::End::none && actions.selectActionBlock) {
    actions.selectActionBlock(*block);
  }
}

void TimelineArea::releaseShape(QPointF point) {
  const auto shape = std::exchange(pressedShape_, std::nullopt);
  const auto end = gesture_.release(point);
  if (!shape) return;
  const TimelineViewActions& actions = view_.actions();
  if (end != TimelineDragGesture::End::drop) {
    // The pointer came back or never went far enough, so the preview is dropped and the bar shows
    // at its own place again.
    shapeDrag_.reset();
    viewport()->update();
    if (end != TimelineDragGesture::End::none && actions.selectShape) actions.selectShape(*shape);
    return;
  }
  const ShapeTimelineDragPreview drop{shape->id, shapeOperation_, point.x() - gesture_.pressPoint().x(),
                                      scale().contentWidth};
  const TimelineViewInputs& in = view_.inputs();
  // The time comes from the same preview that stays on screen. It is handed on as the new start
  // for a move or a start trim, and as the new end for an end trim.
  const double time = droppedShapeTime(*shape, drop, {in.timelineLength(), scale().displayDuration, in.playheadTime()});
  shapeDrag_ = drop;
  switch (drop.operation) {
    case ShapeTimelineDragPreview::Operation::move:
      if (actions.moveShape) actions.moveShape(shape->id, time);
      break;
    case ShapeTimelineDragPreview::Operation::trimStart:
      if (actions.trimShapeStart) actions.trimShapeStart(shape->id, time);
      break;
    case ShapeTimelineDragPreview::Operation::trimEnd:
      if (actions.trimShapeEnd) actions.trimShapeEnd(shape->id, time);
      break;
  }
  // The preview stays until the model's answer has been drawn: one turn of the event loop.
  QTimer::singleShot(0, this, [this, drop] {
    // A new drag may have begun in the meantime; comparing with this drop keeps the timer from
    // wiping out that drag's preview. Since the timer is bound to this object, it does not fire
    // once the area is destroyed.
    if (shapeDrag_ == drop) {
      shapeDrag_.reset();
      viewport()->update();
    }
  });
}

void TimelineArea::mouseReleaseEvent(QMouseEvent* event) {
  // The press ends with the button that began it.
  if (event->buttons() != Qt::NoButton && event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  const PressMode mode = pressMode_;
  // Cleared before the mode is acted on, so that a callback which hides the area or takes the
  // mouse does not cancel a press that is already being finished.
  pressMode_ = PressMode::none;
  switch (mode) {
    case PressMode::ruler:
      if (view_.actions().scrub && scale().contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
      return;
    case PressMode::track:
      if (!pointLiesOnChunk(point)) view_.trackDragEnded(timeAtViewportX(point.x()));
      return;
    case PressMode::chunk: {
      const auto segment = std::exchange(pressedChunk_, std::nullopt);
      switch (gesture_.release(point)) {
        case TimelineDragGesture::End::drop:
          // Takes no position: the drop uses what the last updateChunkDrag call left in the view.
          view_.endChunkDrag();
          return;
        case TimelineDragGesture::End::clickAfterDrag:
          // Back within 5 points of the press: the steps so far are undone, then it is a click.
          view_.cancelChunkDrag();
          [[fallthrough]];
        case TimelineDragGesture::End::click:
          // Ctrl is passed on so that the view can tell this from a plain click.
          if (segment) view_.selectChunk(*segment, event->modifiers().testFlag(Qt::ControlModifier));
          return;
        case TimelineDragGesture::End::none:
          return;
      }
      return;
    }
    case PressMode::block:
      releaseBlock(point);
      return;
    case PressMode::shape:
      releaseShape(point);
      return;
    case PressMode::none:
    case PressMode::consumed:
      return;
  }
}

void TimelineArea::handleHover(QPointF point) {
  const TimelineAreaScale s = scale();
  // Over the label column, and in the gap between ruler and lanes, the last hover time stays as it
  // was.
  if (point.x() < s.labelWidth) return;
  if (point.y() < kRulerHeight) {
    // Over the ruler: the time under the pointer, from the ruler's own start.
    view_.setHoverTimestamp(timeAtViewportX(point.x()));
  } else if (point.y() >= kLanesTop) {
    view_.setHoverTimestamp(s.trackWidth > 0 ? timeAtViewportX(point.x()) : 0.0);
  }
}

// Ends a press without its release: nothing is selected or dropped, and a chunk or shape preview
// is taken back. A block has no preview, so forgetting it is enough, and time already scrubbed to
// is not restored.
void TimelineArea::cancelPress() {
  const PressMode mode = std::exchange(pressMode_, PressMode::none);
  pressedChunk_.reset();
  pressedBlock_.reset();
  pressedShape_.reset();
  const bool dragged = gesture_.cancel();
  // The view has received drag steps only if the gesture became a drag; a press that had not has
  // nothing to undo there.
  if (mode == PressMode::chunk && dragged) view_.cancelChunkDrag();
  if (mode == PressMode::shape && shapeDrag_) {
    shapeDrag_.reset();
    viewport()->update();
  }
}

// Looks up what lies under the pointer in the current layout, so the text fits the present scroll
// position. Action blocks and shapes have a tooltip, and a shape's trim handles show the shape's
// own.
bool TimelineArea::showToolTip(QHelpEvent& event) {
  const QPointF point = event.pos();
  const TimelineAreaScale s = scale();
  QString text;
  if (point.x() >= s.labelWidth && point.y() >= kLanesTop) {
    const LaneHit hit = hitTestLanes(
        LaneContent{view_.inputs(), s, layout_, view_.displayedChunks(), view_.laneContent()}, lanePointOf(point));
    if (hit.kind == LaneHit::Kind::block && hit.block) {
      text = QString::fromStdString(laneTitle(hit.block->lane) + " " + shortValueLabel(hit.block->value));
    } else if ((hit.kind == LaneHit::Kind::shape || hit.kind == LaneHit::Kind::trimStart ||
                hit.kind == LaneHit::Kind::trimEnd) &&
               hit.shape) {
      text = QString::fromStdString(shapeTooltip(*hit.shape, view_.inputs().timelineLength()));
    }
  }
  if (text.isEmpty()) {
    QToolTip::hideText();
    event.ignore();
  } else {
    QToolTip::showText(event.globalPos(), text, viewport());
  }
  // True even without a text, so the event goes no further once it has been dealt with here.
  return true;
}

bool TimelineArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Wheel) {
    return wheelScroll(*static_cast<QWheelEvent*>(event));
  }
  if (watched == viewport() && event->type() == QEvent::ToolTip) {
    return showToolTip(*static_cast<QHelpEvent*>(event));
  }
  if (watched == viewport()) {
    switch (event->type()) {
      // In these cases the release may never arrive, and a press left open would go on dragging at
      // the next move. The event itself is passed on afterwards.
      case QEvent::WindowDeactivate:
      case QEvent::Hide:
      case QEvent::UngrabMouse:
        cancelPress();
        break;
      default:
        break;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// Returning false leaves the event to the scroll area's usual handling, so the wheel can still
// scroll the lanes vertically.
bool TimelineArea::wheelScroll(QWheelEvent& event) {
  // Only while zoomed in, and only over the track columns.
  if (!(view_.timelineZoom() > 0) || event.position().x() < scale().trackStart()) return false;
  QScrollBar* bar = horizontalScrollBar();
  const auto offset =
      wheelScrollOffset(timelineWheelDelta(event.pixelDelta(), event.angleDelta()), bar->value(), bar->maximum());
  // No offset means that this wheel step is not one to scroll sideways with.
  if (!offset) return false;
  bar->setValue(static_cast<int>(std::lround(*offset)));
  event.accept();
  return true;
}

// The caller passes the values from before the change, because the view already returns the new
// ones.
void TimelineArea::refreshHover(std::optional<double> previousHover,
                                std::optional<std::pair<double, double>> previousRange) {
  viewport()->update(hoverChangeRegion(previousHover, previousRange));
}

QRegion TimelineArea::hoverChangeRegion(std::optional<double> previousHover,
                                        std::optional<std::pair<double, double>> previousRange) const {
  const TimelineAreaFrame f = frame();
  const double offset = horizontalScrollBar()->value();
  // A missing time stays missing, so a hover that has just begun or ended contributes one line
  // instead of two.
  auto lineX = [&](std::optional<double> time) -> std::optional<double> {
    if (!time) return std::nullopt;
    return viewportXForTime(*time);
  };
  auto bandX = [&](std::optional<std::pair<double, double>> range) -> std::optional<std::pair<double, double>> {
    if (!range) return std::nullopt;
    // The band's edges come in content coordinates; taking off the scroll value puts them in the
    // viewport, as lineX does for its time.
    const auto [x0, x1] = editRangeBandX(f.content.scale, range->first, range->second);
    return std::pair{x0 - offset, x1 - offset};
  };
  QRegion region = overlayChangeRegion(lineX(previousHover), lineX(view_.hoverTimestamp()), bandX(previousRange),
                                       bandX(view_.displayedEditRange()), kLanesTop, viewport()->height());
  // The ruler's frame capsule follows the hover, or the playhead without one.
  const QFontMetricsF metrics(monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::bold));
  // When the pointer leaves after hovering at 3, the capsule jumps from 3 to the playhead, so both
  // places are repainted; the fallback to the playhead time covers the side without a hover.
  for (const auto& time : {previousHover, view_.hoverTimestamp()}) {
    region += frameCapsuleRect(f, time.value_or(view_.playheadTime()), metrics).toAlignedRect().adjusted(-2, -2, 2, 2);
  }
  return region;
}

void TimelineArea::showChunkMenu(QPoint globalPosition) {
  // One item at most: ungrouping wins when both are offered.
  const TimelineViewInputs& in = view_.inputs();
  if (!in.showsGroupAction && !in.showsUngroupAction) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("chunkMenu"));
  // A new menu is made for each request; without this they would pile up as children of the area.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (in.showsUngroupAction) {
    menu->addAction(QStringLiteral("Ungroup Chunk"), this, [this] {
      // Checked when the item is chosen, not when the menu opens, since the actions may have
      // changed while it was open.
      if (view_.actions().ungroupSelectedSegments) view_.actions().ungroupSelectedSegments();
    });
  } else {
    menu->addAction(QStringLiteral("Group Chunks"), this, [this] {
      if (view_.actions().groupSelectedSegments) view_.actions().groupSelectedSegments();
    });
  }
  // Returns at once with the menu still open, so the mouse press that led here ends normally and
  // the choice arrives later through the lambdas.
  menu->popup(globalPosition);
}

}  // namespace vorna
