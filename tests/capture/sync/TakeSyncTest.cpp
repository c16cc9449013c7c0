// The files of one take on one timeline, through the real recorders: the microphone's file
// starts with the take and ends at its stop, with the video, although the test daemon's sine
// source delivers its samples in blocks of two seconds ahead of time.
#include <gtest/gtest.h>

#include <chrono>

#include "RecordingManagerTestSupport.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class TakeSyncTest : public test::RecordingManagerTest {
 protected:
  test::XTestWindows windows;
};

TEST_F(TakeSyncTest, TheMicrophonesFileRunsFromTheTakesStartToItsStopWithTheVideo) {
  test::PulseTestSource source;
  auto r = request();
  r.audioInput = AudioInputDefinition{source.name(), "Own Sine"};
  r.source1 = window(SourceID::source1, windows, 0x20a040, "In Sync");
  const auto started = Clock::now();
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  ASSERT_TRUE(result.audioAsset);
  test::runEventLoopFor(3000);
  const double stopAsked = secondsSince(started);
  test::awaitResult(manager.stopAll());
  const double stopped = secondsSince(started);

  const auto frames = test::decodeVideoFrames(store.packageURL() / result.rawAssets[0].relativePath);
  ASSERT_FALSE(frames.empty());
  EXPECT_NEAR(frames.front().time, 0.0, 1e-6);
  const double videoEnd = frames.back().time + 1.0 / 30;
  const test::DecodedAudio audio = test::decodeAudio(store.packageURL() / result.audioAsset->relativePath);
  const double audioEnd = static_cast<double>(audio.mono.size()) / audio.sampleRate;
  // The stop instant lies between asking and returning; the video's last picture lasts to it
  // even when a loaded machine starved the last frames.
  EXPECT_NEAR(audioEnd, videoEnd, 0.1);
  EXPECT_GT(audioEnd, stopAsked - 0.1);
  EXPECT_LT(audioEnd, stopped + 0.05);                        // not the extra seconds the source delivered ahead
  EXPECT_GT(audio.rms(audioEnd - 1.0, audioEnd - 0.1), 0.1);  // the tone, not silence
}

}  // namespace
}  // namespace vorna
