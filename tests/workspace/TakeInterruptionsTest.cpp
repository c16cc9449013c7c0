// The ends of a take that the user did not ask for, and closing the workspace while a start is
// still under way: a recorded window that is destroyed, a sound source that is suspended,
// reports that come twice or before the take records, and a close during the countdown or
// during a capture start that the test holds open.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <map>

#include "TakeTestSupport.hpp"
#include "capture/FillableDisk.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;
using test::runToEnd;
using TakeInterruptionsTest = test::TakeTest;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(TakeInterruptionsTest, DestroyedWindowEndsTheTakeAndMarksItsSlot) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Destroyed"), 1250, 500, 200, 150);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  clock.advance(std::chrono::milliseconds(300));
  test::runEventLoopFor(300);
  files->saves.clear();

  windows.x.destroy(window);
  windows.x.sync();
  ASSERT_TRUE(runEventsUntil([&] { return startsWith(model->captureStatus(), "Capture interrupted: "); }));
  ASSERT_TRUE(runEventsUntil([&] { return files->saves.size() == 2; }));
  EXPECT_GT(model->captureStatus().size(), std::string("Capture interrupted: ").size()) << "with the message";
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_FALSE(model->take().hasRecordingTimer());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_EQ(*model->timeline().segments.back().endTime, 0.3);
  EXPECT_EQ(model->playback().playbackTime(), 0.3);
  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs().count(SourceID::source1), 1U);
  EXPECT_EQ(files->saves, (std::vector<bool>{false, true})) << "the stop saves, then the handler with recovery";
  EXPECT_TRUE(savedNeedsRecovery());
  EXPECT_TRUE(runEventsUntil([&] { return test::recordingStreamsOf(microphone.name()) == 0; }));
}

TEST_F(TakeInterruptionsTest, SuspendedMicrophoneEndsTheTakeWithoutMarkingASlot) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->captureStatus(), "Raw and audio capture active");
  clock.advance(std::chrono::milliseconds(200));
  test::runEventLoopFor(300);

  microphone.suspend();
  ASSERT_TRUE(runEventsUntil([&] { return startsWith(model->captureStatus(), "Audio interrupted: "); },
                             std::chrono::seconds(10)));
  ASSERT_TRUE(runEventsUntil([&] { return !model->previewManager().isBusy() && files->saves.back(); }));
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(*model->timeline().segments.back().endTime, 0.2);
  EXPECT_TRUE(model->previews().livePreviewUnavailableSourceIDs().empty());
  EXPECT_TRUE(model->previews().sourcePreviewErrorMessages().empty());
}

TEST_F(TakeInterruptionsTest, OnlyTheFirstReportOfATakeIsHandled) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  record();
  clock.advance(std::chrono::milliseconds(400));
  files->saves.clear();
  QSignalSpy states(model.get(), &RecordingWorkspaceModel::recordingStateChanged);

  bool first = false;
  bool second = false;
  bool third = false;
  test::detail::markDone(model->take().handleCaptureInterruption(SourceID::source1, "First failure."), first);
  test::detail::markDone(model->take().handleCaptureInterruption(SourceID::source2, "Second failure."), second);
  test::detail::markDone(model->take().handleAudioInterruption("Third failure."), third);
  EXPECT_TRUE(second && third) << "ignored at once";
  ASSERT_TRUE(runEventsUntil([&] { return first; }));
  EXPECT_EQ(model->captureStatus(), "Capture interrupted: First failure.");
  EXPECT_EQ(states.count(), 1);
  EXPECT_EQ(files->saves, (std::vector<bool>{false, true}));
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages().count(SourceID::source2), 0U);

  // A pause afterwards finds the take ended.
  ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
  EXPECT_EQ(files->saves.size(), 2U);
}

TEST_F(TakeInterruptionsTest, ReportDuringTheCaptureStartIsHandledOnceTheTakeRecords) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  {
    std::lock_guard held(capture.microphones->gate->lock);
    capture.microphones->gate->failOnStart = "Connection terminated";
  }
  std::vector<RecordingState> seen;
  QObject::connect(model.get(), &RecordingWorkspaceModel::recordingStateChanged,
                   [&] { seen.push_back(model->recordingState()); });
  record();
  ASSERT_TRUE(runEventsUntil([&] { return startsWith(model->captureStatus(), "Audio interrupted: "); }));
  ASSERT_TRUE(runEventsUntil([&] { return !files->saves.empty() && files->saves.back(); }));
  EXPECT_EQ(seen, (std::vector<RecordingState>{RecordingState::recording, RecordingState::paused}));
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_FALSE(model->timeline().segments.back().isOpen());
}

// A disk that fills mid-take: the take stops saying "No space left on device", and its chunk
// ends where the media of its files that play end (the take's clock ran far ahead of them),
// without the records of files that do not play; every file stays.
TEST_F(TakeInterruptionsTest, AFullDiskEndsTheTakeWhereItsMediaEndAndSaysWhy) {
  std::filesystem::create_directories(store->paths().assetsDirectory);
  test::FillableDisk disk(store->paths().assetsDirectory);
  ASSERT_TRUE(disk.mounted()) << "a tmpfs over the package's Assets folder";
  const xcb_window_t window = windows.create(test::uniqueTitle("Full Disk"), 1250, 500, 200, 150);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  // The disk fills once both files play a while: on a busy machine the recorders' first
  // fragments may take well over a second, and a take whose files hold nothing has no chunk.
  const auto bothPlay = [&] {
    int playing = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store->paths().assetsDirectory))
      playing += (entry.path().extension() == ".mp4" || entry.path().extension() == ".m4a") &&
                         test::playedLength(entry.path()) >= 0.5
                     ? 1
                     : 0;
    return playing == 2;
  };
  ASSERT_TRUE(runEventsUntil(bothPlay, std::chrono::seconds(15))) << "both files of the take play half a second";
  clock.advance(std::chrono::seconds(4));
  disk.fill(0);

  const auto interrupted = [&] {
    return model->captureStatus() == "Capture interrupted: No space left on device" ||
           model->captureStatus() == "Audio interrupted: No space left on device";
  };
  ASSERT_TRUE(runEventsUntil([&] { return interrupted() && !files->saves.empty() && files->saves.back(); },
                             std::chrono::seconds(15)))
      << model->captureStatus();
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  const RecordingSegment& segment = model->timeline().segments[0];
  ASSERT_TRUE(segment.endTime);
  // The picture bounds the chunk; the sound ends where it ends, and is kept.
  double shortest = 1e9;
  for (const RawRecordingAsset& asset : model->rawAssets()) {
    shortest = std::min(shortest, test::playedLength(packageFile(asset.relativePath)));
  }
  EXPECT_EQ(model->audioAssets().size(), 1U);
  EXPECT_LT(*segment.endTime, 4.0) << "not where the take's clock stood";
  EXPECT_NEAR(*segment.endTime, shortest, 1.0 / 30) << "the chunk ends where its picture file that plays ends";
  EXPECT_DOUBLE_EQ(model->timeline().duration, *segment.endTime);
  EXPECT_DOUBLE_EQ(model->playback().playbackTime(), *segment.endTime);
  int mediaFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(store->paths().assetsDirectory)) {
    mediaFiles += entry.path().extension() == ".mp4" || entry.path().extension() == ".m4a" ? 1 : 0;
  }
  EXPECT_EQ(mediaFiles, 2) << "no file of the take is removed";
}

