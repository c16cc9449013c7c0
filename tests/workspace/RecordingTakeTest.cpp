// Recording takes through the real capture services: a display, painted test windows, the
// lavfi test camera and a sine microphone of the test's own on the test sound server. The
// clock is manual, so ticks and countdown seconds fall exactly when a test moves it; the
// recorders write real files into a package in a temporary folder.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>
#include <iterator>
#include <set>

#include "TakeTestSupport.hpp"

namespace vorna {
namespace {

using test::fileBytes;
using test::runEventsUntil;
using test::runToEnd;
using test::upperPrefix;
using RecordingTakeTest = test::TakeTest;

TEST_F(RecordingTakeTest, FreshTakeRecordsItsFilesAndPausesWithTwoSaves) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Take"), 1250, 80, 240, 180);
  model->sources().selectSource(option(SourceKind::displayCapture), SourceID::source1);
  model->sources().selectSource(windowOption(window), SourceID::source2);
  useMicrophone();
  // A new project whose timeline holds only a shape: the shape stays, the take starts at 0.
  TimelineProject withShape = model->timeline();
  ShapeClip shape;
  shape.id = Uuid::random();
  shape.endTime = 4;
  withShape.shapeClips.push_back(shape);
  model->setTimeline(withShape);
  ASSERT_TRUE(runEventsUntil([&] { return model->previews().sourcePreviewFrames().size() == 2; }));
  model->finishAutosaveNow();
  files->saves.clear();

  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  EXPECT_EQ(model->captureStatus(), "Raw and audio capture active");
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_TRUE(model->take().isRecording());
  EXPECT_FALSE(model->take().canStartRecording());
  EXPECT_TRUE(model->take().hasRecordingTimer());
  EXPECT_EQ(files->saves, std::vector<bool>{true}) << "saved with the recovery record as the take starts";

  const TimelineProject& timeline = model->timeline();
  ASSERT_EQ(timeline.segments.size(), 1U);
  const RecordingSegment segment = timeline.segments[0];
  EXPECT_EQ(segment.startTime, 0);
  EXPECT_TRUE(segment.isOpen());
  ASSERT_EQ(timeline.actions.size(), 1U);
  EXPECT_EQ(timeline.actions[0].timestamp, 0);
  EXPECT_EQ(timeline.actions[0].type, TimelineActionType::layout(model->compositionState()));
  EXPECT_EQ(timeline.shapeClips, std::vector<ShapeClip>{shape});
  EXPECT_EQ(timeline.id, model->projectMetadata().id);

  const std::string prefix = "Assets/" + upperPrefix(segment.id);
  ASSERT_EQ(model->rawAssets().size(), 2U);
  EXPECT_EQ(model->rawAssets()[0].relativePath, prefix + "-source1-displayCapture.mp4");
  EXPECT_EQ(model->rawAssets()[1].relativePath, prefix + "-source2-windowCapture.mp4");
  for (const RawRecordingAsset& asset : model->rawAssets()) {
    EXPECT_EQ(asset.segmentID, segment.id);
    EXPECT_TRUE(asset.sourceAspectRatio) << "taken from the slot's picture";
  }
  ASSERT_EQ(model->audioAssets().size(), 1U);
  EXPECT_EQ(model->audioAssets()[0].relativePath, "Assets/audio-" + upperPrefix(segment.id) + ".m4a");
  EXPECT_EQ(model->source1().rawFilePath, model->rawAssets()[0].relativePath);
  EXPECT_EQ(model->source2().rawFilePath, model->rawAssets()[1].relativePath);
  EXPECT_TRUE(savedNeedsRecovery());

  // Ticks: the clock follows the (manual) monotonic time; the eleventh tick saves.
  clock.advance(std::chrono::milliseconds(1000));
  EXPECT_DOUBLE_EQ(model->elapsedTime(), 1.0);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 1.0);
  EXPECT_EQ(model->take().elapsedTimeText(), "00:01");
  EXPECT_EQ(files->saves.size(), 1U) << "ten ticks do not save";
  clock.advance(std::chrono::milliseconds(100));
  model->finishAutosaveNow();  // the tick's save is written on the writer's thread
  EXPECT_EQ(files->saves, (std::vector<bool>{true, true}));
  test::runEventLoopFor(1200);  // the recorders write for real
  clock.advance(std::chrono::milliseconds(400));

