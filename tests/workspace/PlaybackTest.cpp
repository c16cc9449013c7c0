// Playback of the recorded timeline through the model: the cursor measured on the clock, the
// composition at each tick, the stop at the end, seek and scrub per state, the plans played
// from real files in the package, the shapes at the cursor, and the waveform loads with their
// retries.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "SourcesTestSupport.hpp"
#include "WorkspaceTestSupport.hpp"
#include "support/MediaFixtures.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::runToEnd;
using test::WorkspaceModelTest;

// The zoom set by the one action in these timelines. Before that action the composition shows
// `oneHundred`, so the zoom reveals which timeline position was applied last.
constexpr ZoomLevel kZoomedIn = ZoomLevel::twoHundred;

// A two-second take of one segment whose source 1 zooms in at 1 s.
TimelineProject twoSecondTimeline() {
  // The segment's fields are its id, an optional id of the segment whose media it plays, its start
  // and end on the timeline, and the offset into the media.
  TimelineProject timeline = TimelineProject::empty();
  timeline.duration = 2.0;
  timeline.segments.push_back({Uuid::random(), std::nullopt, 0, 2.0, 0});
  timeline.actions.push_back({Uuid::random(), 1.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)});
  return timeline;
}

test::ToneSpec shortTone(double seconds) {
  test::ToneSpec spec;
  spec.seconds = seconds;
  spec.sampleRate = 8000;
  spec.channels = 1;
  return spec;
}

// The asset's own duration is left unset, which lets the waveform tests see the measured length
// being used in its place.
AudioRecordingAsset audioAsset(std::optional<Uuid> segment, std::string relativePath) {
  AudioRecordingAsset asset;
  asset.id = Uuid::random();
  asset.segmentID = segment;
  asset.relativePath = std::move(relativePath);
  return asset;
}

class PlaybackTest : public WorkspaceModelTest {
 protected:
  // `setPlaybackTime` places the cursor directly, without the checks that `seek` and `scrub` make,
  // so a test can start from any position. A test that also needs the composition of that position
  // applies it itself.
  std::unique_ptr<RecordingWorkspaceModel> pausedModel(TimelineProject timeline = twoSecondTimeline(),
                                                       double cursor = 0) {
    auto model = makeModel();
    model->setRecordingState(RecordingState::paused);
    model->setTimeline(std::move(timeline));
    model->playback().setPlaybackTime(cursor);
    return model;
  }
  static ZoomLevel zoom(const RecordingWorkspaceModel& model) { return model.compositionState().source1Zoom; }
};

