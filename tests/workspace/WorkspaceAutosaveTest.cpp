// Autosave into a real package, read back document by document: what the header takes from
// the live workspace, the snapshot, the recovery record, the status text, and failures of the
// file system on the way.
#include <gtest/gtest.h>

#include <limits>

#include "WorkspaceTestSupport.hpp"
#include "document/FaultInjectingFileSystem.hpp"
#include "document/Json.hpp"
#include "workspace/WorkspaceAutosave.hpp"

namespace vorna {
namespace {

using test::FaultInjectingFileSystem;
using test::FileOperation;
using test::PropertySignals;
using test::WorkspaceModelTest;

// Each test changes the workspace through a model, autosaves, and then decodes the files that
// landed in the package. The helpers here do the reading back and build the bindings and the
// timeline that the tests put into the workspace.
class WorkspaceAutosaveTest : public WorkspaceModelTest {
 protected:
  // Waits for outstanding autosaves before opening the file, so a test reads the result of its
  // latest save and not a document still being replaced.
  template <class T>
  T document(const std::filesystem::path& path) const {
    finishAutosaves();
    return json::decodeDocument<T>(test::readFile(path));
  }
  // Follows whichever store the fixture holds at the moment of the call. A test that swaps in a
  // store over a failing file system therefore gets that store's paths from here on.
  const ProjectPackagePaths& paths() const { return store->paths(); }

  // Entries of the package whose name starts with a dot (the atomic writes' temporary files).
  std::vector<std::string> hiddenEntries() const {
    // A save still under way may rightly own a temporary file, so only a finished one can be
    // judged by what it leaves behind. The iterator throws when the package folder does not exist,
    // so call this only after a save has made it.
    finishAutosaves();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(paths().packageURL)) {
      const std::string name = entry.path().filename().string();
      if (!name.empty() && name.front() == '.') names.push_back(name);
    }
    return names;
  }

