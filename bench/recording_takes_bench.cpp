// links: vorna_workspace
// What a take costs the workspace:
// - one recording tick on a timeline of 10,000 actions and 500 segments, the last one open:
//   the measured clock, the duration updated in place and both signals (no project store, so
//   no tick saves);
// - the eleventh tick, which saves the workspace with its recovery record into a temporary
//   package;
// - the time from Record (countdown off) until the take records, with the whole display of
//   the X server, a lavfi camera and the test microphone (Xvfb and the sound server of
//   `make bench`); the pause that follows is not counted.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QGuiApplication>
#include <QThread>
#include <memory>
#include <string>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

using bench::ScratchFolder;

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "recording_takes_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

template <class Done>
void runUntil(Done done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
}

QCoro::Task<void> markDone(QCoro::Task<void> task, bool& done) {
  co_await std::move(task);
  done = true;
}

void run(QCoro::Task<void> task) {
  bool done = false;
  markDone(std::move(task), done);
  runUntil([&] { return done; });
}

// The test camera: a moving test picture in real time, as a webcam delivers it.
class LavfiCamera final : public CameraCaptureBackend {
 public:
  std::unique_ptr<CameraStream> makeStream(const std::string&) override {
    return std::make_unique<v4l2::LibavCameraStream>(LiveVideoInputSettings{
        .format = "lavfi", .url = "testsrc2=size=1280x720:rate=30,format=yuyv422,realtime", .options = {}});
  }
};

class OneCamera final : public CameraDeviceEnumerator {
 public:
  std::vector<CameraDevice> cameras() override { return {{"bench-camera", "Bench Camera"}}; }
};

std::unique_ptr<CaptureServices> benchCapture() {
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  platform.cameraDevices = std::make_unique<OneCamera>();
  platform.cameras = std::make_unique<LavfiCamera>();
  return std::make_unique<CaptureServices>(std::move(platform));
}

// A recording project: 500 segments of 2 s, the last one open, and 10,000 live changes.
TimelineProject largeTimeline() {
  TimelineProject timeline = TimelineProject::empty();
  timeline.duration = 1000;
  for (int i = 0; i < 500; ++i) {
    std::optional<double> end = i * 2.0 + 2;
    if (i == 499) end.reset();
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * 2.0, end, 0});
  }
  for (int i = 0; i < 10'000; ++i) {
    const SourceID source = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
    const TimelineActionType type = i % 2 == 0 ? TimelineActionType::zoom(source, ZoomLevel::oneFifty)
                                               : TimelineActionType::visibility(source, i % 4 == 1);
    timeline.actions.push_back({Uuid::random(), i * 0.1, type});
  }
  return timeline;
}

struct Workspace {
  explicit Workspace(std::shared_ptr<ProjectStorageManager> store)
      : capture(benchCapture()), model({*capture, clock, folders}, std::move(store)) {}

  std::unique_ptr<CaptureServices> capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

void BM_RecordingTick(benchmark::State& state) {
  application();
  Workspace workspace(nullptr);
  RecordingWorkspaceModel& model = workspace.model;
  model.setTimeline(largeTimeline());
  model.setElapsedTime(1000);
  model.setRecordingState(RecordingState::recording);
  for (auto _ : state) model.take().recordingTick();
  benchmark::DoNotOptimize(model.timeline().duration);
}
BENCHMARK(BM_RecordingTick)->Unit(benchmark::kMicrosecond);

void BM_EleventhTickSave(benchmark::State& state) {
  application();
  const ScratchFolder scratch;
  Workspace workspace(
      std::make_shared<ProjectStorageManager>(scratch.path() / "Take.vorna", std::make_shared<PosixFileSystem>()));
  RecordingWorkspaceModel& model = workspace.model;
  model.setTimeline(largeTimeline());
  model.setElapsedTime(1000);
  model.setRecordingState(RecordingState::recording);
  // Up to the first tick that saves: ten more ticks then lead up to the next one.
  model.restore().setAutosaveStatus("bench");
  // The saves are written on the writer's thread: each is waited for outside the timing.
  while (model.restore().autosaveStatus() == "bench") {
    model.take().recordingTick();
    model.finishAutosaveNow();
  }
  for (auto _ : state) {
    state.PauseTiming();
    model.finishAutosaveNow();
    for (int i = 0; i < 10; ++i) model.take().recordingTick();
    model.restore().setAutosaveStatus("bench");
    state.ResumeTiming();
    model.take().recordingTick();
  }
  model.finishAutosaveNow();
  if (model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the tick did not save");
}
BENCHMARK(BM_EleventhTickSave)->Unit(benchmark::kMillisecond);

void BM_RecordToRecording(benchmark::State& state) {
  application();
  const ScratchFolder scratch;
  Workspace workspace(
      std::make_shared<ProjectStorageManager>(scratch.path() / "Take.vorna", std::make_shared<PosixFileSystem>()));
  RecordingWorkspaceModel& model = workspace.model;
  run(model.sources().refreshSourceOptions());
  for (const CaptureSourceOption& option : model.sources().sourceOptions()) {
    if (option.kind == SourceKind::displayCapture && !model.source1().kind)
      model.sources().selectSource(option, SourceID::source1);
    if (option.kind == SourceKind::cameraCapture && !model.source2().kind)
      model.sources().selectSource(option, SourceID::source2);
  }
  model.setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Test microphone"});
  model.setIsRecordCountdownEnabled(false);
  if (!model.source1().kind || !model.source2().kind) {
    state.SkipWithError("no display or camera listed");
    return;
  }
  for (auto _ : state) {
    run(model.take().startRecording());
    state.PauseTiming();
    if (model.recordingState() != RecordingState::recording) {
      state.SkipWithError(model.captureStatus().c_str());
      break;
    }
    run(model.take().pauseRecording());
    state.ResumeTiming();
  }
  run(model.closeWorkspace());
}
BENCHMARK(BM_RecordToRecording)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vorna
