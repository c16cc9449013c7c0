// The writers of a take on the take's one timeline: files start at the take's start instant
// (leading silence, the first picture held), holes in the audio become silence at their
// capture times (each stretch told), nothing after the stop instant is written, and files
// written in fragments play up to their last fragment when they are cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "WriterTestSupport.hpp"
#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "capture/TakeTimeline.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

constexpr std::int64_t kTakeStart = 9'000'000;  // media clock
constexpr std::int64_t kFrameInterval = 33'333;
const AudioFormat kMicrophone{44100, 2, SampleFormat::f32};

class TakeTimelineWritersTest : public test::TempDirTest {
 protected:
  std::shared_ptr<TakeTimeline> take = std::make_shared<TakeTimeline>(kTakeStart);
  test::FailureLog failures;
};

// Writes a tone from `from` to `to` seconds of the take, in runs of 20 ms stamped as a
// microphone would.
void feedTone(AudioSampleBufferAssetWriter& writer, double from, double to) {
  const int run = 882;
  const auto first = static_cast<std::int64_t>(from * 44100);
  const auto last = static_cast<std::int64_t>(to * 44100);
  for (std::int64_t frame = first; frame < last; frame += run) {
    writer.append(test::toneRun(kMicrophone, run, frame, kTakeStart + frame * 1'000'000 / 44100));
  }
}

void expectGaps(const std::vector<SoundGap>& gaps, const std::vector<SoundGap>& expected) {
  ASSERT_EQ(gaps.size(), expected.size());
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    EXPECT_NEAR(gaps[i].start, expected[i].start, 0.001) << "stretch " << i;
    EXPECT_NEAR(gaps[i].duration, expected[i].duration, 0.001) << "stretch " << i;
  }
}

TEST_F(TakeTimelineWritersTest, AudioPlaysAtItsCaptureTimesAndEndsAtTheStop) {
  const auto path = dir / "take.m4a";
  AudioSampleBufferAssetWriter writer(path, failures.handler(), take);
  feedTone(writer, 0.6, 1.6);  // the source starts late
  feedTone(writer, 3.0, 3.5);  // after a 1.4 s hole (a suspended source)
  take->markStopped(kTakeStart + 4'200'000);
  feedTone(writer, 3.5, 4.5);  // captured partly after the stop
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(writer.startTimestamp(), kTakeStart);
  EXPECT_TRUE(failures.errors().empty());
  // Each stretch of silence put in place of sound is told, where it lies in the file.
  expectGaps(writer.soundGaps(), {{0.0, 0.6}, {1.6, 1.4}});

  const test::DecodedAudio audio = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, 4.2, 0.03);  // cut at the stop
  struct Span {
    double from, to;
    bool tone;
  };
  const Span spans[] = {
      {0.02, 0.55, false},
      {0.65, 1.55, true},
      {1.65, 2.95, false},
      {3.05, 4.15, true},
  };
  for (const Span& span : spans) {
    if (span.tone) {
      EXPECT_GT(audio.rms(span.from, span.to), 0.2) << span.from << " .. " << span.to;
    } else {
      EXPECT_LT(audio.rms(span.from, span.to), 0.01) << span.from << " .. " << span.to;
    }
  }
}

TEST_F(TakeTimelineWritersTest, SoundAfterABreakStartsWhereItsFirstRunsAllowTheEarliest) {
  const auto path = dir / "resumed.m4a";
  AudioSampleBufferAssetWriter writer(path, failures.handler(), take);
  feedTone(writer, 0.0, 0.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the start settles with the next run
  feedTone(writer, 0.5, 0.52);
  // After a hole, the first wake-up is stamped from its arrival, 25 ms after it was captured;
  // the stream's timing stamps the runs after it where they belong.
  writer.append(test::toneRun(kMicrophone, 882, 66'150, kTakeStart + 1'500'000 + 25'000));
  feedTone(writer, 1.52, 2.0);
  take->markStopped(kTakeStart + 2'000'000);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);

  const test::DecodedAudio audio = test::decodeAudio(path);
  const auto from = static_cast<std::size_t>(1.0 * audio.sampleRate);
  const auto loud = std::find_if(audio.mono.begin() + static_cast<std::ptrdiff_t>(from), audio.mono.end(),
                                 [](float sample) { return std::abs(sample) > 0.1F; });
  ASSERT_NE(loud, audio.mono.end());
  const double onset = static_cast<double>(loud - audio.mono.begin()) / audio.sampleRate;
  EXPECT_NEAR(onset, 1.5, 0.005);
  EXPECT_LT(audio.rms(0.55, 1.45), 0.01);
}

TEST_F(TakeTimelineWritersTest, AudioThatEndsEarlyIsCompletedWithSilenceUpToTheStop) {
  const auto path = dir / "stalled.m4a";
  AudioSampleBufferAssetWriter writer(path, failures.handler(), take);
  feedTone(writer, 0.0, 1.0);  // then the server stalls
  take->markStopped(kTakeStart + 2'500'000);
  EXPECT_TRUE(writer.soundGaps().empty());
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  expectGaps(writer.soundGaps(), {{1.0, 1.5}});
  const test::DecodedAudio audio = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, 2.5, 0.03);
  EXPECT_GT(audio.rms(0.05, 0.95), 0.2);
  EXPECT_LT(audio.rms(1.05, 2.45), 0.01);
}

