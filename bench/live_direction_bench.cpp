// links: vorna_workspace
// What the workspace pays per live picture and per live change, and for one read of the
// permission rows:
// - a live preview picture and a recorder picture for each of the two slots, with 1,000 raw
//   assets listed (three announced writes per picture, and the walk for an aspect ratio);
//   at 30 pictures a second per slot the budget is 60 pictures a second;
// - one live change during a take on a timeline of 10,000 actions over 100 segments: the
//   action appended, the list normalised, the commit, the composition at the clock, and the
//   save into a temporary package (or no save, without a project store);
// - the four permission rows with the real Linux service, which asks the X and sound
//   servers on every read.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

using bench::ScratchFolder;

// One open workspace on the real capture services; no project store when `package` is empty.
struct Workspace {
  explicit Workspace(const fs::path& package)
      : capture(CaptureServices::linuxPlatform()),
        model({capture, clock, folders},
              package.empty() ? nullptr
                              : std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())) {
  }

  CaptureServices capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

// A take under way: `segments` closed segments of 1 s with two raw files each, the last one
// open, and `actions` live changes spread over them.
void startTake(RecordingWorkspaceModel& model, int segments, int actions) {
  TimelineProject timeline = TimelineProject::empty();
  timeline.id = Uuid::random();
  timeline.duration = segments;
  RawRecordingAssets assets;
  for (int i = 0; i < segments; ++i) {
    const Uuid id = Uuid::random();
    const bool open = i == segments - 1;
    timeline.segments.push_back(
        {id, std::nullopt, static_cast<double>(i), open ? std::nullopt : std::optional<double>(i + 1.0), 0});
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      assets.push_back({Uuid::random(), slot, id, SourceKind::displayCapture, "Assets/" + id.toString() + ".mp4",
                        Date(1767225600), std::nullopt, open ? std::nullopt : std::optional<double>(0.5625)});
    }
  }
  for (int i = 0; i < actions; ++i) {
    const SourceID slot = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
    const TimelineActionType type =
        i % 3 == 0   ? TimelineActionType::zoom(slot, i % 6 == 0 ? ZoomLevel::oneFifty : ZoomLevel::oneHundred)
        : i % 3 == 1 ? TimelineActionType::visibility(slot, i % 4 == 1)
                     : TimelineActionType::layout(CompositionState::defaultState());
    timeline.actions.push_back({Uuid::random(), i * (segments - 1.0) / actions, type});
  }
  model.setTimeline(std::move(timeline));
  model.setRawAssets(std::move(assets));
  model.setRecordingState(RecordingState::recording);
  model.setElapsedTime(segments);
}

void BM_PicturesOfTwoSlots(benchmark::State& state) {
  Workspace workspace({});
  RecordingWorkspaceModel& model = workspace.model;
  startTake(model, 500, 0);  // 1,000 raw assets
  QImage picture(640, 360, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  for (auto _ : state) {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      model.previews().showFrame(slot, picture);
      model.handleRecorderFrame(slot, picture);
    }
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_PicturesOfTwoSlots)->Unit(benchmark::kMicrosecond);

void liveChanges(benchmark::State& state, bool saved) {
  const ScratchFolder scratch;
  Workspace workspace(saved ? scratch.path() / "Take.vorna" : fs::path());
  RecordingWorkspaceModel& model = workspace.model;
  startTake(model, 100, 10'000);
  double clock = model.elapsedTime();
  bool zoomed = false;
  for (auto _ : state) {
    model.setElapsedTime(clock += 0.1);
    model.direction().setZoom(zoomed ? ZoomLevel::oneHundred : ZoomLevel::oneSeventyFive, SourceID::source2);
    zoomed = !zoomed;
  }
  model.finishAutosaveNow();  // the saves are written on the writer's thread
  if (saved && model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the autosave failed");
}

void BM_LiveChangeDuringTake(benchmark::State& state) { liveChanges(state, true); }
BENCHMARK(BM_LiveChangeDuringTake)->Unit(benchmark::kMillisecond);

void BM_LiveChangeDuringTakeWithoutSave(benchmark::State& state) { liveChanges(state, false); }
BENCHMARK(BM_LiveChangeDuringTakeWithoutSave)->Unit(benchmark::kMillisecond);

void BM_PermissionRows(benchmark::State& state) {
  Workspace workspace({});
  for (auto _ : state) benchmark::DoNotOptimize(workspace.model.permissions().permissionItems());
}
BENCHMARK(BM_PermissionRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
