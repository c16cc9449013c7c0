// links: vorna_workspace
// What the editing commands cost on a large project (10,000 actions, 1,000 highlights, 500
// segments of 2 s, 200 shapes): the snapping called on every drag step, a paused live change
// written as a point, block and range edit with its save, an action block drag, the audio
// volume over a span across every segment, and the reconciliation with a selected block.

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
#include "timeline/ActionBlocks.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

using bench::ScratchFolder;

TimelineProject largeTimeline() {
  TimelineProject timeline = TimelineProject::empty();
  timeline.id = Uuid::random();
  timeline.duration = 1000;
  for (int i = 0; i < 500; ++i) timeline.segments.push_back({Uuid::random(), std::nullopt, i * 2.0, i * 2.0 + 2, 0});
  bench::addLiveChanges(timeline, 10'000);
  for (int i = 0; i < 1'000; ++i) timeline.highlights.push_back({Uuid::random(), i * 1.0 + 0.37});
  for (int i = 0; i < 200; ++i) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.geometry = ShapeGeometry::frame({0.1, 0.1, 0.3, 0.3});
    shape.startTime = i * 5.0;
    shape.endTime = i * 5.0 + 3;
    shape.creationOrder = i;
    timeline.shapeClips.push_back(shape);
  }
  return timeline;
}

// One workspace paused on the large timeline with the cursor at 500.05 s, inside segment 250
// and between two actions; `package` empty for a workspace that saves nothing.
struct Workspace {
  explicit Workspace(const fs::path& package)
      : capture(CaptureServices::linuxPlatform()),
        model({capture, clock, folders},
              package.empty() ? nullptr
                              : std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())) {
    model.setTimeline(largeTimeline());
    model.setRecordingState(RecordingState::paused);
    model.setElapsedTime(model.timeline().duration);
    model.playback().setPlaybackTime(500.05);
    model.applyTimelineComposition(500.05);
    if (!package.empty()) model.autosave(false);  // later saves rotate the backup, as every edit's does
  }
  // The zoom block of source 1 under the cursor.
  TimelineActionBlock zoomBlockAtCursor() const {
    for (const TimelineActionBlock& block : actionBlocks(model.timeline(), model.projectMetadata().compositionState)) {
      if (block.lane == TimelineActionLane::zoom(SourceID::source1) && block.startTime <= 500.05 &&
          500.05 < block.endTime)
        return block;
    }
    throw std::runtime_error("no zoom block under the cursor");
  }

  CaptureServices capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

void BM_SnappedTime(benchmark::State& state) {
  Workspace workspace({});
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(workspace.model.editing().snappedTime(t));
    t = t >= 1000 ? 0 : t + 0.731;
  }
}
BENCHMARK(BM_SnappedTime)->Unit(benchmark::kMicrosecond);

// 0: a point edit at the cursor; 1: the selected block of the lane; 2: over an In/Out range.
void BM_PausedLiveChangeWithAutosave(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  if (state.range(0) == 1) workspace.model.editing().setSelectedActionBlockID(workspace.zoomBlockAtCursor().id);
  if (state.range(0) == 2) {
    workspace.model.editing().setEditRangeStart(400.02);
    workspace.model.editing().setEditRangeEnd(600.02);
  }
  bool high = false;
  for (auto _ : state) {
    workspace.model.direction().setZoom(high ? ZoomLevel::oneSeventyFive : ZoomLevel::oneTwentyFive, SourceID::source1);
    high = !high;
  }
  if (workspace.model.editing().undoStack().empty()) state.SkipWithError("no change reached the timeline");
  workspace.model.finishAutosaveNow();  // the saves are written on the writer's thread
  if (workspace.model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the autosave failed");
}
BENCHMARK(BM_PausedLiveChangeWithAutosave)
    ->ArgName("point/block/range")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

void BM_MoveActionBlock(benchmark::State& state) {
  Workspace workspace({});
  workspace.model.editing().setSelectedActionBlockID(workspace.zoomBlockAtCursor().id);
  bool later = false;
  for (auto _ : state) {
    const std::optional<TimelineActionBlock> block = workspace.model.editing().selectedActionBlock();
    if (!block) {
      state.SkipWithError("the moved block was not selected again");
      break;
    }
    workspace.model.laneEditing().moveActionBlock(*block, block->startTime + (later ? 0.02 : -0.02));
    later = !later;
  }
}
BENCHMARK(BM_MoveActionBlock)->Unit(benchmark::kMillisecond);

void BM_SetAudioVolumeAcrossAllSegments(benchmark::State& state) {
  Workspace workspace({});
  AudioRecordingAsset asset;
  asset.id = Uuid::random();
  asset.relativePath = "Assets/audio.m4a";
  workspace.model.setAudioAssets({asset});
  workspace.model.editing().setEditRangeStart(0.5);
  workspace.model.editing().setEditRangeEnd(999.5);
  bool loud = false;
  for (auto _ : state) {
    workspace.model.laneEditing().setAudioVolume(loud ? 150 : 50);
    loud = !loud;
  }
  if (workspace.model.timeline().audioVolumeBlocks.size() != 500) state.SkipWithError("not one block per segment");
}
BENCHMARK(BM_SetAudioVolumeAcrossAllSegments)->Unit(benchmark::kMillisecond);

void BM_ReconcileWithSelectedBlock(benchmark::State& state) {
  Workspace workspace({});
  workspace.model.editing().setSelectedActionBlockID(workspace.zoomBlockAtCursor().id);
  for (auto _ : state) workspace.model.editing().reconcileAfterTimelineChange(500.05);
  if (!workspace.model.editing().selectedActionBlockID()) state.SkipWithError("the block selection was lost");
}
BENCHMARK(BM_ReconcileWithSelectedBlock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