// A source that delivers a second ahead of time, on the real clock: what it delivered past the
// stop is cut, also when a run comes long after the stop instant (the stop waits for the sound
// still on its way, and the clock runs on meanwhile).
TEST_F(TakeTimelineWritersTest, SoundThatComesAfterTheStopWritesNothingPastIt) {
  const auto path = dir / "ahead.m4a";
  const std::int64_t start = MediaClock::nowMicroseconds();
  const auto live = std::make_shared<TakeTimeline>(start);
  AudioSampleBufferAssetWriter writer(path, failures.handler(), live);
  const auto feed = [&](double from, double to) {
    const auto first = static_cast<std::int64_t>(from * 44100);
    for (std::int64_t frame = first; frame < static_cast<std::int64_t>(to * 44100); frame += 882) {
      writer.append(test::toneRun(kMicrophone, 882, frame, start + frame * 1'000'000 / 44100));
    }
  };
  const auto sleepUntil = [&](double seconds) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(start + static_cast<std::int64_t>(seconds * 1e6) - MediaClock::nowMicroseconds()));
  };
  feed(0.0, 0.5);
  sleepUntil(0.3);
  feed(0.5, 2.5);  // settles the start; what lies ahead of the clock waits
  const double stop = static_cast<double>(MediaClock::nowMicroseconds() - start) / 1e6;
  live->markStopped(start + static_cast<std::int64_t>(stop * 1e6));
  sleepUntil(stop + 0.5);
  feed(2.5, 2.52);  // came while the stop waited
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_TRUE(failures.errors().empty());
  const test::DecodedAudio audio = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, stop, 0.03) << "cut at the stop";
  EXPECT_GT(audio.rms(0.02, stop - 0.02), 0.2);
}

// A source that hands on two seconds at once, at the take's start, then nothing for a while:
// caught up with every tenth of a second, as its recorder does, the file on disk plays what
// came as its time comes, not once the source's next block comes.
TEST_F(TakeTimelineWritersTest, SoundDeliveredAheadReachesTheFileAsItsTimeComes) {
  const auto path = dir / "burst.m4a";
  const std::int64_t start = MediaClock::nowMicroseconds();
  const auto live = std::make_shared<TakeTimeline>(start);
  AudioSampleBufferAssetWriter writer(path, failures.handler(), live);
  for (std::int64_t frame = 0; frame < 2 * 44100; frame += 882) {
    writer.append(test::toneRun(kMicrophone, 882, frame, start + frame * 1'000'000 / 44100));
  }
  while (MediaClock::nowMicroseconds() - start < 1'500'000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer.catchUp();
  }
  const double onDisk = test::decodeAudio(path).mono.size() / 44100.0;
  std::fprintf(stderr, "[ figures  ] 1.5 s into the take, the file on disk plays %.2f s\n", onDisk);
  EXPECT_GT(onDisk, 0.9);
  live->markStopped(MediaClock::nowMicroseconds());
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_TRUE(failures.errors().empty());
}

TEST_F(TakeTimelineWritersTest, VideoHoldsItsFirstPictureFromTheTakesStartAndEndsAtTheStop) {
  const auto path = dir / "take.mp4";
  SampleBufferAssetWriter writer(path, AssetFileType::mpeg4, failures.handler(), 256, take);
  const std::int64_t firstAt = kTakeStart + 400'000;  // the stream delivers 0.4 s late
  for (int i = 0; i < 45; ++i) {
    if (i == 30) take->markStopped(firstAt + 30 * kFrameInterval - 1);
    writer.append(test::indexFrame(64, 48, i, firstAt + i * kFrameInterval));
  }
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(writer.startTimestamp(), kTakeStart);
  EXPECT_EQ(writer.statistics().acceptedFrames, 30);
  EXPECT_EQ(writer.statistics().droppedFrames, 15);  // captured after the stop

  const auto frames = test::decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 30U);
  EXPECT_NEAR(frames[0].time, 0.0, 1e-5);  // the first picture, shown from the start
  EXPECT_EQ(test::readFrameIndex(frames[0].luma.data(), 64, 48, 64), 0);
  for (int i = 1; i < 30; ++i) {
    EXPECT_EQ(test::readFrameIndex(frames[i].luma.data(), 64, 48, 64), i);
    EXPECT_NEAR(frames[i].time, (firstAt + i * kFrameInterval - kTakeStart) / 1e6, 1e-5);
  }
  EXPECT_TRUE(failures.errors().empty());
}

// What a crash leaves: the file as it is on disk while it is still being written.
TEST_F(TakeTimelineWritersTest, AFileCutShortPlaysAndSeeksUpToItsLastFragment) {
  const auto path = dir / "running.mp4";
  SampleBufferAssetWriter writer(path, AssetFileType::mpeg4, failures.handler(), 256, take);
  const int frames = 100;  // 3.3 s at 30 frames per second
  for (int i = 0; i < frames; ++i) writer.append(test::indexFrame(64, 48, i, kTakeStart + i * kFrameInterval));
  for (int i = 0; i < 1000 && writer.statistics().encodedFrames < frames; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(writer.statistics().encodedFrames, frames);
  const auto snapshot = dir / "snapshot.mp4";
  std::filesystem::copy_file(path, snapshot);

  const auto decoded = test::decodeVideoFrames(snapshot);
  // Fragments close at each key frame, at least once a second: all but the last second is there.
  ASSERT_GE(decoded.size(), 60U);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_EQ(test::readFrameIndex(decoded[i].luma.data(), 64, 48, 64), static_cast<int>(i));
  }
  const test::MediaInfo info = test::probeMedia(snapshot);
  ASSERT_TRUE(info.video);
  ASSERT_GE(info.video->keyFrameTimes.size(), 2U);
  for (std::size_t i = 1; i < info.video->keyFrameTimes.size(); ++i) {
    EXPECT_LE(info.video->keyFrameTimes[i] - info.video->keyFrameTimes[i - 1], 1.0 + 0.034);
  }
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_EQ(test::decodeVideoFrames(path).size(), static_cast<std::size_t>(frames));
}

}  // namespace
}  // namespace vorna