  files->saves.clear();
  pause();
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(model->captureStatus(), "Raw capture stopped");
  EXPECT_FALSE(model->take().hasRecordingTimer());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_EQ(files->saves, (std::vector<bool>{true, false})) << "inside the stop, then at the end of the pause";
  EXPECT_FALSE(savedNeedsRecovery());
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  EXPECT_DOUBLE_EQ(*model->timeline().segments[0].endTime, 1.5);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 1.5);
  EXPECT_DOUBLE_EQ(model->playback().playbackTime(), 1.5);
  EXPECT_TRUE(model->take().canStartRecording());
  EXPECT_EQ(model->previewManager().activeSlots(), (std::set<SourceID>{SourceID::source1, SourceID::source2}))
      << "the live previews run again";
  for (const RawRecordingAsset& asset : model->rawAssets()) {
    EXPECT_GT(std::filesystem::file_size(packageFile(asset.relativePath)), 0U) << asset.relativePath;
  }
  EXPECT_GT(std::filesystem::file_size(packageFile(model->audioAssets()[0].relativePath)), 0U);
}

TEST_F(RecordingTakeTest, CountdownStepsOneSecondApartThenRecords) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  QSignalSpy values(model.get(), &RecordingWorkspaceModel::recordCountdownValueChanged);
  bool done = false;
  test::detail::markDone(model->take().startRecording(), done);

  EXPECT_EQ(model->recordingState(), RecordingState::countdown);
  EXPECT_EQ(model->recordCountdownValue(), 3);
  EXPECT_EQ(model->captureStatus(), "Recording starts in 3");
  EXPECT_FALSE(model->isPreparingRecording()) << "not while counting down";
  EXPECT_FALSE(model->take().canStartRecording());
  clock.advance(std::chrono::milliseconds(999));
  EXPECT_EQ(model->recordCountdownValue(), 3);
  ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
  EXPECT_EQ(model->recordingState(), RecordingState::countdown) << "a countdown cannot be paused";
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runEventsUntil([&] { return model->recordCountdownValue() == 2; }));
  EXPECT_EQ(model->captureStatus(), "Recording starts in 2");
  clock.advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(runEventsUntil([&] { return model->recordCountdownValue() == 1; }));
  clock.advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(runEventsUntil([&] { return done; }));
  EXPECT_EQ(model->recordingState(), RecordingState::recording);
  EXPECT_EQ(model->recordCountdownValue(), std::nullopt);
  EXPECT_EQ(model->captureStatus(), "Raw capture active");
  EXPECT_EQ(values.count(), 4) << "3, 2, 1, none";
  EXPECT_EQ(model->timeline().segments.size(), 1U);
}

