// links: vorna_workspace
// What one edit of the timeline costs on a large project (10,000 actions, 500 segments in 100
// groups of five): the undo snapshot, the whole transaction in memory (snapshot, compute,
// commit, reconcile) with and without a selected action block, the same with its autosave
// into a temporary package, undo; and the drop index of a chunk drag over 500 chunks, the
// call made on every pointer move.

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

// 500 segments of 2 s; with `groupsOfFive`, every five form a group (100 groups).
TimelineProject largeTimeline(bool groupsOfFive) {
  TimelineProject timeline = TimelineProject::empty();
  timeline.id = Uuid::random();
  timeline.duration = 1000;
  for (int i = 0; i < 500; ++i) timeline.segments.push_back({Uuid::random(), std::nullopt, i * 2.0, i * 2.0 + 2, 0});
  if (groupsOfFive) {
    for (int g = 0; g < 100; ++g) {
      RecordingSegmentGroup group{Uuid::random(), {}};
      for (int k = 0; k < 5; ++k) group.segmentIDs.push_back(timeline.segments[static_cast<std::size_t>(g * 5 + k)].id);
      timeline.segmentGroups.push_back(group);
    }
  }
  bench::addLiveChanges(timeline, 10'000);
  return timeline;
}

// One workspace paused on the large timeline; `package` empty for a workspace without a
// project store (its autosave does nothing).
struct Workspace {
  explicit Workspace(const fs::path& package, bool groupsOfFive = true)
      : capture(CaptureServices::linuxPlatform()),
        model({capture, clock, folders},
              package.empty() ? nullptr
                              : std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())) {
    model.setTimeline(largeTimeline(groupsOfFive));
    model.setRecordingState(RecordingState::paused);
    model.setElapsedTime(model.timeline().duration);
    model.playback().setPlaybackTime(500);
    model.editing().setSegmentSelection({model.timeline().segments[250].id}, std::nullopt);
  }
  void selectActionBlock() {
    const auto blocks = actionBlocks(model.timeline(), model.projectMetadata().compositionState);
    model.editing().setSelectedActionBlockID(blocks[blocks.size() / 2].id);
  }

  CaptureServices capture;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
};

// An edit that only stamps the timeline, reconciled at the cursor: every fixed cost of a
// structural edit, without the cost of any particular operation.
TimelineEditOutcome stampEdit(RecordingWorkspaceModel& model) {
  return model.editing().runTimelineEdit({
      .compute =
          [](const TimelineProject& current) {
            TimelineProject next = current;
            next.updatedAt = Date(next.updatedAt.secondsSince1970() + 1);
            return next;
          },
      .reconcile = Reconciliation::atCurrentTime,
  });
}

void BM_UndoSnapshot(benchmark::State& state) {
  Workspace workspace({});
  for (auto _ : state) workspace.model.editing().pushUndoSnapshot();  // the stack stays at its 20 entries
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMicrosecond);

void BM_ReconcileWithoutSelectedBlock(benchmark::State& state) {
  Workspace workspace({});
  for (auto _ : state) workspace.model.editing().reconcileAfterTimelineChange(500);
}
BENCHMARK(BM_ReconcileWithoutSelectedBlock)->Unit(benchmark::kMicrosecond);

void BM_ReconcileWithSelectedBlock(benchmark::State& state) {
  Workspace workspace({});
  workspace.selectActionBlock();
  for (auto _ : state) workspace.model.editing().reconcileAfterTimelineChange(500);
  if (!workspace.model.editing().selectedActionBlockID()) state.SkipWithError("the block selection was lost");
}
BENCHMARK(BM_ReconcileWithSelectedBlock)->Unit(benchmark::kMillisecond);

void BM_EditTransactionInMemory(benchmark::State& state) {
  Workspace workspace({});
  if (state.range(0) != 0) workspace.selectActionBlock();
  for (auto _ : state) {
    if (stampEdit(workspace.model) != TimelineEditOutcome::committed) state.SkipWithError("refused");
  }
}
BENCHMARK(BM_EditTransactionInMemory)->ArgName("selectedBlock")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EditTransactionWithAutosave(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  workspace.model.autosave(false);  // later saves rotate the backup, as every edit's save does
  for (auto _ : state) stampEdit(workspace.model);
  workspace.model.finishAutosaveNow();  // the saves are written on the writer's thread
  if (workspace.model.restore().autosaveStatus() != "Autosaved") state.SkipWithError("the autosave failed");
}
BENCHMARK(BM_EditTransactionWithAutosave)->Unit(benchmark::kMillisecond);

void BM_UndoAndRedoWithAutosave(benchmark::State& state) {
  const ScratchFolder scratch;
  Workspace workspace(scratch.path() / "Large.vorna");
  stampEdit(workspace.model);
  for (auto _ : state) {
    workspace.model.editing().undo();
    workspace.model.editing().redo();
  }
}
BENCHMARK(BM_UndoAndRedoWithAutosave)->Unit(benchmark::kMillisecond);

// 500 ungrouped segments: 500 chunks, one of them dragged across the timeline.
void BM_SegmentDropIndex500Chunks(benchmark::State& state) {
  Workspace workspace({}, false);
  const UuidSet dragged{workspace.model.timeline().segments[100].id};
  double pointer = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(workspace.model.editing().segmentDropIndex(dragged, pointer));
    pointer = pointer >= 1000 ? 0 : pointer + 7.3;
  }
}
BENCHMARK(BM_SegmentDropIndex500Chunks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna
