// links: vorna_ui_timeline
// Cost of painting the timeline area at 1600 x 420: a 2-hour timeline of 500 segments, 10,000
// actions with every action group expanded, 200 shapes and 100 highlights, at zoom 0 and at
// zoom 1 (80 track widths of content). A full repaint, and the repaint of one playback tick
// (the playhead strips and the capsule); plus the hit test of a press among the 500 chunks
// and one chunk-drag move (the chunks to drag, the drop index, the repaint of the moved chunk
// rows and the indicator), with the workspace's own drop rules. With the audio lane: 500 clips,
// each over a file of 60,000 waveform samples, painted full and for one playback tick at both
// zooms, and the bucket reduction of one clip alone (what the cache spares later paints); and
// one hover move over the lanes with only an In point set (the band, the hover line and the
// capsule follow the pointer). And the drags of the lower lanes: one move of a shape drag
// (snapping, the preview and the pill, the viewport repainted) and one block-drag release
// (the release, the timeline's blocks handed back changed, the lanes rebuilt and repainted).
// Goal: a tick under 2 ms and a full repaint under 16 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <memory>

#include "timeline/ActionBlocks.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "ui/timeline/AudioWaveformBars.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/ChunkDrops.hpp"
#include "workspace/SegmentSelectionQueries.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "timeline_paint_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TimelineProject largeTimeline() {
  TimelineProject timeline;
  for (int i = 0; i < 500; ++i) {
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * 14.4, (i + 1) * 14.4, 0});
  }
  timeline.duration = 7200;
  return timeline;
}

TimelineViewInputs largeProject(const TimelineProject& base = largeTimeline()) {
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  const double duration = 7200;
  in.timelineDuration = duration;
  in.elapsedTime = duration;
  in.playbackTime = 3600;
  TimelineProject timeline = base;
  for (int i = 0; i < 10000; ++i) {
    const double t = i * 0.72;
    TimelineActionType type = i % 3 == 0   ? TimelineActionType::zoom(SourceID::source1, ZoomLevel(i % 5))
                              : i % 3 == 1 ? TimelineActionType::visibility(SourceID::source2, i % 2 == 0)
                                           : TimelineActionType::framing(SourceID::source1, SourceFraming{});
    timeline.actions.push_back({Uuid::random(), t, type});
  }
  in.segments = timeline.segments;
  in.actionBlocks = actionBlocks(timeline, CompositionState{});
  for (int i = 0; i < 200; ++i) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.startTime = i * 36;
    shape.endTime = i * 36 + 50;
    shape.creationOrder = i;
    in.shapes.push_back(shape);
  }
  for (int i = 0; i < 100; ++i) in.highlights.push_back({Uuid::random(), i * 72.0});
  in.actionCount = timeline.actions.size();
  in.laneSet.showsPopupLane = true;
  in.laneSet.visibleGroups = visibleActionGroups(timeline.actions);
  in.laneSet.shapeRows = 2;
  return in;
}

// 60,000 peaks of a varying level.
std::vector<float> waveform(int seed) {
  std::vector<float> samples(60'000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(i + seed) * 0.013));
  }
  return samples;
}

// One audio clip per segment, each with its own file of 60,000 samples, made once for every
// fixture.
void addAudio(TimelineViewInputs& in) {
  static const std::vector<Uuid> assetIDs = [] {
    std::vector<Uuid> ids(500);
    for (Uuid& id : ids) id = Uuid::random();
    return ids;
  }();
  static const std::shared_ptr<const TimelineWaveformSamples> samples = [] {
    auto all = std::make_shared<TimelineWaveformSamples>();
    for (std::size_t i = 0; i < assetIDs.size(); ++i) (*all)[assetIDs[i]] = waveform(static_cast<int>(i));
    return all;
  }();
  in.laneSet.hasAudio = true;
  for (std::size_t i = 0; i < in.segments.size() && i < assetIDs.size(); ++i) {
    in.audioClips.push_back({in.segments[i], assetIDs[i], 14.4});
  }
  in.waveformSamples = samples;
}