// After the countdown the take is starting ("Starting…") until it records, here held by a
// microphone whose stream does not start yet: a Pause pressed then (the panel's, the tray's or the
// global key's, which all come here) is kept, and ends the take as soon as it records. In the
// countdown a Pause does nothing.
TEST_F(RecordingTakeTest, APauseWhileTheTakeIsStartingEndsItAsSoonAsItRecords) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  capture.microphones->shut();
  QSignalSpy states(model.get(), &RecordingWorkspaceModel::recordingStateChanged);
  const auto started = std::make_shared<bool>(false);
  test::detail::markDone(model->take().startRecording(), started);
  ASSERT_TRUE(runEventsUntil([&] { return model->recordingState() == RecordingState::countdown; }));
  EXPECT_FALSE(model->take().isTakeStarting()) << "counting down";
  EXPECT_FALSE(model->take().canPauseRecording());
  ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
  ASSERT_TRUE(runEventsUntil([&] {
    clock.advance(std::chrono::milliseconds(100));  // the countdown's seconds
    return model->take().isTakeStarting();
  }));
  EXPECT_TRUE(model->take().canPauseRecording());

  const auto paused = std::make_shared<bool>(false);
  test::detail::markDone(model->take().pauseRecording(), paused);
  test::runEventLoopFor(300);
  EXPECT_FALSE(*paused) << "the take has not recorded yet";
  EXPECT_TRUE(model->take().isTakeStarting());
  EXPECT_NE(model->recordingState(), RecordingState::recording);

  // The start is held where the microphone's stream starts (its thread may come there late).
  ASSERT_TRUE(runEventsUntil([&] { return capture.microphones->waiting() == 1; }));
  capture.microphones->open();  // the stream starts, and the take records
  ASSERT_TRUE(runEventsUntil([&] { return *paused && *started; })) << model->captureStatus();
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_FALSE(model->take().isTakeStarting());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_GE(states.count(), 3) << "countdown, recording, paused";
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  EXPECT_FALSE(model->timeline().segments[0].isOpen());
  // The camera's file, when its first picture came before the pause; without one, no record.
  ASSERT_LE(model->rawAssets().size(), 1U);
  for (const RawRecordingAsset& asset : model->rawAssets()) {
    EXPECT_TRUE(std::filesystem::exists(packageFile(asset.relativePath))) << asset.relativePath;
  }
  EXPECT_LE(model->audioAssets().size(), 1U);
  EXPECT_FALSE(savedNeedsRecovery());
}

// A take paused before its camera's first picture (Pause pressed as the take starts, a camera
// slow to deliver): the camera's recorder made no file, and its record goes with it, while the
// take keeps its place and its other files. A record of no file would be taken for a file lost
// from the package, and the project would ask for recovery each time it opens.
TEST_F(RecordingTakeTest, ATakePausedBeforeItsCamerasFirstPictureKeepsNoRecordOfTheFileNeverMade) {
  // The camera gives its first ten pictures as it opens (the live picture's), and the next
  // one six seconds later.
  capture.cameras->add(test::kTestCameraID,
                       "testsrc2=size=320x180:rate=30,format=yuyv422,setpts='PTS+if(gte(N,10),6/TB,0)',"
                       "realtime=limit=100");
  model->sources().selectSource(option(SourceKind::displayCapture), SourceID::source1);
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source2);
  test::runEventLoopFor(1000);
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  clock.advance(std::chrono::milliseconds(500));
  ASSERT_EQ(model->rawAssets().size(), 2U);
  const std::string display = model->rawAssets()[0].relativePath;
  ASSERT_TRUE(runEventsUntil([&] { return std::filesystem::exists(packageFile(display)); }));
  // The take ends by the Pause, or before it by the camera's silence ("Camera capture was
  // interrupted."), as a busy machine may let that come first: either way it ends the same.
  pause();

  ASSERT_EQ(model->timeline().segments.size(), 1U);
  EXPECT_DOUBLE_EQ(*model->timeline().segments[0].endTime, 0.5) << "the take keeps its place";
  ASSERT_EQ(model->rawAssets().size(), 1U);
  EXPECT_EQ(model->rawAssets()[0].relativePath, display);
  EXPECT_EQ(model->source2().rawFilePath, std::nullopt);
  EXPECT_FALSE(savedNeedsRecovery());
  const auto saved = store->load();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->rawAssets.size(), 1U);

  model.reset();
  model = makeModel(clock);
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->timeline().segments.size(), 1U);
}