TEST_F(PlaybackTest, PlaysByTheClockAppliesTheCompositionAndStopsAtTheEnd) {
  auto model = pausedModel(twoSecondTimeline(), 0.5);
  model->playback().togglePlayback();
  EXPECT_TRUE(model->playback().isPlaybackPlaying());
  EXPECT_TRUE(model->playback().hasTimer());
  EXPECT_EQ(model->playback().startTime(), 0.5);

  // Playback ticks every 33 ms, so this step fires exactly one tick and the cursor goes from 0.5
  // to 0.533.
  clock.advance(33ms);
  EXPECT_NEAR(model->playback().playbackTime(), 0.533, 1e-9);
  EXPECT_EQ(zoom(*model), ZoomLevel::oneHundred);
  // 33 + 495 = 528 ms, which is 16 whole ticks, so the last tick falls on the final moment of the
  // step and the cursor can be compared exactly.
  clock.advance(495ms);  // the tick at 0.528 s of playback: 1.028 s on the timeline
  EXPECT_NEAR(model->playback().playbackTime(), 1.028, 1e-9);
  EXPECT_EQ(zoom(*model), kZoomedIn);
  EXPECT_EQ(model->recordingState(), RecordingState::paused);

  // The end is passed on the 46th tick, 1.518 s after the start, and the cursor is held at 2.0
  // instead of 2.018. The timer is given up during its own tick, so no timer may be left on the
  // clock afterwards.
  clock.advance(2s);
  EXPECT_EQ(model->playback().playbackTime(), 2.0);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_FALSE(model->playback().hasTimer());
  EXPECT_FALSE(model->playback().startedAt());
  EXPECT_EQ(model->playback().startTime(), 2.0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(PlaybackTest, TogglingAtTheEndStartsFromZeroAndTogglingAgainStops) {
  auto model = pausedModel(twoSecondTimeline(), 1.5);
  // Puts the zoomed-in composition in place first. Otherwise `oneHundred` after the restart would
  // not show that the composition at 0 was applied.
  model->applyTimelineComposition(1.5);
  model->playback().setPlaybackTime(2.0);
  model->playback().togglePlayback();
  EXPECT_EQ(model->playback().playbackTime(), 0.0);
  EXPECT_EQ(zoom(*model), ZoomLevel::oneHundred);
  EXPECT_EQ(model->playback().startTime(), 0.0);
  clock.advance(66ms);
  model->playback().togglePlayback();
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  // Stopping moves the start time to where the cursor stands, here two ticks in, so the next play
  // resumes from there.
  EXPECT_NEAR(model->playback().startTime(), 0.066, 1e-9);
  clock.advance(1s);
  EXPECT_NEAR(model->playback().playbackTime(), 0.066, 1e-9);
}

TEST_F(PlaybackTest, PlaybackNeedsAnEditableTimelineWithALength) {
  // Each row breaks a single condition and keeps the others good, so playback that starts wrongly
  // points to the condition that was not checked.
  const struct {
    const char* what;
    RecordingState state;
    bool exporting;
    double duration;
  } cases[] = {
      {"idle", RecordingState::idle, false, 2.0},           {"recording", RecordingState::recording, false, 2.0},
      {"countdown", RecordingState::countdown, false, 2.0}, {"exporting", RecordingState::paused, true, 2.0},
      {"empty timeline", RecordingState::paused, false, 0},
  };
  for (const auto& c : cases) {
    TimelineProject timeline = twoSecondTimeline();
    timeline.duration = c.duration;
    auto model = pausedModel(timeline);
    model->setRecordingState(c.state);
    model->exports().setIsExporting(c.exporting);
    model->playback().togglePlayback();
    EXPECT_FALSE(model->playback().isPlaybackPlaying()) << c.what;
    EXPECT_FALSE(model->playback().hasTimer()) << c.what;
  }
}

// Targets outside the timeline are held to its ends, and the composition follows the held
// position: 99 becomes 2.0, which lies past the zoom at 1 s. The row of 0.999 stops just short of
// that zoom.
TEST_F(PlaybackTest, SeekHoldsTheCursorWithinTheTimeline) {
  const struct {
    double to;
    double cursor;
    ZoomLevel zoom;
  } cases[] = {{-5, 0, ZoomLevel::oneHundred},
               {1.5, 1.5, kZoomedIn},
               {99, 2.0, kZoomedIn},
               {0.999, 0.999, ZoomLevel::oneHundred}};
  for (const auto& c : cases) {
    auto model = pausedModel(twoSecondTimeline(), 0.5);
    model->playback().seek(c.to);
    EXPECT_EQ(model->playback().playbackTime(), c.cursor) << c.to;
    EXPECT_EQ(zoom(*model), c.zoom) << c.to;
  }
  auto model = pausedModel(twoSecondTimeline(), 0.5);
  // NaN compares false with everything, so it could slip through a clamp. The seek has to be
  // ignored and the cursor left at 0.5.
  model->playback().seek(std::nan(""));
  EXPECT_EQ(model->playback().playbackTime(), 0.5);
  // The same seek to 1.5 that worked while paused does nothing once the timeline is not editable.
  model->setRecordingState(RecordingState::idle);
  model->playback().seek(1.5);
  EXPECT_EQ(model->playback().playbackTime(), 0.5);
}

TEST_F(PlaybackTest, ScrubMovesTheCursorOnlyWhilePausedOrInPlayback) {
  const struct {
    const char* what;
    RecordingState state;
    bool exporting;
    bool moves;
  } cases[] = {
      {"paused", RecordingState::paused, false, true},        {"playback", RecordingState::playback, false, true},
      {"idle", RecordingState::idle, false, false},           {"recording", RecordingState::recording, false, false},
      {"countdown", RecordingState::countdown, false, false}, {"exporting", RecordingState::paused, true, false},
  };
  for (const auto& c : cases) {
    auto model = pausedModel(twoSecondTimeline(), 0.5);
    model->setRecordingState(c.state);
    model->exports().setIsExporting(c.exporting);
    // The target lies beyond the end, so one call checks both the permission and the limit: the
    // cursor goes to 2.0 where scrubbing is allowed and stays at 0.5 elsewhere.
    model->playback().scrub(7);
    EXPECT_EQ(model->playback().playbackTime(), c.moves ? 2.0 : 0.5) << c.what;
    EXPECT_EQ(zoom(*model), c.moves ? kZoomedIn : ZoomLevel::oneHundred) << c.what;
  }
  auto model = pausedModel(twoSecondTimeline(), 0.5);
  model->playback().scrub(std::nan(""));
  EXPECT_EQ(model->playback().playbackTime(), 0.5);
}

TEST_F(PlaybackTest, PlaysOnTheRealTimerByMeasuredTime) {
  // Declared before the model that is given it, so it is destroyed after the model and its timers.
  SteadyWorkspaceClock steady;
  auto model =
      std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, steady, folders}, nullptr);
  TimelineProject timeline = twoSecondTimeline();
  timeline.duration = 0.4;
  // The segment is shortened together with the timeline, so it does not reach past the new end.
  timeline.segments.front().endTime = 0.4;
  model->setRecordingState(RecordingState::paused);
  model->setTimeline(timeline);
  int ticks = 0;
  QObject::connect(&model->playback(), &WorkspacePlayback::playbackTimeChanged, [&] { ++ticks; });

  const auto started = std::chrono::steady_clock::now();
  model->playback().togglePlayback();
  // Mid-way the cursor is what the clock measured since the start, whatever the ticks did.
  QTest::qWait(150);
  // The starting moment was taken before playback began, so the cursor can only be at or behind
  // the measured time. It trails by the time since the last tick, and 0.1 s leaves room for late
  // ones.
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LE(model->playback().playbackTime(), measured);
  EXPECT_GE(model->playback().playbackTime(), measured - 0.1);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->playback().isPlaybackPlaying(); }, 5000));
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(total, 0.4);
  EXPECT_EQ(model->playback().playbackTime(), 0.4);
  // A 0.4 s play would give about twelve ticks at 33 ms. The bound is kept low because a busy
  // machine may deliver far fewer, while the cursor still follows the clock.
  EXPECT_GE(ticks, 3);
  EXPECT_FALSE(model->playback().hasTimer());
}

