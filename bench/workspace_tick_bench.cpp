// links: vorna_ui_workspace
// What one playback tick and one live preview frame cost on the whole workspace screen at
// 1,440 x 900, over a paused project of 500 segments (a two-hour timeline): the model's
// change, the events it sets off and the paint of every widget that repaints. Each widget
// class that painted is reported as a counter of its paint time per iteration (in
// microseconds) and the number of widgets repainted; a time-only change must repaint neither
// the header nor the control center.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "capture/CaptureServices.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {
namespace {

// Times every paint event by the class of the widget that receives it.
class TimingApplication final : public QApplication {
 public:
  TimingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType()) return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const bool result = QApplication::notify(receiver, event);
    Paints& paints = byClass[receiver->metaObject()->className()];
    paints.nanoseconds += timer.nsecsElapsed();
    ++paints.count;
    return result;
  }

  struct Paints {
    qint64 nanoseconds = 0;
    int count = 0;
  };
  std::map<std::string, Paints> byClass;
};

TimingApplication& application() {
  static int argc = 1;
  static char name[] = "workspace_tick_bench";
  static char* argv[] = {name, nullptr};
  static TimingApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* created = new TimingApplication(argc, argv);
    applyVornaStyle(*created);
    return created;
  }();
  return *app;
}

TimelineProject largeTimeline() {
  TimelineProject timeline;
  for (int i = 0; i < 500; ++i)
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * 14.4, (i + 1) * 14.4, 0});
  timeline.duration = 7200;
  return timeline;
}

struct Screen {
  CaptureServices capture{CaptureServices::linuxPlatform()};
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<RecordingWorkspaceView> view;

  Screen() {
    application();
    model =
        std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{capture, clock, folders}, nullptr);
    model->setTimeline(largeTimeline());
    model->setRecordingState(RecordingState::paused);
    model->setElapsedTime(7200);
    model->playback().setPlaybackTime(3600);
    view = std::make_unique<RecordingWorkspaceView>(*model);
    view->resize(1440, 900);
    view->show();
    settle();
  }
  ~Screen() {
    view.reset();
    model.reset();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
};

void report(benchmark::State& state, const TimingApplication& app, std::int64_t iterations) {
  for (const auto& [name, paints] : app.byClass) {
    state.counters[name + "_us"] = benchmark::Counter(double(paints.nanoseconds) / 1000.0 / double(iterations));
    state.counters[name + "_n"] = benchmark::Counter(double(paints.count) / double(iterations));
  }
}

void BM_PlaybackTick(benchmark::State& state) {
  Screen screen;
  TimingApplication& app = application();
  app.byClass.clear();
  double time = 3600;
  for (auto _ : state) {
    time += 1.0 / 30;
    screen.model->playback().setPlaybackTime(time);
    Screen::settle();
  }
  report(state, app, state.iterations());
  state.counters["header_repaints"] = app.byClass.count("vorna::WorkspaceHeaderView") +
                                      app.byClass.count("vorna::AutosaveStatusBadge") +
                                      app.byClass.count("vorna::RecordingStatusBadge");
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

void BM_LivePreviewFrame(benchmark::State& state) {
  Screen screen;
  TimingApplication& app = application();
  app.byClass.clear();
  QImage pictures[2] = {QImage(1280, 720, QImage::Format_RGB32), QImage(1280, 720, QImage::Format_RGB32)};
  pictures[0].fill(Qt::darkBlue);
  pictures[1].fill(Qt::darkGreen);
  int n = 0;
  for (auto _ : state) {
    // A new image object each frame, as the preview hands over.
    QImage frame = pictures[n++ % 2].copy();
    screen.model->previews().setSourcePreviewFrames(
        {{SourceID::source1, LiveSourcePreviewFrame{SourceID::source1, frame}}});
    Screen::settle();
  }
  report(state, app, state.iterations());
}
BENCHMARK(BM_LivePreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