TEST_F(RecordingTakeTest, RefusedPermissionsStopTheStartWithTheirTextsMarksAndPanes) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Refused"), 1250, 400, 160, 120);
  struct Case {
    const char* what;
    std::function<void(test::ScriptedPermissionService&)> refuse;
    const char* status;
    std::set<SourceID> marked;
    PrivacyPane pane;
  };
  const std::vector<Case> cases = {
      {"screen recording",
       [](auto& p) { p.screenGranted = false; },
       "Capture blocked: screen capture required",
       {SourceID::source1},
       PrivacyPane::screenRecording},
      {"camera",
       [](auto& p) { p.camera = CaptureAuthorization::denied; },
       "Capture blocked: Camera access was not granted: add your user to the video group.",
       {SourceID::source2},
       PrivacyPane::camera},
      {"microphone",
       [](auto& p) { p.microphone = CaptureAuthorization::denied; },
       "Audio unavailable: Microphone access was not granted.",
       {},
       PrivacyPane::microphone},
  };
  model->sources().selectSource(windowOption(window), SourceID::source1);
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source2);
  useMicrophone();
  ASSERT_TRUE(runEventsUntil([&] { return !model->previewManager().isBusy(); }));
  // The choices' own saves are on disk before the cases count saves: on a busy machine the last
  // one was still being written as the cases began, and was counted in the microphone's, the
  // first case that waits (for the sound server's answer).
  model->finishAutosaveNow();
  const TimelineProject timeline = model->timeline();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *capture.permissions = test::ScriptedPermissionService{};
    c.refuse(*capture.permissions);
    model->previews().setLivePreviewUnavailableSourceIDs({});
    model->previews().setSourcePreviewErrorMessages({});
    files->saves.clear();
    const std::size_t panesBefore = capture.services->privacyPanes().requestCount(c.pane);

    record();
    EXPECT_EQ(model->captureStatus(), c.status);
    EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), c.marked);
    EXPECT_EQ(capture.services->privacyPanes().requestCount(c.pane), panesBefore + 1);
    EXPECT_EQ(model->recordingState(), RecordingState::idle);
    EXPECT_FALSE(model->isPreparingRecording());
    EXPECT_EQ(model->timeline(), timeline);
    EXPECT_TRUE(files->saves.empty());
    EXPECT_FALSE(model->captureManager().isRecording());
  }
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages().count(SourceID::source2), 0U);
}

TEST_F(RecordingTakeTest, ClosingDuringATakeStopsEverythingAndSavesWithoutRecovery) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  clock.advance(std::chrono::milliseconds(700));
  files->saves.clear();

  ASSERT_TRUE(runToEnd(model->closeWorkspace()));
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_DOUBLE_EQ(*model->timeline().segments.back().endTime, 0.7);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 0.7);
  EXPECT_DOUBLE_EQ(model->playback().playbackTime(), 0.7);
  EXPECT_FALSE(model->take().hasRecordingTimer());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
  EXPECT_TRUE(model->previews().sourcePreviewFrames().empty());
  EXPECT_EQ(files->saves, std::vector<bool>{false});
  EXPECT_FALSE(model->waveforms().isLoadingAudioWaveform(model->audioAssets().at(0).id)) << "no waveform load";
  EXPECT_TRUE(std::filesystem::exists(store->packageURL()));

  // Nothing starts after closing.
  ASSERT_TRUE(runToEnd(model->take().startRecording()));
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  model.reset();
}

// Closing while the start's permission gate waits for the sound server ends the start there.
// The answer that comes afterwards is kept for the microphone's row, but its refusal neither
// shows in the status nor opens the sound settings, and no take starts.
TEST_F(RecordingTakeTest, ClosingWhileTheGateAwaitsTheMicrophonesAnswerEndsTheStartThere) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  ASSERT_TRUE(runEventsUntil([&] { return !model->permissions().isRefreshing(); }));
  model->setIsRecordCountdownEnabled(false);
  capture.permissions->microphone = CaptureAuthorization::denied;
  capture.permissions->holdsMicrophoneAnswer = true;
  const std::size_t panesBefore = capture.services->privacyPanes().requestCount(PrivacyPane::microphone);

  const auto started = std::make_shared<bool>(false);
  test::detail::markDone(model->take().startRecording(), started);
  ASSERT_EQ(model->captureStatus(), "Checking microphone access");
  ASSERT_TRUE(runToEnd(model->closeWorkspace()));
  const std::string closedStatus = model->captureStatus();
  EXPECT_FALSE(*started) << "the answer has not come";

  capture.permissions->holdsMicrophoneAnswer = false;
  ASSERT_TRUE(runEventsUntil([&] { return *started; }));
  EXPECT_EQ(model->permissions().microphoneAuthorization(), CaptureAuthorization::denied);
  EXPECT_EQ(model->captureStatus(), closedStatus);
  EXPECT_EQ(capture.services->privacyPanes().requestCount(PrivacyPane::microphone), panesBefore);
  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_FALSE(model->captureManager().isRecording());
  model.reset();
}