// Moving the cursor while playing: playback goes on from the new place, the next ticks
// measure from there, and the composition follows.
TEST_F(PlaybackTest, MovingTheCursorWhilePlayingGoesOnFromThere) {
  // Ten seconds in two chunks ([0, 4) and [4, 10)); source 1 zooms in at 5 s.
  TimelineProject timeline = TimelineProject::empty();
  timeline.duration = 10;
  timeline.segments = {{Uuid::random(), std::nullopt, 0, 4.0, 0}, {Uuid::random(), std::nullopt, 4.0, 10.0, 0}};
  timeline.actions.push_back({Uuid::random(), 5.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)});
  const struct {
    const char* what;
    std::function<void(RecordingWorkspaceModel&)> move;
    double to;
  } cases[] = {
      {"seek", [](RecordingWorkspaceModel& model) { model.playback().seek(7); }, 7},
      {"scrub (ruler and lanes)", [](RecordingWorkspaceModel& model) { model.playback().scrub(7); }, 7},
      {"seek back", [](RecordingWorkspaceModel& model) { model.playback().seek(0.25); }, 0.25},
      {"next chunk", [](RecordingWorkspaceModel& model) { model.editing().jumpToNextSegmentStart(); }, 4},
      {"ten frames on", [](RecordingWorkspaceModel& model) { model.editing().stepFrames(10); }, 1.485 + 10.0 / 30},
  };
  // A fresh model per row, each starting from 0, keeps one move from affecting the next.
  for (const auto& c : cases) {
    auto model = pausedModel(timeline, 0);
    model->playback().togglePlayback();
    // 45 × 33 ms ends exactly on a tick. The next one is therefore due 33 ms after the move,
    // whether the timer keeps running or is started again.
    clock.advance(1485ms);  // 45 ticks
    ASSERT_NEAR(model->playback().playbackTime(), 1.485, 1e-9) << c.what;
    c.move(*model);
    EXPECT_NEAR(model->playback().playbackTime(), c.to, 1e-9) << c.what;
    clock.advance(33ms);
    EXPECT_NEAR(model->playback().playbackTime(), c.to + 0.033, 1e-9) << c.what << ": the next tick goes on from there";
    // Another 30 ticks bring the time since the move to 1.023 s. A start time not updated by the
    // move would show here as a cursor that jumps back to its old course.
    clock.advance(990ms);
    EXPECT_NEAR(model->playback().playbackTime(), c.to + 1.023, 1e-9) << c.what;
    EXPECT_TRUE(model->playback().isPlaybackPlaying()) << c.what;
    // The zoom is at 5 s, so the next-chunk row ends just past it, at 5.023, while stepping ten
    // frames ends near 2.84 and stays at the normal zoom.
    EXPECT_EQ(zoom(*model), c.to + 1.023 >= 5 ? kZoomedIn : ZoomLevel::oneHundred) << c.what;
  }
}

// A play whose sound is on its way: the cursor stands until the sound reports where it is
// heard, then runs on from there; without a report it stands no longer than the wait.
TEST_F(PlaybackTest, ThePlayheadWaitsForTheSoundWithinABound) {
  const struct {
    const char* what;
    std::function<void(RecordingWorkspaceModel&)> report;  // 200 ms after the play
    double at200ms;                                        // the cursor after the report
    double at500ms;
  } cases[] = {
      {"heard", [](RecordingWorkspaceModel& model) { model.playback().soundHeard(0.52); }, 0.52, 0.82},
      {"no sound", [](RecordingWorkspaceModel& model) { model.playback().soundUnavailable(); }, 0.5, 0.8},
      {"nothing yet", [](RecordingWorkspaceModel&) {}, 0.5, 0.5},
      {"a seek ends the wait", [](RecordingWorkspaceModel& model) { model.playback().seek(1.0); }, 1.0, 1.3},
  };
  for (const auto& c : cases) {
    auto model = pausedModel(twoSecondTimeline(), 0.5);
    model->playback().togglePlayback();
    model->playback().awaitSound();
    EXPECT_TRUE(model->playback().isAwaitingSound()) << c.what;
    // Six ticks fire during the wait and none of them may move the cursor, though playback counts
    // as running.
    clock.advance(198ms);  // 6 ticks
    EXPECT_EQ(model->playback().playbackTime(), 0.5) << c.what << ": the cursor waits";
    c.report(*model);
    EXPECT_NEAR(model->playback().playbackTime(), c.at200ms, 1e-9) << c.what;
    clock.advance(300ms);
    // The last tick may lie up to 33 ms before the moment of the check, hence the tolerance of
    // just over one tick. In the heard row the cursor goes from 0.52 to within a tick of 0.82.
    EXPECT_NEAR(model->playback().playbackTime(), c.at500ms, 0.0331) << c.what;
    // The row without a report is still waiting at this point, so a report would be accepted there
    // and the check below would not apply.
    if (model->playback().isAwaitingSound()) continue;
    // A position well behind the cursor. Were it accepted after the wait, playback would visibly
    // jump back.
    model->playback().soundHeard(0.3);
    EXPECT_GE(model->playback().playbackTime(), c.at500ms - 0.0331)
        << c.what << ": a report after the wait moves nothing";
  }

  // The wait is bounded: the cursor sets off from where it stood.
  auto model = pausedModel(twoSecondTimeline(), 0.5);
  model->playback().togglePlayback();
  model->playback().awaitSound();
  // Stops 10 ms short of the limit, where the cursor must not have moved yet.
  clock.advance(WorkspacePlayback::kSoundWait - 10ms);
  EXPECT_EQ(model->playback().playbackTime(), 0.5);
  // The limit passes 10 ms into this step, which leaves 320 ms of movement, less up to one tick.
  // The bounds of 0.25 and 0.34 s enclose that, and they also rule out a cursor that makes up the
  // time it stood still.
  clock.advance(330ms);
  EXPECT_TRUE(model->playback().isPlaybackPlaying());
  EXPECT_FALSE(model->playback().isAwaitingSound());
  EXPECT_GT(model->playback().playbackTime(), 0.5 + 0.25);
  EXPECT_LT(model->playback().playbackTime(), 0.5 + 0.34);

  // Stopped, there is nothing to wait for.
  model->playback().togglePlayback();
  // Playback was stopped just above, so the request must be ignored; accepting it would leave a
  // wait with no ticks to end it.
  model->playback().awaitSound();
  EXPECT_FALSE(model->playback().isAwaitingSound());
}