struct Fixture {
  QApplication& app = application();  // before any widget
  TimelineProject timeline = largeTimeline();
  TimelinePlaceholderView view;
  QImage target{1600, 420, QImage::Format_ARGB32_Premultiplied};
  explicit Fixture(double zoom, bool withAudio = false) {
    TimelineViewInputs inputs = largeProject(timeline);
    if (withAudio) addAudio(inputs);
    view.setInputs(inputs);
    view.toggleAllActionGroups();
    // Shown off screen, sized so that the area's viewport is 1600 x 420.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1700, 700);
    view.show();
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      const QSize viewport = view.area().viewport()->size();
      view.resize(view.size() + QSize(1600 - viewport.width(), 420 - viewport.height()));
    }
    QApplication::processEvents();
    view.setTimelineZoom(zoom);
    view.area().refresh();
    view.area().horizontalScrollBar()->setValue(view.area().horizontalScrollBar()->maximum() / 2);
  }
  // The viewport's paint as its paintEvent runs it, into a persistent image (as the window's
  // backing store is); QWidget::render would add a fresh buffer per call.
  void paint(const QRegion& region) {
    QPainter painter(&target);
    const TimelineAreaFrame frame = view.area().frame();
    for (const QRect& rect : region) {
      painter.save();
      painter.setClipRect(rect);
      paintTimelineArea(painter, frame, rect);
      painter.restore();
    }
  }
};

bool sized(const Fixture& f, benchmark::State& state) {
  if (f.view.area().viewport()->size() == QSize(1600, 420)) return true;
  state.SkipWithError("the timeline area could not be sized to 1600 x 420");
  return false;
}

void fullRepaint(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  if (!sized(f, state)) return;
  const QRegion all(0, 0, 1600, 420);
  for (auto _ : state) f.paint(all);
}

void playbackTick(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  if (!sized(f, state)) return;
  const double x = f.view.area().viewportXForTime(f.view.playheadTime());
  QRegion strip(static_cast<int>(x) - 8, 0, 16, 420);
  strip += QRect(static_cast<int>(x) - 40, 20, 80, 30);
  for (auto _ : state) f.paint(strip);
}

void chunkHitTest(benchmark::State& state) {
  Fixture f(0);
  const TimelineAreaFrame frame = f.view.area().frame();
  const auto& row = f.view.area().laneLayout().rows[0];
  for (auto _ : state) {
    benchmark::DoNotOptimize(hitTestLanes(frame.content, {frame.content.scale.xForTime(7100), row.top + 4}));
  }
}

void chunkDragMove(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  if (!sized(f, state)) return;
  const std::vector<RecordingSegmentExportUnit> units = segmentExportUnits(f.timeline);
  TimelineViewActions actions;
  actions.segmentIDsToDrag = [&](const Uuid& id) { return segmentIDsToDrag(f.timeline, {id}, id); };
  actions.segmentDropIndex = [&](const std::set<Uuid>& ids, double time) {
    return segmentDropIndex(units, ids, time, f.timeline.duration);
  };
  actions.segmentDropMarkerTime = [&](const std::set<Uuid>& ids, std::ptrdiff_t index) {
    return segmentDropMarkerTime(unitsStaying(units, ids), index, f.timeline.duration);
  };
  f.view.setActions(actions);
  TimelineViewInputs inputs = f.view.inputs();
  const RecordingSegment dragged = f.timeline.segments[250];
  inputs.selection.selectedSegmentIDs = {dragged.id};
  f.view.setInputs(inputs);
  const TimelineAreaScale scale = f.view.area().scale();
  const double start = scale.xForTime(dragged.startTime) - scale.trackStart();
  double translation = 0;
  for (auto _ : state) {
    translation = translation > 300 ? -300 : translation + 7;
    f.view.updateChunkDrag(dragged, start + translation, scale.contentWidth, translation);
    // What the view asks to repaint: the media rows and the indicator's old and new strips.
    const TimelineAreaFrame frame = f.view.area().frame();
    const auto& rows = f.view.area().laneLayout().rows;
    QRegion region(0, 50, 1600, static_cast<int>(rows[1].top + rows[1].height) + 1);
    if (frame.dropMarkerTime) {
      region += QRect(static_cast<int>(f.view.area().viewportXForTime(*frame.dropMarkerTime)) - 12, 0, 24, 420);
    }
    f.paint(region);
  }
}

void audioFullRepaint(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)), true);
  if (!sized(f, state)) return;
  const QRegion all(0, 0, 1600, 420);
  for (auto _ : state) f.paint(all);
}

void audioPlaybackTick(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)), true);
  if (!sized(f, state)) return;
  f.paint(QRegion(0, 0, 1600, 420));  // the bars of the visible clips are reduced once
  const double x = f.view.area().viewportXForTime(f.view.playheadTime());
  QRegion strip(static_cast<int>(x) - 8, 0, 16, 420);
  strip += QRect(static_cast<int>(x) - 40, 20, 80, 30);
  for (auto _ : state) f.paint(strip);
}

void waveformBuckets(benchmark::State& state) {
  const std::vector<float> samples = waveform(0);
  for (auto _ : state) {
    const auto visible = visibleWaveformSamples(samples, 0, 14.4, 14.4);
    benchmark::DoNotOptimize(waveformBarSamples(visible, static_cast<int>(state.range(0))));
  }
}