  // Built from constants alone, so two calls give equal values. The tests rely on that: they set
  // one result in the model and compare the saved header with a fresh one.
  static SourceDefinition cameraBinding() {
    SourceDefinition camera = SourceDefinition::placeholder(SourceID::source1);
    camera.kind = SourceKind::cameraCapture;
    camera.displayName = test::kTestCameraName;
    camera.deviceID = test::kTestCameraID;
    return camera;
  }
  static SourceDefinition displayBinding() {
    SourceDefinition display = SourceDefinition::placeholder(SourceID::source2);
    display.kind = SourceKind::displayCapture;
    display.displayName = "Display 1";
    display.displayID = 1;
    return display;
  }
  // The segment gets a new random id on every call, so a test that needs to compare or refer to it
  // must keep the returned timeline. The duration is set by hand to match the 2.5 given to the
  // segment; change both together.
  static TimelineProject timelineWithOneSegment() {
    TimelineProject timeline = TimelineProject::empty();
    timeline.duration = 2.5;
    timeline.segments.push_back({Uuid::random(), std::nullopt, 0, 2.5, 0});
    return timeline;
  }
};

TEST_F(WorkspaceAutosaveTest, WritesTheWorkspaceIntoTheFiveDocuments) {
  const auto model = makeModel();
  // Kept in a variable because the assets and the segment selection below refer to this segment's
  // random id.
  const TimelineProject timeline = timelineWithOneSegment();
  RawRecordingAsset raw;
  raw.id = Uuid::random();
  raw.segmentID = timeline.segments.front().id;
  raw.kind = SourceKind::cameraCapture;
  raw.relativePath = "Assets/ABCDEF12-source1-cameraCapture.mov";
  // A whole second, as the documents drop fractions of a second. With a fraction here, the saved
  // assets would no longer equal the live ones further down.
  raw.createdAt = Date(1'800'000'000);
  AudioRecordingAsset audio;
  audio.id = Uuid::random();
  audio.segmentID = raw.segmentID;
  audio.inputID = test::kTestMicrophone;
  audio.inputName = "Test Sine";
  audio.relativePath = "Assets/audio-ABCDEF12.m4a";
  audio.createdAt = Date(1'800'000'000);
  // Differs from the default composition in one zoom level, which is enough to tell whether a
  // document took the live composition or kept the default.
  CompositionState live = CompositionState::defaultState();
  live.source2Zoom = ZoomLevel::oneFifty;

  model->setSource1(cameraBinding());
  model->setSource2(displayBinding());
  model->setSelectedAudioInput(AudioInputDefinition{test::kTestMicrophone, "Test Sine"});
  model->setTimeline(timeline);
  model->setRecordingState(RecordingState::paused);
  model->setElapsedTime(2.5);
  model->playback().setPlaybackTime(1.25);
  model->setIsSafeZonesVisible(false);
  model->setIsTransitionPreviewVisible(false);
  model->setIsRecordCountdownEnabled(false);
  model->editing().setSelectedActionID(Uuid::random());
  model->editing().setSelectedSegmentID(timeline.segments.front().id);
  // The start, 2.0, lies after the end, 0.5, on purpose: the snapshot is expected to return both
  // values as they were set, neither swapped nor clamped.
  model->editing().setEditRangeStart(2.0);
  model->editing().setEditRangeEnd(0.5);
  model->setCompositionState(live);
  model->setRawAssets({raw});
  model->setAudioAssets({audio});
  model->setIsAudioMuted(true);
  // Transient state that is never saved.
  model->editing().setSelectedShapeID(Uuid::random());
  model->setRecordCountdownValue(2);
  model->exports().setExportDraftName("Not saved");

  // Read before the save starts, so it is a lower bound for the date the save stamps into the
  // header.
  const Date beforeSave = Date::now();
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");

  // Refers to the model's live header, which the save itself has filled in from the bindings, the
  // audio input and the clock.
  const ProjectMetadata& header = model->projectMetadata();
  EXPECT_EQ(header.source1, cameraBinding());
  EXPECT_EQ(header.source2, displayBinding());
  EXPECT_EQ(header.audioInput, (AudioInputDefinition{test::kTestMicrophone, "Test Sine"}));
  EXPECT_EQ(header.compositionState, CompositionState::defaultState()) << "the timeline holds a segment";
  EXPECT_LE(beforeSave, header.updatedAt) << "stamped now";
  EXPECT_EQ(model->timeline(), timeline) << "the timeline's own date is left alone";

  // The header in memory keeps its fraction of a second while the documents hold whole seconds, so
  // the expected value is a copy with both dates cut down the same way.
  ProjectMetadata savedHeader = header;
  savedHeader.createdAt = header.createdAt.wholeSeconds();
  savedHeader.updatedAt = header.updatedAt.wholeSeconds();
  EXPECT_EQ(document<ProjectMetadata>(paths().projectJSON), savedHeader);
  // Only the id and the segments are compared with the live timeline, which leaves its date out.
  // The snapshot's timeline can be compared whole below, because both sides have then been through
  // a document.
  const auto savedTimeline = document<TimelineProject>(paths().timelineJSON);
  EXPECT_EQ(savedTimeline.id, timeline.id);
  EXPECT_EQ(savedTimeline.segments, timeline.segments);
  EXPECT_EQ(document<std::vector<RawRecordingAsset>>(paths().assetsJSON), model->rawAssets());

  const auto snapshot = document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON);
  EXPECT_EQ(snapshot.metadata, savedHeader);
  EXPECT_EQ(snapshot.timeline, savedTimeline);
  EXPECT_EQ(snapshot.recordingState, RecordingState::paused);
  EXPECT_EQ(snapshot.elapsedTime, 2.5);
  EXPECT_EQ(snapshot.playbackTime, 1.25);
  EXPECT_FALSE(snapshot.isSafeZonesVisible);
  EXPECT_FALSE(snapshot.isTransitionPreviewVisible);
  EXPECT_FALSE(snapshot.isRecordCountdownEnabled);
  EXPECT_EQ(snapshot.selectedActionID, model->editing().selectedActionID());
  EXPECT_EQ(snapshot.selectedSegmentID, model->editing().selectedSegmentID());
  EXPECT_EQ(snapshot.editRangeStart, 2.0);
  EXPECT_EQ(snapshot.editRangeEnd, 0.5);
  EXPECT_EQ(snapshot.compositionState, live) << "the snapshot always has the live composition";
  EXPECT_EQ(snapshot.rawAssets, model->rawAssets());
  EXPECT_EQ(snapshot.audioAssets, model->audioAssets());
  EXPECT_TRUE(snapshot.isAudioMuted);

  // The date comes from the header, cut to whole seconds, and the duration from the timeline. A
  // paused take needs no recovery. The same record is expected twice: inside the snapshot and as a
  // document of its own.
  const ProjectRecoveryMetadata expectedRecovery{
      .projectID = header.id,
      .projectName = "Untitled Vorna Project",
      .updatedAt = header.updatedAt.wholeSeconds(),
      .timelineDuration = 2.5,
      .lastKnownRecordingState = RecordingState::paused,
      .needsRecovery = false,
  };
  EXPECT_EQ(snapshot.recovery, expectedRecovery);
  EXPECT_EQ(document<ProjectRecoveryMetadata>(paths().recoveryJSON), expectedRecovery);
  EXPECT_TRUE(hiddenEntries().empty());

  // The snapshot builder dates the record with the header it carries, to the instant.
  WorkspaceState state = WorkspaceState::initial(Date(1'800'000'000.25), std::nullopt);
  // Stamping comes first because the snapshot takes its date from the header. Nothing passes
  // through a document here, so the fraction survives: the record must say 1'800'000'100.75, not
  // the 1'800'000'000.25 the state was created with.
  stampAutosaveHeader(state.projectMetadata, state, Date(1'800'000'100.75));
  EXPECT_EQ(makeAutosaveSnapshot(state, true).recovery.updatedAt, Date(1'800'000'100.75));
}

// Two saves with different live compositions: the first with an empty timeline, which the header
// follows, the second with a segment present, from which point the header keeps what it had. The
// snapshot follows the live composition both times.
TEST_F(WorkspaceAutosaveTest, TheHeaderTakesTheLiveCompositionOnlyWhileTheTimelineIsEmpty) {
  const auto model = makeModel();
  CompositionState first = CompositionState::defaultState();
  first.isInverted = true;
  model->setCompositionState(first);
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->projectMetadata().compositionState, first);
  EXPECT_EQ(document<ProjectMetadata>(paths().projectJSON).compositionState, first);
  EXPECT_EQ(document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON).compositionState, first);

  // A take has just opened its first segment: duration 0, but the timeline is no longer empty.
  TimelineProject started = TimelineProject::empty();
  // Has no value where the finished segment of the helper has 2.5, and the timeline's duration
  // stays 0. A check for emptiness that looked at the duration instead of the segments would
  // wrongly let the header change here.
  started.segments.push_back({Uuid::random(), std::nullopt, 0, std::nullopt, 0});
  model->setTimeline(started);
  // Starts from the first composition and changes only a zoom, so the header still equalling the
  // first one proves that the second save did not touch it.
  CompositionState second = first;
  second.source1Zoom = ZoomLevel::twoHundred;
  model->setCompositionState(second);
  model->autosave(true);
  finishAutosaves();
  EXPECT_EQ(model->projectMetadata().compositionState, first);
  EXPECT_EQ(document<ProjectMetadata>(paths().projectJSON).compositionState, first);
  EXPECT_EQ(document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON).compositionState, second);
}

TEST_F(WorkspaceAutosaveTest, TheRecoveryRecordFollowsTheTake) {
  const auto model = makeModel();
  model->setRecordingState(RecordingState::recording);
  model->setTimeline(timelineWithOneSegment());

  // The second round shows that the flag and the matching dates hold for repeated saves during a
  // take, not just for the first.
  for (int tick = 0; tick < 2; ++tick) {
    model->autosave(model->isCaptureActive());
    finishAutosaves();
    const auto recovery = document<ProjectRecoveryMetadata>(paths().recoveryJSON);
    EXPECT_TRUE(recovery.needsRecovery);
    EXPECT_EQ(recovery.lastKnownRecordingState, RecordingState::recording);
    EXPECT_EQ(recovery.timelineDuration, 2.5);
    // Both dates are read from documents and so are already in whole seconds; they can be compared
    // without rounding.
    EXPECT_EQ(recovery.updatedAt, document<ProjectMetadata>(paths().projectJSON).updatedAt);
    const auto snapshot = document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON);
    EXPECT_EQ(snapshot.recovery, recovery);
    EXPECT_EQ(snapshot.recovery.updatedAt, snapshot.metadata.updatedAt);
  }

  // The third save of this test. It turns the flag off in the current record, while the backup
  // checked at the end holds the workspace from the second round of the loop, still flagged.
  model->setRecordingState(RecordingState::paused);
  model->autosave(false);
  finishAutosaves();
  const auto recovery = document<ProjectRecoveryMetadata>(paths().recoveryJSON);
  EXPECT_FALSE(recovery.needsRecovery);
  EXPECT_EQ(recovery.lastKnownRecordingState, RecordingState::paused);
  // The workspace document of the save before was rotated into the backup.
  EXPECT_TRUE(document<WorkspaceAutosaveSnapshot>(paths().workspaceBackupJSON).recovery.needsRecovery);
}

TEST_F(WorkspaceAutosaveTest, AutosavedIsAnnouncedOnceOverSeveralSaves) {
  const auto model = makeModel();
  // Attached after the model is built, so only signals caused by the saves count. The status text
  // changes on the first save and is merely set again, if at all, on the next two.
  PropertySignals announced(test::propertyHolders(*model));
  for (int i = 0; i < 3; ++i) {
    model->autosave(false);
    finishAutosaves();
  }
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
  // The header is written in place on every save, so it is announced every time.
  EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{{"autosaveStatus", 1}, {"projectMetadata", 3}}));
}

TEST_F(WorkspaceAutosaveTest, AFailedSaveSaysSoLosesNothingAndTheNextSaveWritesEverything) {
  // The store writes through this file system, and the test keeps a share of it so that it can
  // switch failures on and off between saves. The store has to be replaced before the model is
  // made.
  const auto files = std::make_shared<FaultInjectingFileSystem>();
  store = makeStore(files);
  const auto model = makeModel();
  // A complete save with the recording state idle. It puts every document in place, so the checks
  // after the failure can tell an old document from a new one.
  model->autosave(false);
  finishAutosaves();
  ASSERT_EQ(model->restore().autosaveStatus(), "Autosaved");
  // Attached once the status already reads "Autosaved", so the count at the end covers only the
  // change to the failure text and the change back.
  PropertySignals announced(test::propertyHolders(*model));

  // The timeline document cannot be written: the header before it is, nothing after it.
  files->failOn(FileOperation::writeNewFile, ".timeline.json.");
  model->setSource1(cameraBinding());
  model->setRecordingState(RecordingState::paused);
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave failed: Input/output error") << "with why";
  EXPECT_EQ(model->projectMetadata().source1, cameraBinding()) << "the header keeps what was written into it";
  EXPECT_EQ(document<ProjectMetadata>(paths().projectJSON).source1, cameraBinding());
  EXPECT_NO_THROW(document<TimelineProject>(paths().timelineJSON)) << "the old timeline document is whole";
  // The live state is paused by now, but the workspace and recovery documents come after the
  // timeline in the order of writing, so both still say idle from the first save.
  EXPECT_EQ(document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON).recordingState, RecordingState::idle);
  EXPECT_EQ(document<ProjectRecoveryMetadata>(paths().recoveryJSON).lastKnownRecordingState, RecordingState::idle);
  // The write that failed must not leave its temporary file in the package either.
  EXPECT_TRUE(hiddenEntries().empty());

  // The disk is fine again: the next save writes every document anew.
  files->clearFailures();
  // Nothing in the workspace has changed since the failed save, so this one must write without
  // waiting for a further edit.
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
  const auto snapshot = document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON);
  EXPECT_EQ(snapshot.recordingState, RecordingState::paused);
  EXPECT_EQ(snapshot.metadata.source1, cameraBinding());
  EXPECT_EQ(document<ProjectRecoveryMetadata>(paths().recoveryJSON).lastKnownRecordingState, RecordingState::paused);
  EXPECT_EQ(announced.count("autosaveStatus"), 2) << "failed, then saved again";
}