// The live previews come back where the recorded timeline ends: after playback stops there
// and after a seek to it, not after a scrub.
TEST_F(PlaybackTest, TheLivePreviewsRefreshAtTheEnd) {
  // A camera source that carries the name and id of the test camera, so that refreshing the
  // previews has a picture to deliver for source 1.
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source1);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = test::kTestCameraName;
  camera.deviceID = test::kTestCameraID;
  const auto pictureArrives = [](RecordingWorkspaceModel& model) {
    // Waits for the first preview picture of source 1. Where none is expected, the whole 3 seconds
    // pass before the answer is no.
    return QTest::qWaitFor([&] { return model.previews().sourcePreviewFrames().count(SourceID::source1) != 0; }, 3000);
  };
  const struct {
    const char* what;
    std::function<void(RecordingWorkspaceModel&)> act;
    // A seek to 1.95 of 2.0 already counts as the end, while 1.5 does not. A scrub to exactly 2.0
    // refreshes nothing, so the kind of move matters as well as the place.
    bool refreshes;
  } cases[] = {
      {"playback reaches the end",
       [&](RecordingWorkspaceModel& model) {
         model.playback().togglePlayback();
         // More than the 1.5 s left to play, so the stop at the end happens within this call.
         clock.advance(3s);
       },
       true},
      {"seek to the end", [](RecordingWorkspaceModel& model) { model.playback().seek(1.95); }, true},
      {"seek elsewhere", [](RecordingWorkspaceModel& model) { model.playback().seek(1.5); }, false},
      {"scrub to the end", [](RecordingWorkspaceModel& model) { model.playback().scrub(2.0); }, false},
  };
  for (const auto& c : cases) {
    auto model = pausedModel(twoSecondTimeline(), 0.5);
    model->setSource1(camera);
    c.act(*model);
    EXPECT_EQ(pictureArrives(*model), c.refreshes) << c.what;
    // The previews are stopped completely before the model of this row is destroyed and the next
    // row starts its own.
    runToEnd(model->previews().stopExcept({}, false));
  }
}

// -- Plans from files in the package --

class PlaybackPlanTest : public PlaybackTest {
 protected:
  void SetUp() override {
    // The folder has to exist before the media below can be written into it.
    std::filesystem::create_directories(store->paths().assetsDirectory);
    for (const char* name : {"a1.mp4", "x1.mp4", "c1b.mp4", "a2.mov", "decoy.mp4"}) {
      test::VideoSpec spec;
      spec.width = 32;
      spec.height = 32;
      spec.fps = 10;
      spec.seconds = 0.2;
      test::writeTestVideo(store->packageURL() / "Assets" / name, spec);
    }
    test::writeTestTone(store->packageURL() / "Assets/audio-a.m4a", shortTone(0.2));
    test::writeTestTone(store->packageURL() / "Assets/audio-x.m4a", shortTone(0.2));
    // A valid video next to the package, so when it is refused the reason is its place and not a
    // missing or damaged file.
    test::writeTestVideo(dir / "outside.mp4", test::VideoSpec{});
  }

  // `segment` is the id under which the media was recorded. For a piece split off another, that is
  // the id of the original segment and not its own.
  RawRecordingAsset raw(SourceID slot, const Uuid& segment, const std::string& name,
                        std::optional<double> aspect) const {
    RawRecordingAsset asset;
    asset.id = Uuid::random();
    asset.sourceID = slot;
    asset.segmentID = segment;
    asset.relativePath = "Assets/" + name;
    asset.sourceAspectRatio = aspect;
    return asset;
  }
  std::filesystem::path url(const std::string& name) const { return store->packageURL() / "Assets" / name; }

