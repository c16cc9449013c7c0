// The take's clock on the real monotonic clock and precise timers: a main thread that is busy
// for half a second does not put the recorded actions and segment ends behind the media.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "TakeTestSupport.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

class RecordingClockTest : public test::TakeTest {
 protected:
  void SetUp() override {
    model.reset();
    model = makeModel(steady);
    TakeTest::SetUp();
  }
  SteadyWorkspaceClock steady;
};

TEST_F(RecordingClockTest, ElapsedTimeIsMeasuredAndTheSegmentMatchesItsFiles) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Clocked"), 1250, 650, 240, 180);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  useMicrophone();
  // The capture start is asked for right after this text: the instant the take's files begin.
  std::optional<std::chrono::steady_clock::time_point> requested;
  QObject::connect(model.get(), &RecordingWorkspaceModel::captureStatusChanged, [&] {
    if (model->captureStatus() == "Preparing capture") requested = std::chrono::steady_clock::now();
  });
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  ASSERT_TRUE(requested);
  test::runEventLoopFor(400);

  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a busy main thread
  QSignalSpy ticks(model.get(), &RecordingWorkspaceModel::elapsedTimeChanged);
  ASSERT_TRUE(runEventsUntil([&] { return ticks.count() > 0; }));
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - *requested).count();
  EXPECT_GT(model->elapsedTime(), 0.9);
  EXPECT_NEAR(model->elapsedTime(), measured, 0.1) << "within one tick of the time that passed";
  EXPECT_DOUBLE_EQ(model->timeline().duration, model->elapsedTime());

  std::chrono::steady_clock::time_point lastTick = std::chrono::steady_clock::now();
  QObject::connect(model.get(), &RecordingWorkspaceModel::elapsedTimeChanged,
                   [&] { lastTick = std::chrono::steady_clock::now(); });
  test::runEventLoopFor(1000);
  // The segment ends at the last tick; the recorders stop now, up to a tick later (more on a
  // loaded machine).
  const double sinceLastTick = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastTick).count();
  ASSERT_TRUE(test::runToEnd(model->take().pauseRecording()));
  const RecordingSegment& segment = model->timeline().segments.at(0);
  const double length = *segment.endTime - segment.startTime + sinceLastTick;
  const test::MediaInfo audio = test::probeMedia(packageFile(model->audioAssets().at(0).relativePath));
  // The video lasts to its last picture (the container adds that picture's own length, which
  // grows when a loaded machine captures few pictures a second).
  const auto frames = test::decodeVideoFrames(packageFile(model->rawAssets().at(0).relativePath));
  ASSERT_FALSE(frames.empty());
  EXPECT_NEAR(length, frames.back().time, 0.2);
  EXPECT_NEAR(length, audio.duration, 0.2);
}

// A timer that holds the main thread for 600 ms a second into the take, then pauses it: the
// segment ends at the clock's time of the pause, not at the tick before the stall, so it is as
// long as the files the recorders wrote on meanwhile.
TEST_F(RecordingClockTest, APauseRightAfterAStallEndsTheSegmentWithItsFiles) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Stalled"), 1250, 650, 240, 180);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  useMicrophone();
  record();
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  bool paused = false;
  QTimer::singleShot(1000, model.get(), [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    test::detail::markDone(model->take().pauseRecording(), paused);
  });
  ASSERT_TRUE(runEventsUntil([&] { return paused; }, std::chrono::seconds(20)));

  const RecordingSegment& segment = model->timeline().segments.at(0);
  ASSERT_TRUE(segment.endTime);
  const double video = test::playedLength(packageFile(model->rawAssets().at(0).relativePath));
  const double sound = test::playedLength(packageFile(model->audioAssets().at(0).relativePath));
  EXPECT_GT(*segment.endTime, 1.55) << "the stall's time is in the take";
  EXPECT_NEAR(*segment.endTime - segment.startTime, std::min(video, sound), 1.0 / 30)
      << "video " << video << " s, sound " << sound << " s";
  EXPECT_DOUBLE_EQ(model->timeline().duration, *segment.endTime);
}

}  // namespace
}  // namespace vorna