TEST_F(WorkspaceAutosaveTest, APackageFolderThatCannotBeMadeFailsTheSave) {
  const auto files = std::make_shared<FaultInjectingFileSystem>();
  // Set before the store and the model exist, so creating a folder fails from the very start,
  // whichever path is asked for.
  files->failOn(FileOperation::createDirectories, FaultInjectingFileSystem::anyPath());
  store = makeStore(files);
  const auto model = makeModel();
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave failed: Input/output error");
  // Checks on disk that neither building the store and the model nor the failed save left a
  // package folder.
  EXPECT_FALSE(std::filesystem::exists(paths().packageURL));
}

// Every failed save says why, for as long as it fails: a full disk, or a folder where the
// workspace document belongs (which fails every save until it is moved away).
TEST_F(WorkspaceAutosaveTest, AFailedSaveSaysWhy) {
  const auto files = std::make_shared<FaultInjectingFileSystem>();
  store = makeStore(files);
  const auto model = makeModel();
  // The pattern has a dot on both sides, so it matches the temporary file of the header and not
  // project.json itself. The thrown error carries its own code, and the status is expected to show
  // that code's message rather than the text "Cannot write the file".
  files->raiseOn(FileOperation::writeNewFile, FaultInjectingFileSystem::nameContains(".project.json."), [] {
    throw std::filesystem::filesystem_error("Cannot write the file",
                                            std::make_error_code(std::errc::no_space_on_device));
  });
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave failed: No space left on device");

  files->clearFailures();
  // A file in this place would make create_directories fail, so it is removed first; remove
  // accepts a path that does not exist.
  std::filesystem::remove(paths().workspaceJSON);
  std::filesystem::create_directories(paths().workspaceJSON);
  // The second save matters: if the first had moved the folder aside, as it rotates a workspace
  // document into the backup, the second would succeed and the status would change.
  for (int save = 0; save < 2; ++save) {
    model->autosave(false);
    finishAutosaves();
    EXPECT_EQ(model->restore().autosaveStatus(), "Autosave failed: Is a directory");
  }
}