  // Three chunks: A [0, 2) recorded under its own id, B [2, 4) split off from X and playing
  // X's media from 1.5 s, C [4, 5) whose first source 1 file is gone.
  Uuid a = Uuid::random(), b = Uuid::random(), x = Uuid::random(), c = Uuid::random();
  TimelineProject timeline() const {
    TimelineProject t = TimelineProject::empty();
    t.duration = 5;
    // C has no end time of its own and so runs to the end of the timeline, from 4 to 5.
    t.segments = {{a, std::nullopt, 0, 2.0, 0}, {b, x, 2.0, 4.0, 1.5}, {c, std::nullopt, 4.0, std::nullopt, 0}};
    t.audioVolumeBlocks.push_back({volumeID, a, 0.5, 1.0, 50});
    return t;
  }
  // Kept as a member, like the segment ids, so that repeated calls of `timeline()` give equal
  // results and a test can compare a plan with a fresh copy.
  Uuid volumeID = Uuid::random();
};

TEST_F(PlaybackPlanTest, SourcePlansFollowTheSegmentKeyAndSkipMissingFiles) {
  auto model = pausedModel(timeline(), 1.0);
  // Its ratio of 9.0 differs from all the others, so using this asset by mistake would show in the
  // ratio as well as in the pieces.
  const RawRecordingAsset decoy = raw(SourceID::source1, b, "decoy.mp4", 9.0);  // B's own id: not its media
  const RawRecordingAsset a1 = raw(SourceID::source1, a, "a1.mp4", 1.5);
  const RawRecordingAsset x1 = raw(SourceID::source1, x, "x1.mp4", 0.5);
  const RawRecordingAsset c1 = raw(SourceID::source1, c, "gone.mp4", 2.0);
  // The file exists, but it stands second for its segment. The missing first asset is not replaced
  // by it, so C has no piece in the plan.
  const RawRecordingAsset c1b = raw(SourceID::source1, c, "c1b.mp4", 3.0);  // only the first counts
  const RawRecordingAsset a2 = raw(SourceID::source2, a, "a2.mov", std::nullopt);
  model->setRawAssets({decoy, a1, x1, c1, c1b, a2});

  const std::optional<SourcePlaybackClip> source1 = model->playback().sourcePlaybackClip(SourceID::source1);
  ASSERT_TRUE(source1);
  // Each piece gives the asset, its file, the start on the timeline, the length and the offset
  // into the media. B starts at 2.0, lasts 2.0 and begins 1.5 s into X's file.
  const std::vector<SourcePlaybackSegmentClip> expected = {{a1.id, url("a1.mp4"), 0, 2.0, 0},
                                                           {x1.id, url("x1.mp4"), 2.0, 2.0, 1.5}};
  EXPECT_EQ(source1->segments, expected);
  EXPECT_EQ(source1->timelineTime, 1.0);
  EXPECT_EQ(source1->sourceAspectRatio, 1.5);

  const std::optional<SourcePlaybackClip> source2 = model->playback().sourcePlaybackClip(SourceID::source2);
  ASSERT_TRUE(source2);
  ASSERT_EQ(source2->segments.size(), 1u);
  EXPECT_EQ(source2->segments[0].url, url("a2.mov"));
  EXPECT_EQ(source2->sourceAspectRatio, std::nullopt);

  // Aspect ratio by the chunk under the cursor: B plays X's file (0.5); C's first asset
  // states 2.0 though its file is gone.
  const struct {
    double cursor;
    std::optional<double> aspect;
  } aspects[] = {{3.0, 0.5}, {4.5, 2.0}};
  // The ratio is looked up separately from the pieces: C contributes no piece, yet its asset still
  // decides the shape of the picture while the cursor is in C.
  for (const auto& row : aspects) {
    model->playback().setPlaybackTime(row.cursor);
    EXPECT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->sourceAspectRatio, row.aspect) << row.cursor;
  }
  // Without a ratio of its own the first played asset's is used.
  RawRecordingAsset x1WithoutRatio = x1;
  x1WithoutRatio.sourceAspectRatio.reset();
  model->setRawAssets({decoy, a1, x1WithoutRatio, c1, c1b, a2});
  // The cursor is in B, whose asset now has no ratio, so the 1.5 of A's asset stands in for it.
  model->playback().setPlaybackTime(3.0);
  EXPECT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->sourceAspectRatio, 1.5);
}

