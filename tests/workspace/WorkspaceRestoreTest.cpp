// The restore owner on its own, beside a plain workspace that keeps the values it is given,
// over a real package in a temporary folder: when a take's ticks save, and when nothing is
// saved at all (no store, a closed workspace). The restore and the recovery dialog are tested
// through the model, with real takes (RecoveryTest.cpp, InterruptedTakeRestoreTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"
#include "workspace/WorkspaceAutosave.hpp"
#include "workspace/WorkspaceRestore.hpp"

namespace vorna {
namespace {

// The rest of the workspace as plain values. Each save the owner makes stamps the header
// once: `stamps` counts them.
class PlainWorkspace final : public RestoreWorkspace {
 public:
  WorkspaceState state = WorkspaceState::initial(Date::now(), std::nullopt);
  int stamps = 0;
  int takeOvers = 0;

  const ProjectMetadata& projectMetadata() const override { return state.projectMetadata; }
  const TimelineProject& timeline() const override { return state.timeline; }
  void setTimeline(TimelineProject timeline) override { state.timeline = std::move(timeline); }
  RecordingState recordingState() const override { return state.recordingState; }
  const RawRecordingAssets& rawAssets() const override { return state.rawAssets; }
  const AudioRecordingAssets& audioAssets() const override { return state.audioAssets; }
  void takeOverSavedWorkspace(const WorkspaceAutosaveSnapshot& snapshot) override {
    ++takeOvers;
    state.projectMetadata = snapshot.metadata;
    state.timeline = snapshot.timeline;
  }
  void takeOverRecordedMedia(RawRecordingAssets raw, AudioRecordingAssets audio, bool isAudioMuted) override {
    state.rawAssets = std::move(raw);
    state.audioAssets = std::move(audio);
    state.isAudioMuted = isAudioMuted;
  }
  void loadAudioWaveforms() override {}
  void keepRawAssets(RawRecordingAssets kept) override { state.rawAssets = std::move(kept); }
  void restAtTimelineEnd(RecordingState resting) override {
    state.recordingState = resting;
    state.elapsedTime = state.playbackTime = state.timeline.duration;
  }
  void clearActiveControlledSource() override { state.activeControlledSource.reset(); }
  std::optional<std::filesystem::path> mediaFileURL(std::string_view) const override { return std::nullopt; }
  MediaProbeWorker& probes() override { return probes_; }
  QCoro::Task<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path>) override {
    co_return RecordedVideoCheck::unusable;
  }
  void forgetMediaFileLocations() override {}
  void stampHeader() override {
    ++stamps;
    stampAutosaveHeader(state.projectMetadata, state, Date::now());
  }
  WorkspaceAutosaveSnapshot autosaveSnapshot(bool needsRecovery) const override {
    return makeAutosaveSnapshot(state, needsRecovery);
  }
  void stopRunningWork() override {}
  void resetToNewProject() override {}

 private:
  MediaProbeWorker probes_;
};

class WorkspaceRestoreTest : public test::TempDirTest {
 protected:
  std::shared_ptr<ProjectStorageManager> store =
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>());
  PlainWorkspace workspace;
};

// The recorded time counts from the last tick save, and a tick that reaches a second saves
// once, however far past the second it reaches.
TEST_F(WorkspaceRestoreTest, ATakesTicksSaveOnceASecondOfRecording) {
  struct Case {
    const char* what;
    std::vector<double> ticks;
    int saves;
  };
  const std::vector<double> tenTicks(10, 0.1);
  std::vector<double> elevenTicks = tenTicks;
  elevenTicks.push_back(0.1);
  const std::vector<Case> cases{
      {"ten ticks of 0.1 s stay short of a second", tenTicks, 0},
      {"the eleventh tick reaches it", elevenTicks, 1},
      {"one long tick saves once", {2.5}, 1},
      {"the count starts again at the save", {0.6, 0.6, 0.6}, 1},
      {"two seconds in halves save twice", {0.5, 0.5, 0.5, 0.5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainWorkspace plain;
    WorkspaceRestore restore(plain, store);
    for (const double tick : c.ticks) restore.takeTicked(tick);
    restore.finishAutosaveNow();
    EXPECT_EQ(plain.stamps, c.saves);
    if (c.saves > 0) {
      EXPECT_EQ(restore.autosaveStatus(), kAutosavedStatus);
      const std::optional<PackageSnapshot> saved = store->loadPackage();
      ASSERT_TRUE(saved);
      EXPECT_TRUE(saved->snapshot.recovery.needsRecovery) << "a take's saves ask for recovery";
    }
  }
}

TEST_F(WorkspaceRestoreTest, ANewProjectCountsItsTakesTimeAfresh) {
  WorkspaceRestore restore(workspace, store);
  restore.takeTicked(0.6);
  restore.forgetProject();
  restore.takeTicked(0.6);
  EXPECT_EQ(workspace.stamps, 0) << "the old project's time does not count";
  restore.takeTicked(0.5);
  EXPECT_EQ(workspace.stamps, 1);
  restore.finishAutosaveNow();
}

// Without a store nothing is read, written or counted as missing; the status stays.
TEST_F(WorkspaceRestoreTest, WithoutAStoreNothingIsRestoredOrSaved) {
  WorkspaceRestore restore(workspace, nullptr);
  restore.restoreAutosave();
  restore.autosave(false);
  restore.takeTicked(1.0);
  restore.finishAutosaveNow();
  EXPECT_EQ(workspace.takeOvers, 0);
  EXPECT_EQ(workspace.stamps, 0);
  EXPECT_EQ(restore.countMissingRawAssets({RawRecordingAsset{}}), 0);
  EXPECT_EQ(restore.autosaveStatus(), kAutosaveReadyStatus);
  EXPECT_FALSE(restore.packageLoadFailure());
}

// A package without recorded media goes at the close; a save asked for afterwards (a late
// tick, a view's last change) would make it again, and does nothing.
TEST_F(WorkspaceRestoreTest, AClosedWorkspaceSavesNothingMore) {
  WorkspaceRestore restore(workspace, store);
  restore.autosave(false);
  restore.finishAutosaveNow();
  ASSERT_TRUE(std::filesystem::exists(store->packageURL()));

  EXPECT_TRUE(test::runToEnd(restore.closePackage()));
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
  EXPECT_EQ(restore.autosaveStatus(), "Empty project discarded");

  restore.autosave(false);
  restore.takeTicked(1.0);
  restore.finishAutosaveNow();
  EXPECT_EQ(workspace.stamps, 1);
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
}

}  // namespace
}  // namespace vorna