// A second end of a take that comes while the first one's stop is still under way (the
// recorders finishing, the saves): a second Pause, from the window or the tray, a recorder's
// report, closing. The take ends where the first end put it: the timeline is exactly as long
// as the take, and the next take starts right there, without a blank gap.
TEST_F(TakeInterruptionsTest, ASecondEndDuringATakesStopLeavesItsEndAlone) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  const struct {
    const char* what;
    std::function<QCoro::Task<void>()> secondEnd;
  } cases[] = {
      {"a second Pause", [&] { return model->take().pauseRecording(); }},
      {"a recorder's report", [&] { return model->take().handleCaptureInterruption(SourceID::source1, "Went away."); }},
      {"closing the workspace", [&] { return model->closeWorkspace(); }},  // last: nothing records after it
  };
  double previousEnd = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    record();
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    const double takeStart = model->timeline().segments.back().startTime;
    EXPECT_DOUBLE_EQ(takeStart, previousEnd) << "no blank gap before the take";
    clock.advance(std::chrono::milliseconds(1000));
    test::runEventLoopFor(100);
    bool paused = false;
    bool secondEnded = false;
    test::detail::markDone(model->take().pauseRecording(), paused);
    ASSERT_FALSE(paused) << "the stop waits for the recorders";
    clock.advance(std::chrono::milliseconds(250));
    test::detail::markDone(c.secondEnd(), secondEnded);
    ASSERT_TRUE(runEventsUntil([&] { return paused && secondEnded; }));

    const RecordingSegment& segment = model->timeline().segments.back();
    ASSERT_TRUE(segment.endTime);
    EXPECT_DOUBLE_EQ(*segment.endTime, takeStart + 1.0);
    EXPECT_DOUBLE_EQ(model->timeline().duration, takeStart + 1.0) << "the timeline ends with the take";
    EXPECT_DOUBLE_EQ(model->elapsedTime(), takeStart + 1.0);
    EXPECT_DOUBLE_EQ(model->playback().playbackTime(), takeStart + 1.0);
    EXPECT_EQ(model->recordingState(), RecordingState::paused);
    EXPECT_FALSE(model->captureManager().isRecording());
    EXPECT_TRUE(model->previews().livePreviewUnavailableSourceIDs().empty())
        << "a report about a take that ended says nothing";
    previousEnd = *segment.endTime;
  }
  const auto saved = store->load();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->timeline.segments.size(), 3U);
  EXPECT_DOUBLE_EQ(saved->timeline.duration, *saved->timeline.segments.back().endTime);
  model.reset();
}

TEST_F(TakeInterruptionsTest, ClosingDuringTheCountdownEndsItAtOnce) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  bool started = false;
  test::detail::markDone(model->take().startRecording(), started);
  clock.advance(std::chrono::milliseconds(1500));
  ASSERT_EQ(model->recordingState(), RecordingState::countdown);

  ASSERT_TRUE(runToEnd(model->closeWorkspace()));
  EXPECT_TRUE(runEventsUntil([&] { return started; }));
  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_EQ(model->recordCountdownValue(), std::nullopt);
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_FALSE(model->take().isStartingRecording());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_EQ(clock.pendingTimers(), 0U) << "no countdown second and no tick left";
  EXPECT_EQ(model->restore().autosaveStatus(), "Empty project discarded");
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
}

TEST_F(TakeInterruptionsTest, ClosingDuringACaptureStartWaitsForItAndRollsItBack) {
  model->sources().selectSource(option(SourceKind::cameraCapture), SourceID::source1);
  useMicrophone();
  const TimelineProject before = model->timeline();
  capture.microphones->shut();
  model->setIsRecordCountdownEnabled(false);
  bool started = false;
  test::detail::markDone(model->take().startRecording(), started);
  ASSERT_TRUE(runEventsUntil([&] { return capture.microphones->waiting() == 1; }));
  ASSERT_TRUE(model->isPreparingRecording());

  bool closed = false;
  test::detail::markDone(model->closeWorkspace(), closed);
  test::runEventLoopFor(200);
  EXPECT_FALSE(closed) << "the close waits for the capture start";
  capture.microphones->open();
  ASSERT_TRUE(runEventsUntil([&] { return closed && started; }));

  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_EQ(model->timeline(), before) << "nothing of the abandoned start reaches the timeline";
  EXPECT_TRUE(model->rawAssets().empty());
  EXPECT_TRUE(model->audioAssets().empty());
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_FALSE(model->take().hasRecordingTimer());
  EXPECT_EQ(model->captureStatus(), "Raw capture stopped");
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
  // What the abandoned start's recorders wrote stays, in a package saved as it is closed (one
  // holding media is never deleted as empty); no recorder writes into it any more.
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
  const auto assetSizes = [&] {
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& entry : std::filesystem::directory_iterator(store->paths().assetsDirectory))
      sizes[entry.path().filename().string()] = entry.file_size();
    return sizes;
  };
  const auto closedWith = assetSizes();
  EXPECT_TRUE(runEventsUntil([&] { return test::recordingStreamsOf(microphone.name()) == 0; }));
  EXPECT_EQ(assetSizes(), closedWith);
}

}  // namespace
}  // namespace vorna