TEST_F(WorkspaceAutosaveTest, WithoutAStoreNothingIsWrittenOrChanged) {
  // The model gets no store at all, although the fixture may still hold one.
  const auto model = makeModel(nullptr);
  model->setSource1(cameraBinding());
  // A copy, because projectMetadata() refers to the live header and comparing that with itself
  // would prove nothing. It is taken after the camera is set, and must still match after both
  // saves, so the binding is not carried into the header.
  const ProjectMetadata before = model->projectMetadata();
  PropertySignals announced(test::propertyHolders(*model));

  model->autosave(true);

  finishAutosaves();
  model->autosave(false);
  finishAutosaves();
  EXPECT_TRUE(announced.signalled().empty());
  EXPECT_EQ(model->projectMetadata(), before);
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave ready");
  // Looks at the whole test folder rather than the package, so a file written anywhere in it would
  // be noticed.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A number the documents cannot hold never gets into the workspace, so it never stops a save.
TEST_F(WorkspaceAutosaveTest, ANonFiniteTimeNeverMakesTheSaveFail) {
  const auto model = makeModel();
  // A valid time goes in first, so the check at the end can tell a refused NaN, which leaves 1.5
  // standing, from one replaced by some default.
  model->playback().setPlaybackTime(1.5);
  model->playback().setPlaybackTime(std::numeric_limits<double>::quiet_NaN());
  // Infinities of both signs go through two other setters. The save must still succeed, which
  // covers these fields even though their stored values are not checked.
  model->setElapsedTime(std::numeric_limits<double>::infinity());
  model->editing().setEditRangeEnd(-std::numeric_limits<double>::infinity());
  model->autosave(false);
  finishAutosaves();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
  EXPECT_EQ(document<WorkspaceAutosaveSnapshot>(paths().workspaceJSON).playbackTime, 1.5);
}

}  // namespace
}  // namespace vorna