TEST_F(PlaybackPlanTest, NoSourcePlanAtTheEndWithoutFilesOrWhenNotEditable) {
  auto model = pausedModel(timeline(), 1.0);
  RawRecordingAsset outside = raw(SourceID::source2, a, "x", std::nullopt);
  outside.relativePath = "../outside.mp4";  // a file exists there, outside the package
  model->setRawAssets({raw(SourceID::source1, a, "a1.mp4", 1.5), outside});
  EXPECT_FALSE(model->playback().sourcePlaybackClip(SourceID::source2));

  // With a duration of 5, a clip is still given 0.15 s before the end but no longer at 0.11 s. The
  // plan taken here serves as the reference for the pieces offered ahead.
  model->playback().setPlaybackTime(4.85);
  const std::optional<SourcePlaybackClip> beforeTheEnd = model->playback().sourcePlaybackClip(SourceID::source1);
  ASSERT_TRUE(beforeTheEnd);
  EXPECT_TRUE(model->playback().sourcePlaybackPiecesAhead(SourceID::source1).empty()) << "a clip plays here";
  for (const double cursor : {4.89, 4.95, 5.0}) {
    model->playback().setPlaybackTime(cursor);
    EXPECT_FALSE(model->playback().sourcePlaybackClip(SourceID::source1)) << cursor;
    // What the first seek back will play, for the canvas to open ahead.
    EXPECT_EQ(model->playback().sourcePlaybackPiecesAhead(SourceID::source1), beforeTheEnd->segments) << cursor;
  }
  EXPECT_TRUE(model->playback().sourcePlaybackPiecesAhead(SourceID::source2).empty());
  // Sets the flag alone, without starting a timer, to separate running on to the end from standing
  // there.
  model->playback().setIsPlaybackPlaying(true);
  EXPECT_TRUE(model->playback().sourcePlaybackPiecesAhead(SourceID::source1).empty()) << "playing on to the end";
  model->playback().setIsPlaybackPlaying(false);
  model->playback().setPlaybackTime(4.85);

  // This was the only usable asset of source 1, so once the files are looked at again nothing is
  // left to make a plan from.
  std::filesystem::remove(url("a1.mp4"));
  model->playback().togglePlayback();  // a start of playback looks at the files again
  EXPECT_FALSE(model->playback().sourcePlaybackClip(SourceID::source1));
  model->playback().togglePlayback();

  test::writeTestVideo(url("a1.mp4"), test::VideoSpec{});
  model->setRecordingState(RecordingState::idle);
  EXPECT_FALSE(model->playback().sourcePlaybackClip(SourceID::source1));
  model->playback().setPlaybackTime(5.0);
  EXPECT_TRUE(model->playback().sourcePlaybackPiecesAhead(SourceID::source1).empty())
      << "nothing opened ahead when the timeline cannot be edited";
  // The model is paused and has the same timeline and assets, but it was given no store, so there
  // is no package in which the relative paths could be found.
  auto withoutStore =
      std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, nullptr);
  withoutStore->setRecordingState(RecordingState::paused);
  withoutStore->setTimeline(timeline());
  withoutStore->setRawAssets(model->rawAssets());
  EXPECT_FALSE(withoutStore->playback().sourcePlaybackClip(SourceID::source1));
}

// The plans look at the disk when the asset lists change, at a start of playback and at the
// media check, never at a tick: a file removed while paused keeps its piece until Play, and is
// left out from then on with the other pieces playing on.
TEST_F(PlaybackPlanTest, AFileRemovedWhilePausedIsLeftOutFromTheNextPlay) {
  auto model = pausedModel(timeline(), 1.0);
  const RawRecordingAsset a1 = raw(SourceID::source1, a, "a1.mp4", 1.5);
  const RawRecordingAsset x1 = raw(SourceID::source1, x, "x1.mp4", 0.5);
  const AudioRecordingAsset audioA = audioAsset(a, "Assets/audio-a.m4a");
  const AudioRecordingAsset audioX = audioAsset(x, "Assets/audio-x.m4a");
  model->setRawAssets({a1, x1});
  model->setAudioAssets({audioA, audioX});
  // Both plans are asked for before the files are removed, which establishes that each file was
  // found at first.
  ASSERT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->segments.size(), 2u);
  ASSERT_EQ(model->playback().audioPlaybackClips()->segments.size(), 2u);

  std::filesystem::remove(url("a1.mp4"));
  std::filesystem::remove(url("audio-a.m4a"));
  // A scrub changes the cursor only. The plan keeps the piece of the deleted file because the disk
  // is not looked at here.
  model->playback().scrub(1.5);
  EXPECT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->segments.size(), 2u);

  model->playback().togglePlayback();
  clock.advance(33ms);
  const std::optional<SourcePlaybackClip> played = model->playback().sourcePlaybackClip(SourceID::source1);
  ASSERT_TRUE(played);
  // X's piece keeps its place at 2.0 on the timeline. The gap left by A is not closed up.
  const std::vector<SourcePlaybackSegmentClip> rest = {{x1.id, url("x1.mp4"), 2.0, 2.0, 1.5}};
  EXPECT_EQ(played->segments, rest);
  EXPECT_EQ(played->sourceAspectRatio, 1.5);  // A's asset still states its ratio
  // Playback began at the scrubbed position of 1.5 and has had one tick of 33 ms.
  EXPECT_NEAR(played->timelineTime, 1.533, 1e-9);
  const std::optional<AudioPlaybackClip> audio = model->playback().audioPlaybackClips();
  ASSERT_TRUE(audio);
  ASSERT_EQ(audio->segments.size(), 1u);
  EXPECT_EQ(audio->segments[0].assetID, audioX.id);

  // A file put back while playing joins at the next start, or when the asset list changes.
  model->playback().togglePlayback();
  test::writeTestVideo(url("a1.mp4"), test::VideoSpec{});
  // Stopping does not look at the files either, so the restored file stays out of the plan for
  // now.
  EXPECT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->segments.size(), 1u);
  // The list has to differ from the current one to count as a change, here by an added asset for
  // source 2. The new look at the files then finds a1.mp4 again.
  model->setRawAssets({a1, x1, raw(SourceID::source2, a, "a2.mov", std::nullopt)});
  EXPECT_EQ(model->playback().sourcePlaybackClip(SourceID::source1)->segments.size(), 2u);

  // The media check drops an unusable asset and looks at the files again.
  std::filesystem::remove(url("x1.mp4"));
  // The check is asynchronous and has to be run to its end before the plan is read. Afterwards
  // only A's piece remains, since X's file was removed just before.
  ASSERT_TRUE(runToEnd(model->restore().verifyRecoveredMedia()));
  const std::optional<SourcePlaybackClip> checked = model->playback().sourcePlaybackClip(SourceID::source1);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->segments, (std::vector<SourcePlaybackSegmentClip>{{a1.id, url("a1.mp4"), 0, 2.0, 0}}));
}

