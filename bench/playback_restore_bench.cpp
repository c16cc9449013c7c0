// links: vorna_workspace
// Playback and restore costs: one playback tick on a timeline of 10,000 live changes (against
// evaluating it the old way, sorting the actions on every call), the waveform of a one-hour
// AAC file (time, and how far the resident memory rises above where it started), the
// restore of a package with 500 raw takes and the check of their media, and a playback tick
// over those 500 takes with the plans the canvas and the timeline's audio read at each tick.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/VideoFileWriter.hpp"
#include "workspace/AudioWaveform.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using bench::ScratchFolder;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "playback_restore_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// A clock the benchmark moves by hand; its timers never fire.
class SteppedClock final : public WorkspaceClock {
 public:
  TimePoint now() const override { return now_; }
  std::unique_ptr<WorkspaceTimer> startRepeating(QObject&, std::chrono::milliseconds, std::function<void()>) override {
    return std::make_unique<WorkspaceTimer>();
  }
  std::unique_ptr<WorkspaceTimer> startOneShot(QObject&, std::chrono::milliseconds, std::function<void()>) override {
    return std::make_unique<WorkspaceTimer>();
  }
  void advance(std::chrono::milliseconds step) { now_ += step; }

 private:
  TimePoint now_{};
};

struct Workspace {
  explicit Workspace(std::shared_ptr<ProjectStorageManager> store)
      : capture(CaptureServices::linuxPlatform()), model({capture, clock, folders}, std::move(store)) {}
  CaptureServices capture;
  SteppedClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

// 10,000 live changes over 1,000 s: zooms, visibility and (every third) whole layouts.
TimelineProject timelineOfTenThousandActions() {
  TimelineProject timeline = TimelineProject::empty();
  timeline.duration = 1e9;  // playback never reaches the end
  timeline.segments.push_back({Uuid::random(), std::nullopt, 0, 1e9, 0});
  for (int i = 0; i < 10'000; ++i) {
    const SourceID source = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
    const TimelineActionType type = i % 3 == 0   ? TimelineActionType::zoom(source, ZoomLevel::oneFifty)
                                    : i % 3 == 1 ? TimelineActionType::visibility(source, i % 4 == 1)
                                                 : TimelineActionType::layout(CompositionState::defaultState());
    timeline.actions.push_back({Uuid::random(), (i * 7919 % 10'000) * 0.1, type});  // stored out of order
  }
  return timeline;
}

void BM_PlaybackTick(benchmark::State& state) {
  application();
  Workspace workspace(nullptr);
  RecordingWorkspaceModel& model = workspace.model;
  model.setRecordingState(RecordingState::paused);
  model.setTimeline(timelineOfTenThousandActions());
  model.playback().start();
  for (auto _ : state) {
    workspace.clock.advance(33ms);
    model.playback().tick();
  }
  benchmark::DoNotOptimize(model.compositionState());
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

// What a tick cost before: the actions copied and sorted on every evaluation.
void BM_CompositionSortingEveryCall(benchmark::State& state) {
  const TimelineProject timeline = timelineOfTenThousandActions();
  double t = 0;
  for (auto _ : state) benchmark::DoNotOptimize(timelineCompositionAt(timeline, t += 0.033));
}
BENCHMARK(BM_CompositionSortingEveryCall)->Unit(benchmark::kMicrosecond);

// Kilobytes of /proc/self/status's `key` line.
long statusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

void writeHourOfAac(const fs::path& path) {
  AudioFileWriter writer({.path = path, .container = "ipod"}, {});
  constexpr int kRate = 44100;
  constexpr int kRun = 4096;
  AudioSamples run({kRate, 2, SampleFormat::f32}, kRun);
  for (std::int64_t frame = 0; frame < std::int64_t{3600} * kRate; frame += kRun) {
    for (int i = 0; i < kRun; ++i) {
      const auto value = static_cast<float>(0.4 * std::sin(2 * M_PI * 220.0 * static_cast<double>(frame + i) / kRate));
      run.floats()[2 * i] = value;
      run.floats()[2 * i + 1] = value * 0.5f;
    }
    run.setTimestamp(frame * 1'000'000 / kRate);
    writer.write(run);
  }
  writer.finish();
}

void BM_WaveformOfOneHourAac(benchmark::State& state) {
  const ScratchFolder scratch;
  const fs::path file = scratch.path() / "hour.m4a";
  writeHourOfAac(file);
  long peakRise = 0;
  std::size_t buckets = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    const long before = statusKilobytes("VmRSS");
    const std::optional<AudioWaveform> waveform = extractAudioWaveform(file);
    peakRise = std::max(peakRise, statusKilobytes("VmHWM") - before);
    if (!waveform) state.SkipWithError("no waveform");
    buckets = waveform ? waveform->samples.size() : 0;
  }
  state.counters["peakRiseKB"] = static_cast<double>(peakRise);
  state.counters["buckets"] = static_cast<double>(buckets);
}
BENCHMARK(BM_WaveformOfOneHourAac)->Unit(benchmark::kMillisecond)->Iterations(2);

// A package of 500 chunks, each with one short real take.
struct RecordedPackage {
  RecordedPackage() {
    const fs::path assets = scratch.path() / "Large.vorna" / "Assets";
    fs::create_directories(assets);
    VideoEncoderSettings settings;
    settings.width = 32;
    settings.height = 32;
    settings.preset = "ultrafast";
    const fs::path first = assets / "take-0.mp4";
    {
      VideoFileWriter writer({.path = first, .container = "mp4"}, settings);
      for (int i = 0; i < 5; ++i) {
        VideoFrame frame(PixelFormat::yuv420p, 32, 32);
        for (int p = 0; p < frame.planeCount(); ++p)
          std::fill_n(frame.plane(p), static_cast<std::size_t>(frame.stride(p)) * (p == 0 ? 32 : 16), 128);
        writer.write(frame, i * 100'000);
      }
      writer.finish();
    }
    WorkspaceAutosaveSnapshot snapshot;
    snapshot.metadata = newProjectMetadata(Date::now());
    snapshot.timeline = TimelineProject::empty();
    snapshot.timeline.duration = 1000;
    snapshot.recordingState = RecordingState::paused;
    for (int i = 0; i < 500; ++i) {
      const Uuid id = Uuid::random();
      const std::string name = "take-" + std::to_string(i) + ".mp4";
      if (i > 0) fs::copy_file(first, assets / name);
      snapshot.timeline.segments.push_back({id, std::nullopt, i * 2.0, i * 2.0 + 2, 0});
      snapshot.rawAssets.push_back(
          {Uuid::random(), SourceID::source1, id, SourceKind::displayCapture, "Assets/" + name, Date::now(), 2.0, 1.0});
    }
    snapshot.recovery.timelineDuration = 1000;
    store()->save(snapshot);
  }
  std::shared_ptr<ProjectStorageManager> store() const {
    return std::make_shared<ProjectStorageManager>(scratch.path() / "Large.vorna", std::make_shared<PosixFileSystem>());
  }
  ScratchFolder scratch;
};

void BM_RestoreOf500Takes(benchmark::State& state) {
  application();
  const RecordedPackage package;
  // Each model goes right after its restore, which waits for the one probe under way.
  for (auto _ : state) {
    Workspace workspace(package.store());
    if (workspace.model.rawAssets().size() != 500) state.SkipWithError("not restored");
  }
}
BENCHMARK(BM_RestoreOf500Takes)->Unit(benchmark::kMillisecond);

QCoro::Task<void> checkToEnd(RecordingWorkspaceModel& model, bool& done) {
  co_await model.restore().verifyRecoveredMedia();
  done = true;
}

void runCheck(RecordingWorkspaceModel& model) {
  bool done = false;
  checkToEnd(model, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_MediaCheckOf500Takes(benchmark::State& state) {
  application();
  const RecordedPackage package;
  Workspace workspace(package.store());
  runCheck(workspace.model);  // the restore's own check runs beside this one
  for (auto _ : state) runCheck(workspace.model);
  if (workspace.model.rawAssets().size() != 500) state.SkipWithError("takes were dropped");
}
BENCHMARK(BM_MediaCheckOf500Takes)->Unit(benchmark::kMillisecond)->Iterations(3);

// One playback tick over 500 takes as the views meet it: the cursor moves, then the canvas
// reads both slots' plans and the timeline its audio plan.
void BM_PlaybackTickWithPlansOf500Takes(benchmark::State& state) {
  application();
  const RecordedPackage package;
  Workspace workspace(package.store());
  RecordingWorkspaceModel& model = workspace.model;
  runCheck(model);
  model.playback().seek(0);
  model.playback().start();
  std::size_t pieces = 0;
  for (auto _ : state) {
    workspace.clock.advance(33ms);
    if (model.playback().playbackTime() > 990) {
      model.playback().seek(0);
      model.playback().start();
    }
    model.playback().tick();
    const std::optional<SourcePlaybackClip> source1 = model.playback().sourcePlaybackClip(SourceID::source1);
    benchmark::DoNotOptimize(model.playback().sourcePlaybackClip(SourceID::source2));
    benchmark::DoNotOptimize(model.playback().audioPlaybackClips());
    pieces = source1 ? source1->segments.size() : 0;
  }
  if (pieces != 500) state.SkipWithError("the plan lost takes");
}
BENCHMARK(BM_PlaybackTickWithPlansOf500Takes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
