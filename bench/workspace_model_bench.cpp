// links: vorna_workspace
// The workspace model's two costs that every edit and every 1.1 s of a take pay: one
// autosave of a large project as the main thread pays it (header stamped, snapshot built from
// the model and handed to the writer, whose thread writes the five documents into a temporary
// package meanwhile), and one commit of a large timeline through
// the `timeline` setter (its equality check, then the store).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchScratchFolder.hpp"
#include "LargeProjectParts.hpp"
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

// A recorded project of 500 segments of 2 s (two raw files each: 1,000 raw assets, and one
// microphone file), 10,000 live changes and 200 shapes.
struct LargeProject {
  TimelineProject timeline;
  RawRecordingAssets rawAssets;
  AudioRecordingAssets audioAssets;
};

LargeProject largeProject() {
  LargeProject p;
  p.timeline = TimelineProject::empty();
  p.timeline.id = Uuid::random();
  p.timeline.duration = 1000;
  bench::addRecordedSegments(p.timeline, p.rawAssets, p.audioAssets, 500);
  bench::addLiveChanges(p.timeline, 10'000);
  for (int i = 0; i < 200; ++i) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.kind = i % 3 == 0 ? ShapeKind::arrow : ShapeKind::rectangle;
    shape.geometry =
        i % 3 == 0 ? ShapeGeometry::arrow({0.1, 0.2}, {0.6, 0.7}) : ShapeGeometry::frame({0.1, 0.1, 0.3, 0.2});
    shape.startTime = i * 5.0;
    shape.endTime = i * 5.0 + 3;
    shape.creationOrder = i;
    p.timeline.shapeClips.push_back(shape);
  }
  return p;
}

// One open workspace on the real capture services, without anything running.
struct Workspace {
  explicit Workspace(const fs::path& package)
      : capture(CaptureServices::linuxPlatform()),
        model({capture, clock, folders},
              std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())) {}

  CaptureServices capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

void BM_AutosaveLargeProject(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  RecordingWorkspaceModel& model = workspace.model;
  LargeProject project = largeProject();
  model.setTimeline(std::move(project.timeline));
  model.setRawAssets(std::move(project.rawAssets));
  model.setAudioAssets(std::move(project.audioAssets));
  model.setRecordingState(RecordingState::recording);
  model.autosave(true);  // later saves rotate the backup, as autosaves during a take do
  for (auto _ : state) model.autosave(true);
  model.finishAutosaveNow();  // the saves are written on the writer's thread
  if (model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the autosave failed");
}
BENCHMARK(BM_AutosaveLargeProject)->Unit(benchmark::kMillisecond);

// An edit's commit: a copy that differs only in its stamp (compared up to `updatedAt`), then
// moved in.
void BM_CommitEditedTimeline(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  RecordingWorkspaceModel& model = workspace.model;
  model.setTimeline(largeProject().timeline);
  double stamp = 1767225600;
  for (auto _ : state) {
    state.PauseTiming();
    TimelineProject edited = model.timeline();
    edited.updatedAt = Date(stamp += 1);
    state.ResumeTiming();
    model.setTimeline(std::move(edited));
  }
}
BENCHMARK(BM_CommitEditedTimeline)->Unit(benchmark::kMicrosecond);

// The worst case of the equality check: an equal timeline, compared element by element and
// dropped.
void BM_CommitEqualTimeline(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  RecordingWorkspaceModel& model = workspace.model;
  model.setTimeline(largeProject().timeline);
  for (auto _ : state) {
    state.PauseTiming();
    TimelineProject same = model.timeline();
    state.ResumeTiming();
    model.setTimeline(std::move(same));
  }
}
BENCHMARK(BM_CommitEqualTimeline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