TEST_F(PlaybackPlanTest, AudioPlansCarryTheSegmentVolumeAndMute) {
  auto model = pausedModel(timeline(), 0.25);
  AudioRecordingAsset audioA = audioAsset(a, "Assets/audio-a.m4a");
  AudioRecordingAsset audioX = audioAsset(x, "Assets/audio-x.m4a");
  AudioRecordingAsset audioC = audioAsset(c, "Assets/audio-gone.m4a");
  model->setAudioAssets({audioA, audioX, audioC});
  // Muting is carried as a flag within the plan. The pieces and volume blocks are still listed in
  // full.
  model->setIsAudioMuted(true);

  const std::optional<AudioPlaybackClip> audio = model->playback().audioPlaybackClips();
  ASSERT_TRUE(audio);
  // Audio pieces name the segment besides the asset. The second has the asset recorded under X but
  // the segment id of B, the piece on the timeline, and volume blocks refer to segments by that
  // id.
  const std::vector<AudioPlaybackSegmentClip> expected = {{audioA.id, a, url("audio-a.m4a"), 0, 2.0, 0},
                                                          {audioX.id, b, url("audio-x.m4a"), 2.0, 2.0, 1.5}};
  EXPECT_EQ(audio->segments, expected);
  EXPECT_EQ(audio->volumeBlocks, timeline().audioVolumeBlocks);
  EXPECT_EQ(audio->timelineTime, 0.25);
  EXPECT_TRUE(audio->isMuted);

  // An asset whose file is missing gives the same result as an empty list: no plan at all, not one
  // without pieces.
  model->setAudioAssets({audioC});
  EXPECT_FALSE(model->playback().audioPlaybackClips());
  model->setAudioAssets({});
  EXPECT_FALSE(model->playback().audioPlaybackClips());
}

TEST_F(PlaybackPlanTest, TheEndOfASegmentBelongsToItOnlyWhenItIsTheLast) {
  auto model = pausedModel(timeline());
  const TimelineProject t = timeline();
  const struct {
    std::size_t segment;
    double time;
    // A segment includes its start but not its end, so 2.0 belongs to B alone and two neighbours
    // never both claim a time. The last segment also includes its end, which gives the cursor at
    // 5.0 a segment.
    bool contains;
  } cases[] = {{0, 0, true},    {0, 1.999, true}, {0, 2.0, false}, {1, 2.0, true},
               {1, 4.0, false}, {2, 4.0, true},   {2, 5.0, true},  {2, 5.001, false}};
  for (const auto& row : cases)
    EXPECT_EQ(model->segmentContains(t.segments[row.segment], row.time), row.contains)
        << row.segment << " " << row.time;
}

TEST_F(PlaybackPlanTest, VisibleShapesKeepTheSelectedOneOutsideItsSpan) {
  TimelineProject t = timeline();
  const auto shape = [](double start, double end, std::int64_t order) {
    ShapeClip s;
    s.id = Uuid::random();
    s.startTime = start;
    s.endTime = end;
    s.creationOrder = order;
    return s;
  };
  // At the cursor of 0.7 the spans of `early`, `wide` and `tie` apply, while `late` starts at 4.
  // `early` and `tie` share a creation order of 2 to show what happens to equal ones.
  const ShapeClip early = shape(0, 1, 2), wide = shape(0.5, 3, 1), late = shape(4, 5, 0), tie = shape(0, 1, 2);
  t.shapeClips = {early, wide, late, tie};
  auto model = pausedModel(t, 0.7);
  // The selected shape is listed although its span is far from the cursor.
  model->editing().setSelectedShapeID(late.id);
  std::vector<Uuid> ids;
  for (const ShapeClip& s : model->visibleShapes()) ids.push_back(s.id);
  // Sorted by creation order and not by start time or selection: `late` with 0, then `wide` with
  // 1. The two shapes of order 2 keep the order in which the timeline lists them.
  EXPECT_EQ(ids, (std::vector<Uuid>{late.id, wide.id, early.id, tie.id}));
}

// -- Waveform loads --

class WaveformLoadTest : public PlaybackTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(store->paths().assetsDirectory); }
  AudioRecordingAsset asset(const std::string& name) const { return audioAsset(Uuid::random(), "Assets/" + name); }
  static bool settle(RecordingWorkspaceModel& model, const Uuid& id) {
    // The file is read in real time while the manual clock stands still, so this sees the end of
    // one attempt and cannot run into the next.
    return QTest::qWaitFor([&] { return !model.waveforms().isLoadingAudioWaveform(id); }, 20000);
  }
};