// On a slow disk a take's saves, one a second, follow each other without a pause. The start
// ends once its own record is on disk, and the live controls open then, not only once the
// writer falls idle.
TEST_F(RecordingTakeTest, OnASlowDiskTheStartEndsOnceItsOwnSaveIsOnDiskWhileTheTakesSavesGoOn) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  model->setIsRecordCountdownEnabled(false);
  files->recoveryRecordMilliseconds = 250;
  const auto started = std::make_shared<bool>(false);
  test::detail::markDone(model->take().startRecording(), started);
  ASSERT_TRUE(runEventsUntil([&] { return model->recordingState() == RecordingState::recording; }));

  // A second of take every 150 ms: a save is always waiting or written.
  for (int round = 0; round < 12 && !*started; ++round) {
    clock.advance(std::chrono::seconds(1));
    runEventsUntil([] { return false; }, std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(*started) << "the start still waited while the take's saves went on";
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_TRUE(model->laneEditing().canEditShapes()) << "the live controls are open during the take";
  EXPECT_TRUE(savedNeedsRecovery());
  files->recoveryRecordMilliseconds = 0;
  pause();
  ASSERT_TRUE(runEventsUntil([&] { return *started; }));
  model.reset();
}

// A Pause that comes while the close stops the take (the tray's, or a shortcut's) waits for the
// take's end, as it waits for any stop under way: it ends once the take's files have ended.
TEST_F(RecordingTakeTest, APauseWhileTheCloseStopsTheTakeEndsOnceTheTakesFilesHaveEnded) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  clock.advance(std::chrono::milliseconds(700));

  const auto closed = std::make_shared<bool>(false);
  test::detail::markDone(model->closeWorkspace(), closed);
  ASSERT_TRUE(runEventsUntil([&] { return model->recordingState() == RecordingState::paused; }));
  ASSERT_FALSE(*closed);
  ASSERT_NE(model->captureStatus(), "Raw capture stopped") << "the close's stop of the recorders is under way";

  // The close says "Raw capture stopped" once every file of the take is closed.
  std::optional<std::string> statusWhenThePauseEnded;
  const auto pauseAndLook = [&]() -> QCoro::Task<void> {
    co_await model->take().pauseRecording();
    statusWhenThePauseEnded = model->captureStatus();
  };
  auto pause = pauseAndLook();
  ASSERT_TRUE(runEventsUntil([&] { return statusWhenThePauseEnded.has_value(); }));
  EXPECT_EQ(*statusWhenThePauseEnded, "Raw capture stopped") << "the Pause ended while the take's files were open";
  ASSERT_TRUE(runEventsUntil([&] { return *closed; }));
  EXPECT_DOUBLE_EQ(model->timeline().duration, 0.7);
  model.reset();
}

