// links: vorna_ui_timeline
// Cost of painting the timeline area at 1600 x 420: a 2-hour timeline of 500 segments, 10,000
// actions with every action group expanded, 200 shapes and 100 highlights, at zoom 0 and at
// zoom 1 (80 track widths of content). A full repaint, and the repaint of one playback tick
// (the playhead strips and the capsule); plus the hit test of a press among the 500 chunks.
// Goal: a tick under 2 ms and a full repaint under 16 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>

#include "timeline/ActionBlocks.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "timeline_paint_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TimelineViewInputs largeProject() {
  TimelineViewInputs in;
  in.recordingState = RecordingState::paused;
  in.isEditable = true;
  const double duration = 7200;
  in.timelineDuration = duration;
  in.elapsedTime = duration;
  in.playbackTime = 3600;
  TimelineProject timeline;
  for (int i = 0; i < 500; ++i) {
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * 14.4, (i + 1) * 14.4, 0});
  }
  timeline.duration = duration;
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

struct Fixture {
  QApplication& app = application();  // before any widget
  TimelinePlaceholderView view;
  QImage target{1600, 420, QImage::Format_ARGB32_Premultiplied};
  explicit Fixture(double zoom) {
    view.setInputs(largeProject());
    view.toggleAllActionGroups();
    view.area().resize(1600, 420);
    view.setTimelineZoom(zoom);
    view.area().refresh();
    view.area().horizontalScrollBar()->setValue(view.area().horizontalScrollBar()->maximum() / 2);
  }
  void paint(const QRegion& region) {
    QPainter painter(&target);
    view.area().viewport()->render(&painter, {}, region, QWidget::DrawChildren);
  }
};

void fullRepaint(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
  const QRegion all(0, 0, 1600, 420);
  for (auto _ : state) f.paint(all);
}

void playbackTick(benchmark::State& state) {
  Fixture f(static_cast<double>(state.range(0)));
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

BENCHMARK(fullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(playbackTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(chunkHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