TEST_F(WaveformLoadTest, StoresTheSamplesAndTheMeasuredLength) {
  test::writeTestTone(store->packageURL() / "Assets/audio-1.m4a", shortTone(1));
  auto model = makeModel();
  AudioRecordingAsset audio = asset("audio-1.m4a");
  model->setAudioAssets({audio});
  // Counts the change signals, so a second read started by the repeated request would show as a
  // count of 2.
  QSignalSpy samplesChanged(&model->waveforms(), &WorkspaceWaveforms::audioWaveformSamplesChanged);
  model->waveforms().loadAudioWaveform(audio, 1);
  EXPECT_TRUE(model->waveforms().isLoadingAudioWaveform(audio.id));
  model->waveforms().loadAudioWaveform(audio, 1);  // already loading: no second read
  ASSERT_TRUE(settle(*model, audio.id));
  EXPECT_EQ(samplesChanged.count(), 1);
  EXPECT_EQ(model->waveforms().audioWaveformSamples().at(audio.id).size(), 240u);
  EXPECT_NEAR(model->waveforms().audioWaveformDurations().at(audio.id), 1.0, 0.05);
  EXPECT_EQ(model->waveforms().audioWaveformDuration(audio.id),
            model->waveforms().audioWaveformDurations().at(audio.id));

  model->waveforms().loadAudioWaveform(audio, 1);  // loaded: nothing to do
  EXPECT_FALSE(model->waveforms().isLoadingAudioWaveform(audio.id));
  // A duration stated by the asset takes precedence over the measured one, even though the two
  // differ.
  audio.duration = 0.97;
  model->setAudioAssets({audio});
  EXPECT_EQ(model->waveforms().audioWaveformDuration(audio.id), 0.97);
  EXPECT_EQ(model->waveforms().audioWaveformDuration(Uuid::random()), std::nullopt);
}

TEST_F(WaveformLoadTest, AMissingFileIsTriedTwelveTimesThenLeftUnloaded) {
  auto model = makeModel();
  const AudioRecordingAsset audio = asset("audio-missing.m4a");
  model->waveforms().loadAudioWaveform(audio, 1);
  int attempts = 0;
  while (true) {
    ASSERT_TRUE(settle(*model, audio.id));
    ++attempts;
    // No timer after a finished attempt means that no further one is planned. While attempts
    // remain, the wait for the next shows as a pending timer.
    if (clock.pendingTimers() == 0) break;
    // Goes to 1 ms before the retry is due and then over it, which pins the wait to exactly 160
    // ms.
    clock.advance(159ms);
    EXPECT_FALSE(model->waveforms().isLoadingAudioWaveform(audio.id)) << "the wait is 0.16 s";
    clock.advance(1ms);
    // Ends the test if the retries do not stop, which would otherwise keep this loop going
    // forever.
    ASSERT_LE(attempts, 12);
  }
  EXPECT_EQ(attempts, 12);
  EXPECT_EQ(model->waveforms().audioWaveformSamples().count(audio.id), 0u);

  // Asked again, the file is read once it is there.
  test::writeTestTone(store->packageURL() / "Assets/audio-missing.m4a", shortTone(1));
  // Giving up is not remembered as a final failure, so a new request after the file has appeared
  // reads it at once.
  model->waveforms().loadAudioWaveform(audio, 1);
  ASSERT_TRUE(settle(*model, audio.id));
  EXPECT_EQ(model->waveforms().audioWaveformSamples().at(audio.id).size(), 240u);
}

TEST_F(WaveformLoadTest, NothingIsLoadedWithoutAStore) {
  auto model =
      std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, nullptr);
  const AudioRecordingAsset audio = asset("audio-1.m4a");
  // Without a store there is no package to look in, so the request must end here without starting
  // a read or a retry.
  model->waveforms().loadAudioWaveform(audio, 1);
  EXPECT_FALSE(model->waveforms().isLoadingAudioWaveform(audio.id));
}

// Resumes `model.hasPlayableVideo` from outside, as a view's task would.
QCoro::Task<void> askPlayable(RecordingWorkspaceModel& model, std::filesystem::path file, int& answers) {
  // `file` is taken by value, so it lives in the coroutine and survives the suspension. The model
  // may be gone on resumption, so only `answers` is touched afterwards, and the caller has to keep
  // that alive.
  co_await model.playback().hasPlayableVideo(std::move(file));
  ++answers;
}

TEST_F(WaveformLoadTest, DroppingTheModelWhileReadsWaitTouchesNothingAfterwards) {
  test::writeTestTone(store->packageURL() / "Assets/audio-long.m4a", shortTone(30));
  test::VideoSpec spec;
  test::writeTestVideo(store->packageURL() / "Assets/take.mp4", spec);
  auto model = makeModel();
  const AudioRecordingAsset longAudio = asset("audio-long.m4a");
  const AudioRecordingAsset missing = asset("audio-missing.m4a");
  model->waveforms().loadAudioWaveform(missing, 1);
  ASSERT_TRUE(settle(*model, missing.id));  // now waiting for its second attempt
  // Thirty seconds of audio make it likely that the read is still under way when the model is
  // dropped.
  model->waveforms().loadAudioWaveform(longAudio, 1);
  int answers = 0;
  // The returned task is discarded: a QCoro task starts at once and runs on without its handle.
  askPlayable(*model, store->packageURL() / "Assets/take.mp4", answers);
  // Destroys the model while a retry timer is pending and the waveform read and the video question
  // may still be unanswered.
  model.reset();
  // Any retry timer that outlived the model would fire here and call into the destroyed object.
  // The real wait after it lets results still queued for the event loop arrive.
  clock.advance(1s);
  QTest::qWait(200);
  // The waiting caller must be resumed exactly once. Left suspended, it would never finish, and
  // the count would stay at 0.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vorna