TEST_F(RecordingTakeTest, ClosingAProjectWithoutRecordedContentDeletesItsPackage) {
  struct Case {
    const char* what;
    bool takeBeforeFirstTick;
    bool deletionFails;
    const char* status;
    bool packageStays;
    // A file a take wrote whose segment is gone (the restore after a crash dropped it).
    const char* mediaOfADroppedTake = nullptr;
  };
  // A package holding media a take wrote is never deleted as empty: it is saved as it is
  // closed, and stays, with its files.
  const std::vector<Case> cases = {
      {"never recorded", false, false, "Empty project discarded", false},
      {"a take ended before its first tick (its files are written)", true, false, "Autosaved", true},
      {"deletion fails", false, true, "Empty project cleanup failed", true},
      {"the media of a dropped take", false, false, "Autosaved", true, "A1B2C3D4-source1-cameraCapture.mp4"},
      {"the microphone file of a dropped take", false, false, "Autosaved", true, "audio-A1B2C3D4.m4a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(store->packageURL());
    model = makeModel(clock);
    ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
    model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);  // saves: the package exists
    if (c.takeBeforeFirstTick) {
      record();
      pause();
      ASSERT_EQ(model->timeline().segments.size(), 1U);
      EXPECT_EQ(model->timeline().segments[0].endTime, 0.0);
    }
    if (c.mediaOfADroppedTake) {
      std::filesystem::create_directories(store->paths().assetsDirectory);
      std::ofstream(store->paths().assetsDirectory / c.mediaOfADroppedTake) << "800 KB of playable recording";
    }
    files->failPackageDeletion = c.deletionFails;
    model->finishAutosaveNow();
    files->saves.clear();
    ASSERT_TRUE(runToEnd(model->closeWorkspace()));
    EXPECT_EQ(model->restore().autosaveStatus(), c.status);
    EXPECT_EQ(std::filesystem::exists(store->packageURL()), c.packageStays);
    if (c.mediaOfADroppedTake) {
      EXPECT_TRUE(std::filesystem::exists(store->paths().assetsDirectory / c.mediaOfADroppedTake));
    }
    if (c.packageStays && !c.deletionFails) {
      EXPECT_EQ(files->saves, std::vector<bool>{false}) << "saved once more as it is closed";
    } else {
      EXPECT_TRUE(files->saves.empty()) << "nothing is saved";
    }
    files->failPackageDeletion = false;
    model.reset();
  }
}

// What a failed capture start must put back, as a user would see it.
struct Workspace {
  double elapsedTime;
  double playbackTime;
  CompositionState compositionState;
  TimelineProject timeline;
  RawRecordingAssets rawAssets;
  AudioRecordingAssets audioAssets;
  SourceDefinition source1;
  SourceDefinition source2;
  RecordingState recordingState;

  static Workspace of(const RecordingWorkspaceModel& m) {
    return {m.elapsedTime(),      m.playback().playbackTime(),
            m.compositionState(), m.timeline(),
            m.rawAssets(),        m.audioAssets(),
            m.source1(),          m.source2(),
            m.recordingState()};
  }
  friend bool operator==(const Workspace&, const Workspace&) = default;
};

TEST_F(RecordingTakeTest, CaptureFailureAfterCountdownFromPausedPutsEverythingBack) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Closing soon"), 1250, 300, 200, 150);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  clock.advance(std::chrono::milliseconds(500));
  pause();
  const Workspace before = Workspace::of(*model);
  windows.x.destroy(window);
  windows.x.sync();

  files->saves.clear();
  model->setIsRecordCountdownEnabled(true);
  bool done = false;
  test::detail::markDone(model->take().startRecording(), done);
  ASSERT_TRUE(runEventsUntil([&] { return model->recordingState() == RecordingState::countdown; }))
      << "after the microphone check";
  for (const int next : {2, 1}) {
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(runEventsUntil([&] { return model->recordCountdownValue() == next; }));
  }
  clock.advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(runEventsUntil([&] { return done; }));

  EXPECT_EQ(Workspace::of(*model), before) << "clock, cursor, composition, timeline, assets and slots";
  const std::string status = model->captureStatus();
  EXPECT_EQ(status.rfind("Capture failed: ", 0), 0U) << status;
  EXPECT_NE(status.find("is unavailable."), std::string::npos) << status;
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_TRUE(model->take().canStartRecording());
  EXPECT_TRUE(files->saves.empty()) << "a rollback saves nothing";
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_TRUE(runEventsUntil([&] { return test::recordingStreamsOf(microphone.name()) == 0; }))
      << "the microphone that started first is stopped";
}

