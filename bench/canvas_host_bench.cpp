// links: vorna_ui_canvas
// What the canvas's host pays per refresh, on a workspace paused in the middle of a long
// take (100 segments with two raw files each, 2,000 live changes, 200 shapes): building the
// workspace screen's inputs and the menu-bar popover's, and one framing drag step from the
// model's change to the canvas holding its new inputs (the binding's refresh, without the
// paint, which canvas_paint_bench measures). Framing steps come at pointer rate and live
// pictures at 15 a second per slot: the refresh must stay far below a frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "canvas_host_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct PausedWorkspace {
  bench::ScratchFolder scratch;
  CaptureServices capture{CaptureServices::linuxPlatform()};
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model{
      {capture, clock, folders},
      std::make_shared<ProjectStorageManager>(scratch.path() / "Take.vorna", std::make_shared<PosixFileSystem>())};

  PausedWorkspace() {
    constexpr int segments = 100;
    constexpr int actions = 2'000;
    constexpr int shapes = 200;
    TimelineProject timeline = TimelineProject::empty();
    timeline.id = Uuid::random();
    timeline.duration = segments;
    RawRecordingAssets assets;
    for (int i = 0; i < segments; ++i) {
      const Uuid id = Uuid::random();
      timeline.segments.push_back({id, std::nullopt, static_cast<double>(i), i + 1.0, 0});
      for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
        assets.push_back({Uuid::random(), slot, id, SourceKind::displayCapture, "Assets/" + id.toString() + ".mp4",
                          Date(1767225600), std::nullopt, 0.5625});
      }
    }
    for (int i = 0; i < actions; ++i) {
      const SourceID slot = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
      const TimelineActionType type = i % 2 == 0 ? TimelineActionType::zoom(slot, ZoomLevel::oneFifty)
                                                 : TimelineActionType::layout(CompositionState::defaultState());
      timeline.actions.push_back({Uuid::random(), i * (segments - 1.0) / actions, type});
    }
    for (int i = 0; i < shapes; ++i) {
      ShapeClip shape;
      shape.id = Uuid::random();
      shape.geometry = ShapeGeometry::frame({0.1, 0.1, 0.3, 0.2});
      shape.startTime = i * 0.5;
      shape.endTime = i * 0.5 + 2;
      shape.creationOrder = i;
      timeline.shapeClips.push_back(shape);
    }
    model.setTimeline(std::move(timeline));
    model.setRawAssets(std::move(assets));
    model.setRecordingState(RecordingState::paused);
    model.setElapsedTime(segments);
    model.playback().setPlaybackTime(segments / 2.0);
    SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
    display.kind = SourceKind::displayCapture;
    display.displayName = "Display";
    model.setSource1(display);
    QImage picture(960, 540, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    model.previews().showFrame(SourceID::source1, picture);
  }
};

void BM_WorkspaceCanvasInputs(benchmark::State& state) {
  application();
  PausedWorkspace workspace;
  for (auto _ : state) benchmark::DoNotOptimize(workspaceCanvasInputs(workspace.model));
}
BENCHMARK(BM_WorkspaceCanvasInputs)->Unit(benchmark::kMicrosecond);

void BM_MenuBarCanvasInputs(benchmark::State& state) {
  application();
  PausedWorkspace workspace;
  for (auto _ : state) benchmark::DoNotOptimize(menuBarCanvasInputs(workspace.model));
}
BENCHMARK(BM_MenuBarCanvasInputs)->Unit(benchmark::kMicrosecond);

void BM_FramingStepToRefreshedCanvas(benchmark::State& state) {
  application();
  PausedWorkspace workspace;
  PreviewCanvasView view;
  view.setAnimationDurations(AnimationDurations::none());
  view.resize(540, 960);
  new PreviewCanvasModelBinding(workspace.model, view, PreviewCanvasHost::workspace);
  int step = 0;
  for (auto _ : state) {
    workspace.model.direction().setFramingPosition(SourceID::source1, (step++ % 100) / 100.0, 0, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the binding's refresh
  }
}
BENCHMARK(BM_FramingStepToRefreshedCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
