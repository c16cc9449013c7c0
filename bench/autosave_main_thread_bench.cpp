// links: vorna_workspace
// What an autosave of a large project (10,000 live changes, 500 segments with 1,000 raw and
// 500 microphone files) costs the main thread: the header stamped, the snapshot copied and
// handed to the writer. Its limit is 5 ms. The comparison is the whole save as the main thread
// paid it when it wrote the package itself: the same header, snapshot and five documents,
// written in the same run into a package of its own. Rounds alternate the two; the medians
// are printed with the limit and the ratio.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "LargeProjectParts.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceAutosave.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

using bench::ScratchFolder;
using Clock = std::chrono::steady_clock;

constexpr double kLimitMs = 5.0;
constexpr int kRounds = 15;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "autosave_main_thread_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The recorded project: 500 segments of 2 s with two raw files and a microphone file each,
// 10,000 live changes over the timeline.
void fill(WorkspaceState& state) {
  TimelineProject& timeline = state.timeline;
  timeline = TimelineProject::empty();
  timeline.id = Uuid::random();
  timeline.duration = 1000;
  bench::addRecordedSegments(timeline, state.rawAssets, state.audioAssets, 500);
  bench::addLiveChanges(timeline, 10'000);
  state.recordingState = RecordingState::recording;
}

void BM_AutosaveMainThreadAgainstWholeSave(benchmark::State& state) {
  application();
  const ScratchFolder scratch;
  const auto files = std::make_shared<PosixFileSystem>();
  CaptureServices capture(CaptureServices::linuxPlatform());
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model({capture, clock, folders},
                                std::make_shared<ProjectStorageManager>(scratch.path() / "Async.vorna", files));
  WorkspaceState direct = WorkspaceState::initial(Date::now(), std::nullopt);
  fill(direct);
  model.setTimeline(direct.timeline);
  model.setRawAssets(direct.rawAssets);
  model.setAudioAssets(direct.audioAssets);
  model.setRecordingState(RecordingState::recording);
  ProjectStorageManager directStore(scratch.path() / "Direct.vorna", files);

  // Today's whole save on the main thread: stamp, snapshot, the five documents.
  const auto wholeSave = [&] {
    stampAutosaveHeader(direct.projectMetadata, direct, Date::now());
    directStore.save(makeAutosaveSnapshot(direct, true));
  };
  // The first saves write into empty packages; later ones rotate the backup, as a take's do.
  model.autosave(true);
  model.finishAutosaveNow();
  wholeSave();

  std::vector<double> mainThread;
  std::vector<double> toDisk;
  std::vector<double> whole;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const Clock::time_point handedOver = Clock::now();
      model.autosave(true);
      mainThread.push_back(millisecondsSince(handedOver));
      model.finishAutosaveNow();
      toDisk.push_back(millisecondsSince(handedOver));
      QCoreApplication::processEvents();  // the writer's report

      const Clock::time_point started = Clock::now();
      wholeSave();
      whole.push_back(millisecondsSince(started));
    }
  }
  if (model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the autosave failed");

  const double main = median(mainThread);
  const double floor = median(whole);
  state.counters["main_ms"] = main;
  state.counters["whole_save_ms"] = floor;
  state.counters["to_disk_ms"] = median(toDisk);
  std::printf(
      "autosave of 10,000 actions and 500 segments: main thread %.2f ms (limit %.1f ms, %.2fx of it); "
      "the whole save on the main thread %.2f ms (main thread now %.3fx of it); handed over to on disk %.2f ms "
      "(medians of %d)\n",
      main, kLimitMs, main / kLimitMs, floor, main / floor, median(toDisk), kRounds);
}
BENCHMARK(BM_AutosaveMainThreadAgainstWholeSave)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vorna