TEST_F(RecordingTakeTest, SecondTakeOpensItsOwnSegmentAndFilesAndEmptiesUndo) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  record();
  clock.advance(std::chrono::milliseconds(600));
  test::runEventLoopFor(500);
  pause();
  const RawRecordingAsset first = model->rawAssets().at(0);
  const std::string firstVideo = fileBytes(packageFile(first.relativePath));
  const std::string firstAudio = fileBytes(packageFile(model->audioAssets().at(0).relativePath));
  ASSERT_FALSE(firstVideo.empty());
  model->laneEditing().addHighlightMarker();
  model->laneEditing().addHighlightMarker();
  model->editing().undo();
  ASSERT_FALSE(model->editing().undoStack().empty());
  ASSERT_FALSE(model->editing().redoStack().empty());

  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_TRUE(model->editing().redoStack().empty());
  EXPECT_FALSE(model->editing().canUndo());
  const auto& segments = model->timeline().segments;
  ASSERT_EQ(segments.size(), 2U);
  EXPECT_DOUBLE_EQ(segments[1].startTime, 0.6);
  EXPECT_TRUE(segments[1].isOpen());
  EXPECT_NE(segments[1].id, segments[0].id);
  ASSERT_EQ(model->rawAssets().size(), 2U);
  EXPECT_EQ(model->rawAssets()[1].relativePath, "Assets/" + upperPrefix(segments[1].id) + "-source1-cameraCapture.mov");
  ASSERT_EQ(model->audioAssets().size(), 2U);
  EXPECT_NE(model->audioAssets()[1].relativePath, model->audioAssets()[0].relativePath);
  clock.advance(std::chrono::milliseconds(400));
  test::runEventLoopFor(300);
  pause();
  EXPECT_DOUBLE_EQ(*model->timeline().segments[1].endTime, 1.0);
  EXPECT_EQ(fileBytes(packageFile(first.relativePath)), firstVideo) << "the first take's files stay as they were";
  EXPECT_EQ(fileBytes(packageFile(model->audioAssets()[0].relativePath)), firstAudio);
}

TEST_F(RecordingTakeTest, TakeOpensWithTheCompositionOnScreenAtTheEndElseTheTimelinesEnd) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  model->sources().selectSource(option(SourceKind::displayCapture), SourceID::source2);
  record();
  clock.advance(std::chrono::milliseconds(300));
  model->direction().toggleInvertLayout();  // recorded at 0.3
  clock.advance(std::chrono::milliseconds(300));
  pause();
  ASSERT_TRUE(model->compositionState().isInverted);

  // From the middle: the timeline's composition at its end, not the one at the cursor.
  model->playback().seek(0.1);
  ASSERT_FALSE(model->compositionState().isInverted);
  record();
  EXPECT_TRUE(model->compositionState().isInverted);
  EXPECT_DOUBLE_EQ(model->timeline().segments.back().startTime, 0.6);
  const TimelineAction& opening = model->timeline().actions.back();
  EXPECT_DOUBLE_EQ(opening.timestamp, 0.6);
  EXPECT_EQ(opening.type, TimelineActionType::layout(model->compositionState()));
  clock.advance(std::chrono::milliseconds(300));
  pause();

  // At the end: a live change made since the pause opens the take.
  model->direction().toggleInvertLayout();
  ASSERT_FALSE(model->compositionState().isInverted);
  record();
  EXPECT_FALSE(model->compositionState().isInverted);
  EXPECT_DOUBLE_EQ(model->timeline().segments.back().startTime, 0.9);
  EXPECT_EQ(model->timeline().actions.back().type, TimelineActionType::layout(model->compositionState()));
}

