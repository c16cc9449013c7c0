#include "ui/timeline/TimelineArea.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineLaneOverlays.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/timeline/TimelineTrackPointer.hpp"
#include "ui/timeline/TimelineWheelScroll.hpp"

namespace vorna {

namespace {

constexpr double kChunkDragDistance = 5;
constexpr int kSliderSteps = 1000;

QToolButton* zoomButton(QWidget* parent, const char* name, const char* symbol, const char* help) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(24, 22);
  setButtonSymbol(*button, QString::fromLatin1(symbol), Qt::white, 14);
  button->setToolTip(QString::fromLatin1(help));
  return button;
}

}  // namespace

TimelineArea::TimelineArea(TimelinePlaceholderView& view, QWidget* parent) : QAbstractScrollArea(parent), view_(view) {
  setObjectName(QStringLiteral("timelineArea"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->installEventFilter(this);

  zoomControls_ = new QWidget(viewport());
  zoomControls_->setObjectName(QStringLiteral("zoomControls"));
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

  labels_ = new TimelineLabelColumn({[this](const TimelineLaneDisclosure& disclosure) {
                                       if (disclosure.expands) {
                                         view_.expandActionGroup(disclosure.group);
                                       } else {
                                         view_.collapseActionGroup(disclosure.group);
                                       }
                                     },
                                     [this] { view_.toggleAudioMute(); }},
                                    viewport());
  labels_->setObjectName(QStringLiteral("laneLabels"));
}

TimelineAreaScale TimelineArea::scale() const {
  return TimelineAreaScale::of(viewport()->width(), view_.timelineZoom(), view_.displayDuration());
}

double TimelineArea::lanesHeight() const { return std::max(0.0, viewport()->height() - kLanesTop); }

TimelineAreaFrame TimelineArea::frame() const {
  TimelineAreaFrame f(LaneContent{view_.inputs(), scale(), layout_, view_.displayedChunks(), view_.laneContent()});
  f.horizontalOffset = horizontalScrollBar()->value();
  f.verticalOffset = verticalScrollBar()->value();
  f.viewportSize = viewport()->size();
  f.hoverTimestamp = view_.hoverTimestamp();
  f.chunkDrag = &view_.chunkDragState();
  f.displayedEditRange = view_.displayedEditRange();
  const auto& drag = view_.chunkDragState();
  if (drag && drag->targetInsertionIndex && view_.actions().segmentDropMarkerTime) {
    f.dropMarkerTime = view_.actions().segmentDropMarkerTime(drag->segmentIDs, *drag->targetInsertionIndex);
  }
  return f;
}

void TimelineArea::refresh() {
  layout_ = layoutTimelineLanes(view_.laneSetInputs(), lanesHeight());
  updateScrollRanges();
  placeChildren();
  viewport()->update();
}

void TimelineArea::updateScrollRanges() {
  const TimelineAreaScale s = scale();
  const int maxX = static_cast<int>(std::ceil(std::max(0.0, s.contentWidth - s.trackWidth)));
  horizontalScrollBar()->setRange(0, maxX);
  horizontalScrollBar()->setPageStep(static_cast<int>(s.trackWidth));
  horizontalScrollBar()->setSingleStep(12);
  const int maxY = static_cast<int>(std::ceil(std::max(0.0, layout_.contentHeight - lanesHeight())));
  verticalScrollBar()->setRange(0, maxY);
  verticalScrollBar()->setPageStep(static_cast<int>(lanesHeight()));
  verticalScrollBar()->setSingleStep(12);
}

void TimelineArea::placeChildren() {
  const TimelineAreaScale s = scale();
  const int labelWidth = static_cast<int>(std::floor(s.labelWidth));
  zoomControls_->setGeometry(0, 0, labelWidth, static_cast<int>(kRulerHeight));
  zoomControls_->setVisible(labelWidth >= 60);
  const double zoom = view_.timelineZoom();
  zoomOutButton_->setEnabled(canZoomOut(zoom));
  zoomInButton_->setEnabled(canZoomIn(zoom));
  {
    const QSignalBlocker block(zoomSlider_);
    zoomSlider_->setValue(static_cast<int>(std::lround(zoom * kSliderSteps)));
  }
  const bool allExpanded = view_.allActionGroupsAreExpanded();
  setButtonSymbol(*allGroupsButton_, allExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                  VornaPalette::accent(), 14);
  allGroupsButton_->setToolTip(allExpanded ? QStringLiteral("Collapse action groups")
                                           : QStringLiteral("Expand action groups"));

  labels_->setGeometry(0, static_cast<int>(kLanesTop), labelWidth, static_cast<int>(lanesHeight()));
  labels_->setRows(layout_.rows, view_.inputs().isAudioMuted, verticalScrollBar()->value());
}

void TimelineArea::refreshPlayhead(double previousPlayheadTime) {
  const TimelineAreaFrame f = frame();
  const double x = playheadViewportX(f);
  const double scaleX = f.content.scale.xForTime(previousPlayheadTime) - f.horizontalOffset;
  QRegion region;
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

void TimelineArea::refreshChunkDrag() {
  const TimelineAreaFrame f = frame();
  QRegion region;
  double mediaBottom = 0;
  for (const TimelineLaneRow& row : layout_.rows) {
    if (row.isMediaRow()) mediaBottom = row.top + row.height;
  }
  const QPointF bottom = viewportPointOf({0, mediaBottom});
  region += QRect(0, static_cast<int>(kLanesTop), viewport()->width(),
                  static_cast<int>(std::ceil(bottom.y() - kLanesTop)) + 1);
  std::optional<double> markerX;
  if (f.dropMarkerTime) markerX = viewportXForTime(*f.dropMarkerTime);
  for (const auto& x : {paintedDropMarkerX_, markerX}) {
    if (x) region += QRect(static_cast<int>(std::floor(*x)) - 12, 0, 24, viewport()->height());
  }
  paintedDropMarkerX_ = markerX;
  viewport()->update(region);
}

void TimelineArea::scrollPlayheadIntoView() {
  if (!(view_.timelineZoom() > 0) || !view_.inputs().isPlaying) return;
  const TimelineAreaScale s = scale();
  const double D = s.displayDuration;
  const double playheadX = s.trackStart() + s.contentWidth * std::min(1.0, D > 0 ? view_.playheadTime() / D : 0.0);
  const auto target = playheadScrollTarget(playheadX, horizontalScrollBar()->value(), viewport()->width(),
                                           horizontalScrollBar()->maximum());
  if (target) horizontalScrollBar()->setValue(static_cast<int>(std::lround(*target)));
}

double TimelineArea::viewportXForTime(double time) const {
  return scale().xForTime(time) - horizontalScrollBar()->value();
}

QPointF TimelineArea::viewportPointOf(QPointF lanePoint) const {
  return {lanePoint.x() - horizontalScrollBar()->value(), lanePoint.y() + kLanesTop - verticalScrollBar()->value()};
}

QPointF TimelineArea::lanePointOf(QPointF viewportPoint) const {
  return {viewportPoint.x() + horizontalScrollBar()->value(),
          viewportPoint.y() - kLanesTop + verticalScrollBar()->value()};
}

double TimelineArea::timeAtViewportX(double x) const {
  const TimelineAreaScale s = scale();
  return s.timeForOffset(x + horizontalScrollBar()->value() - s.trackStart());
}

void TimelineArea::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const TimelineAreaFrame f = frame();
  // Rectangle by rectangle: a playback tick or a drag asks for thin strips far apart, whose
  // bounding rectangle would be the whole area.
  for (const QRect& rect : event->region()) {
    painter.save();
    painter.setClipRect(rect);
    paintTimelineArea(painter, f, rect);
    painter.restore();
  }
}

void TimelineArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  refresh();
}

void TimelineArea::scrollContentsBy(int, int) {
  placeChildren();
  viewport()->update();
}

void TimelineArea::mousePressEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  const TimelineAreaScale s = scale();
  pressPoint_ = point;
  pressedChunk_.reset();
  chunkDragging_ = false;
  pressMode_ = PressMode::none;
  if (point.x() < s.labelWidth) return;

  if (point.y() < kRulerHeight) {
    if (event->button() != Qt::LeftButton) return;
    pressMode_ = PressMode::ruler;
    if (view_.actions().scrub && s.contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
    return;
  }
  if (point.y() < kLanesTop) return;

  const LaneHit hit = hitTestLanes(
      LaneContent{view_.inputs(), s, layout_, view_.displayedChunks(), view_.laneContent()}, lanePointOf(point));
  if (event->button() == Qt::RightButton) {
    if (hit.row != nullptr && hit.row->isMediaRow()) showGroupMenu(event->globalPosition().toPoint());
    pressMode_ = PressMode::consumed;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  switch (hit.kind) {
    case LaneHit::Kind::chunk:
      pressMode_ = PressMode::chunk;
      pressedChunk_ = hit.segment;
      return;
    case LaneHit::Kind::placeholderChunk:
      // Shown for the length of a take without segments; it is no chunk to select or move.
      pressMode_ = PressMode::consumed;
      return;
    case LaneHit::Kind::block:
    case LaneHit::Kind::groupRange:
      pressMode_ = PressMode::consumed;
      if (view_.actions().selectActionBlock) view_.actions().selectActionBlock(*hit.block);
      return;
    case LaneHit::Kind::shape:
      pressMode_ = PressMode::consumed;
      if (view_.actions().selectShape) view_.actions().selectShape(*hit.shape);
      return;
    case LaneHit::Kind::empty:
      break;
  }
  if (view_.chunkDragState()) return;
  pressMode_ = PressMode::track;
  if (pointLiesOnChunk(point)) return;
  view_.trackDragChanged(timeAtViewportX(point.x()));
}

bool TimelineArea::pointLiesOnChunk(QPointF viewportPoint) const {
  return liesOnChunk(LaneContent{view_.inputs(), scale(), layout_, view_.displayedChunks(), view_.laneContent()},
                     lanePointOf(viewportPoint));
}

void TimelineArea::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  handleHover(point);
  switch (pressMode_) {
    case PressMode::ruler:
      if (view_.actions().scrub && scale().contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
      return;
    case PressMode::track:
      if (!pointLiesOnChunk(point)) view_.trackDragChanged(timeAtViewportX(point.x()));
      return;
    case PressMode::chunk: {
      const QPointF travel = point - pressPoint_;
      if (!chunkDragging_ && std::hypot(travel.x(), travel.y()) < kChunkDragDistance) return;
      chunkDragging_ = true;
      const TimelineAreaScale s = scale();
      const double x = point.x() + horizontalScrollBar()->value() - s.trackStart();
      view_.updateChunkDrag(*pressedChunk_, x, s.contentWidth, travel.x());
      return;
    }
    case PressMode::none:
    case PressMode::consumed:
      return;
  }
}

void TimelineArea::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  const PressMode mode = pressMode_;
  pressMode_ = PressMode::none;
  switch (mode) {
    case PressMode::ruler:
      if (view_.actions().scrub && scale().contentWidth > 0) view_.actions().scrub(timeAtViewportX(point.x()));
      return;
    case PressMode::track:
      if (!pointLiesOnChunk(point)) view_.trackDragEnded(timeAtViewportX(point.x()));
      return;
    case PressMode::chunk:
      if (chunkDragging_) {
        chunkDragging_ = false;
        view_.endChunkDrag();
      } else if (pressedChunk_) {
        view_.selectChunk(*pressedChunk_, event->modifiers().testFlag(Qt::ControlModifier));
      }
      pressedChunk_.reset();
      return;
    case PressMode::none:
    case PressMode::consumed:
      return;
  }
}

void TimelineArea::handleHover(QPointF point) {
  const TimelineAreaScale s = scale();
  if (point.x() < s.labelWidth) return;
  if (point.y() < kRulerHeight) {
    // Over the ruler: the time under the pointer, from the ruler's own start.
    view_.setHoverTimestamp(timeAtViewportX(point.x()));
  } else if (point.y() >= kLanesTop) {
    view_.setHoverTimestamp(s.trackWidth > 0 ? timeAtViewportX(point.x()) : 0.0);
  }
}

bool TimelineArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Wheel) {
    return wheelScroll(*static_cast<QWheelEvent*>(event));
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool TimelineArea::wheelScroll(QWheelEvent& event) {
  // Only while zoomed in, and only over the track columns.
  if (!(view_.timelineZoom() > 0) || event.position().x() < scale().trackStart()) return false;
  QScrollBar* bar = horizontalScrollBar();
  const auto offset =
      wheelScrollOffset(timelineWheelDelta(event.pixelDelta(), event.angleDelta()), bar->value(), bar->maximum());
  if (!offset) return false;
  bar->setValue(static_cast<int>(std::lround(*offset)));
  event.accept();
  return true;
}

void TimelineArea::refreshHover(std::optional<double> previousHover,
                                std::optional<std::pair<double, double>> previousRange) {
  const TimelineAreaFrame f = frame();
  const double offset = horizontalScrollBar()->value();
  auto lineX = [&](std::optional<double> time) -> std::optional<double> {
    if (!time) return std::nullopt;
    return viewportXForTime(*time);
  };
  auto bandX = [&](std::optional<std::pair<double, double>> range) -> std::optional<std::pair<double, double>> {
    if (!range) return std::nullopt;
    const auto [x0, x1] = editRangeBandX(f.content.scale, range->first, range->second);
    return std::pair{x0 - offset, x1 - offset};
  };
  QRegion region = overlayChangeRegion(lineX(previousHover), lineX(view_.hoverTimestamp()), bandX(previousRange),
                                       bandX(view_.displayedEditRange()), kLanesTop, viewport()->height());
  // The ruler's frame capsule follows the hover, or the playhead without one.
  const QFontMetricsF metrics(monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::bold));
  for (const auto& time : {previousHover, view_.hoverTimestamp()}) {
    region += frameCapsuleRect(f, time.value_or(view_.playheadTime()), metrics).toAlignedRect().adjusted(-2, -2, 2, 2);
  }
  viewport()->update(region);
}

void TimelineArea::showGroupMenu(QPoint globalPosition) {
  const TimelineViewInputs& in = view_.inputs();
  if (!in.showsGroupAction && !in.showsUngroupAction) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("chunkMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (in.showsGroupAction) {
    menu->addAction(QStringLiteral("Group Chunks"), this, [this] {
      if (view_.actions().groupSelectedSegments) view_.actions().groupSelectedSegments();
    });
  }
  if (in.showsUngroupAction) {
    menu->addAction(QStringLiteral("Ungroup Chunk"), this, [this] {
      if (view_.actions().ungroupSelectedSegments) view_.actions().ungroupSelectedSegments();
    });
  }
  menu->popup(globalPosition);
}

}  // namespace vorna