void hoverMove(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  if (!sized(f, state)) return;
  TimelineViewInputs inputs = f.view.inputs();
  inputs.selection.editRangeStart = 3580;
  f.view.setInputs(inputs);
  // From 600 points into the visible track, 1.75 points a move, over 70 points.
  const double from = f.view.area().scale().timeForOffset(f.view.area().horizontalScrollBar()->value() + 600);
  const double step = 0.25 * f.view.displayDuration() / f.view.area().scale().contentWidth * 7;
  int i = 0;
  for (auto _ : state) {
    const auto previousHover = f.view.hoverTimestamp();
    const auto previousRange = f.view.displayedEditRange();
    f.view.setHoverTimestamp(from + step * (i++ % 40));
    f.paint(f.view.area().hoverChangeRegion(previousHover, previousRange));
  }
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF point) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, target->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, {});
  QApplication::sendEvent(target, &event);
}

const TimelineLaneRow* rowWithKey(const TimelinePlaceholderView& view, const std::string& key) {
  for (const TimelineLaneRow& row : view.area().laneLayout().rows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

void shapeDragMove(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  if (!sized(f, state)) return;
  TimelineArea& area = f.view.area();
  area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
  const TimelineLaneRow* shapes = rowWithKey(f.view, "shapes");
  if (shapes == nullptr) return state.SkipWithError("no Shapes lane");
  // The first shape whose bar shows in the viewport.
  std::optional<QPointF> press;
  const auto& rows = f.view.laneContent().shapeRows;
  for (std::size_t i = 0; i < rows.size() && !press; ++i) {
    for (const ShapeClip& shape : rows[i]) {
      const QRectF bar = shapeBarRect(area.scale(), *shapes, area.laneLayout().trackHeight, static_cast<int>(i),
                                      shape.startTime, shape.endTime);
      const QPointF centre = area.viewportPointOf(bar.center());
      if (centre.x() > 300 && centre.x() < 1300 && centre.y() > 60 && centre.y() < 410) {
        press = centre;
        break;
      }
    }
  }
  if (!press) return state.SkipWithError("no shape in view");
  sendMouse(area.viewport(), QEvent::MouseButtonPress, *press);
  double dx = 0;
  const QRegion all(0, 0, 1600, 420);
  for (auto _ : state) {
    dx = dx > 200 ? 10 : dx + 7;
    sendMouse(area.viewport(), QEvent::MouseMove, *press + QPointF(dx, 0));
    f.paint(all);
  }
  if (!area.shapeDragPreview()) state.SkipWithError("the drag showed no preview");
  sendMouse(area.viewport(), QEvent::MouseButtonRelease, *press + QPointF(dx, 0));
}

void blockDragRelease(benchmark::State& state) {
  Fixture f(0);
  if (!sized(f, state)) return;
  TimelineArea& area = f.view.area();
  const TimelineLaneRow* lane = rowWithKey(f.view, "zoom-source1");
  const auto* blocks = f.view.laneContent().lane(TimelineActionLane::zoom(SourceID::source1));
  if (lane == nullptr || blocks == nullptr || blocks->items.empty()) return state.SkipWithError("no zoom lane");
  const std::size_t index = blocks->items.size() / 2;
  const TimelineActionBlock& block = blocks->items[index];
  const QPointF press = area.viewportPointOf(
      blockRect(area.scale(), *lane, block.startTime, block.endTime, index, blocks->items.size()).center());
  // The model's answer: the block list with the moved block's start changed, every other time.
  TimelineViewInputs before = f.view.inputs();
  TimelineViewInputs after = before;
  for (TimelineActionBlock& b : after.actionBlocks) {
    if (b.id == block.id) b.startTime += 0.1;
  }
  int moves = 0;
  TimelineViewActions actions;
  actions.moveActionBlock = [&](const TimelineActionBlock&, double) { ++moves; };
  f.view.setActions(actions);
  const QRegion all(0, 0, 1600, 420);
  for (auto _ : state) {
    state.PauseTiming();
    sendMouse(area.viewport(), QEvent::MouseButtonPress, press);
    sendMouse(area.viewport(), QEvent::MouseMove, press + QPointF(40, 0));
    state.ResumeTiming();
    sendMouse(area.viewport(), QEvent::MouseButtonRelease, press + QPointF(40, 0));
    f.view.setInputs(moves % 2 == 1 ? after : before);
    f.paint(all);
  }
  if (moves == 0) state.SkipWithError("the release moved nothing");
}

BENCHMARK(fullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(playbackTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(chunkDragMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(hoverMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(chunkHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(audioFullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(audioPlaybackTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// 100 bars: a 300-point clip; 5,000: a clip across the track at the zoom cap.
BENCHMARK(waveformBuckets)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(shapeDragMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(blockDragRelease)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