TEST_F(RecordingTakeTest, OpeningLayoutActionReplacesOneWithinATenthOfAMillisecond) {
  CompositionState earlier = CompositionState::defaultState();
  CompositionState onScreen = earlier;
  onScreen.isInverted = true;
  struct Case {
    const char* what;
    double existingAt;
    std::size_t layoutsAfter;
  };
  const std::vector<Case> cases = {
      {"within the tolerance", 2.00005, 2},
      {"outside it", 2.002, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimelineProject timeline = model->timeline();
    timeline.duration = 2;
    timeline.segments = {{Uuid::random(), std::nullopt, 0, 2, 0}};
    CompositionState other = earlier;
    other.source1Zoom = ZoomLevel::oneFifty;
    timeline.actions = {{Uuid::random(), 0, TimelineActionType::layout(earlier)},
                        {Uuid::random(), c.existingAt, TimelineActionType::layout(other)}};
    model->setTimeline(timeline);
    model->setElapsedTime(2);
    model->setCompositionState(onScreen);
    model->take().recordOpeningLayoutAction();
    const auto& actions = model->timeline().actions;
    EXPECT_EQ(actions.size(), c.layoutsAfter);
    const auto opening =
        std::find_if(actions.begin(), actions.end(), [](const TimelineAction& a) { return a.timestamp == 2.0; });
    ASSERT_NE(opening, actions.end());
    EXPECT_EQ(opening->type, TimelineActionType::layout(onScreen));
  }
}

TEST_F(RecordingTakeTest, SegmentLeftOpenIsClosedAndTheTakeGetsItsOwn) {
  TimelineProject restored = model->timeline();
  const Uuid open = Uuid::random();
  restored.duration = 3;
  restored.segments = {{Uuid::random(), std::nullopt, 0, 1, 0}, {open, std::nullopt, 1, std::nullopt, 0}};
  model->setTimeline(restored);
  model->setElapsedTime(3);
  model->take().openRecordingSegment();
  const auto& segments = model->timeline().segments;
  ASSERT_EQ(segments.size(), 3U);
  EXPECT_EQ(segments[1].id, open);
  EXPECT_EQ(segments[1].endTime, 3.0);
  EXPECT_NE(segments[2].id, open);
  EXPECT_EQ(segments[2].startTime, 3.0);
  EXPECT_TRUE(segments[2].isOpen());
}

TEST_F(RecordingTakeTest, RecordFromIdleOnAPackageSavedInTheCountdownContinuesItsTakes) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  record();
  clock.advance(std::chrono::milliseconds(500));
  // Real pictures in the file: the restore's media check drops a file that does not play.
  test::runEventLoopFor(800);
  pause();
  // The package as a save during a countdown leaves it.
  model->setRecordingState(RecordingState::countdown);
  model->autosave(true);
  const TimelineProject earlier = model->timeline();
  const RawRecordingAssets earlierAssets = model->rawAssets();
  model.reset();

  model = makeModel(clock);
  ASSERT_EQ(model->recordingState(), RecordingState::idle);
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  ASSERT_TRUE(model->restore().isRecoveryDialogPresented()) << "the record asks for recovery";
  model->restore().confirmRecovery();  // no take is recorded before the answer
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  const auto& segments = model->timeline().segments;
  ASSERT_EQ(segments.size(), 2U);
  EXPECT_EQ(segments[0], earlier.segments[0]);
  EXPECT_DOUBLE_EQ(segments[1].startTime, 0.5);
  ASSERT_EQ(model->rawAssets().size(), 2U);
  EXPECT_EQ(model->rawAssets()[0].id, earlierAssets[0].id);
  EXPECT_EQ(model->rawAssets()[0].relativePath, earlierAssets[0].relativePath);
  clock.advance(std::chrono::milliseconds(200));
  pause();
  const auto saved = store->load();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->timeline.segments.size(), 2U) << "the earlier take is still in the package";
  EXPECT_EQ(saved->rawAssets.size(), 2U);
}

TEST_F(RecordingTakeTest, ElapsedTimeTextTruncatesToWholeSeconds) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.9999999999999999, "00:00"}, {59.99, "00:59"}, {61, "01:01"}, {6000, "100:00"}};
  for (const auto& [time, text] : cases) {
    model->setElapsedTime(time);
    EXPECT_EQ(model->take().elapsedTimeText(), text) << time;
  }
}

}  // namespace
}  // namespace vorna
