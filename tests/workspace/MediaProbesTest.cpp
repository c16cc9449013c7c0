// The waveform of recorded microphone files and the check that a recorded video is usable,
// on real files written with FFmpeg: bucket counts, scaling, silence, damaged and foreign
// files, and the worker that reads them off the main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cmath>
#include <fstream>

#include "concurrency/Promises.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/VideoFileWriter.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"
#include "workspace/AudioWaveform.hpp"
#include "workspace/MediaProbeWorker.hpp"
#include "workspace/RecordedVideoProbe.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

test::VideoSpec smallVideo(double seconds, double fps) {
  test::VideoSpec spec;
  spec.width = 64;
  spec.height = 64;
  spec.fps = fps;
  spec.seconds = seconds;
  return spec;
}

// The silence test passes a frequency of 0 with two channels and expects the file to read back as
// zeros. The low sample rate of 8000 Hz goes into each file made here, including the long ones of
// 60 and 100 seconds.
test::ToneSpec tone(double seconds, double frequency = 440, int channels = 1) {
  test::ToneSpec spec;
  spec.frequency = frequency;
  spec.seconds = seconds;
  spec.sampleRate = 8000;
  spec.channels = channels;
  return spec;
}

// 32-bit float PCM in QuickTime: the samples come back exactly as written. `amplitudes` gives
// the level of a square wave per stretch of `stretchSeconds`, so every bucket holds its peak.
void writePcmTone(const std::filesystem::path& path, const std::vector<float>& amplitudes, double stretchSeconds,
                  int sampleRate = 8000) {
  AudioFileWriter writer({.path = path, .container = "mov"},
                         {.codec = "pcm_f32le", .sampleRate = sampleRate, .channels = 1, .bitRate = 0});
  // Rounded because the cast alone would drop a whole frame when the product lands just under an
  // integer. One second at 8000 Hz is 8000 frames, written as seven runs of 1024 and a last one of
  // 832.
  const int perStretch = static_cast<int>(std::lround(stretchSeconds * sampleRate));
  // Counts frames across all stretches and is never reset, so timestamps and the alternating sign
  // carry on unbroken where the amplitude changes.
  std::int64_t index = 0;
  for (float amplitude : amplitudes) {
    for (int done = 0; done < perStretch; done += 1024) {
      const int frames = std::min(1024, perStretch - done);
      // The start time in microseconds is worked out from the total frame count instead of being
      // summed run by run, so rounding cannot pile up. Frame 1024 at 8000 Hz starts at 128,000.
      AudioSamples run({sampleRate, 1, SampleFormat::f32}, frames, index * 1'000'000 / sampleRate);
      for (int i = 0; i < frames; ++i, ++index) run.floats()[i] = index % 2 == 0 ? amplitude : -amplitude;
      writer.write(run);
    }
  }
  writer.finish();
}

// 120 buckets per second, held between 240 and 60,000: 2.5 s gives 300, and 100.009 s gives 12001
// from 12001.08. The row of 1e300 needs the bound applied before the conversion to int, since
// converting a double that does not fit is undefined.
TEST(WaveformBucketCountTest, IsAHundredAndTwentyPerSecondWithinItsBounds) {
  const struct {
    double seconds;
    int buckets;
  } cases[] = {{0.001, 240},     {1, 240},     {2.0, 240},     {2.5, 300},    {100, 12000},
               {100.009, 12001}, {500, 60000}, {36000, 60000}, {1e300, 60000}};
  for (const auto& c : cases) EXPECT_EQ(waveformBucketCount(c.seconds), c.buckets) << c.seconds;
}

TEST(WaveformPeaksTest, ScalesToTheLoudestBucketWithThePowerOfPointSevenTwo) {
  WaveformPeaks peaks(2.0);  // 240 buckets of 1/120 s
  // Bucket 0 at full peak, bucket 10 at half of it, bucket 20 at a quarter; two channels,
  // the louder one counts; samples beyond 1 count as 1.
  const float loud[] = {-0.2f, 0.8f, 0.1f, 0.3f};
  const float half[] = {0.4f, -0.1f};
  const float quarter[] = {0.0f, -0.2f};
  // The arguments are interleaved samples, frames, channels, start time and seconds per frame.
  // These two frames peak at 0.8, which becomes the level the other buckets are measured against.
  peaks.add(loud, 2, 2, 0.0, 1.0 / 8000);
  // Starts exactly on bucket 10. Its peak of 0.4 is half of 0.8, and 0.5 to the power 0.72 is
  // 0.6071.
  peaks.add(half, 1, 2, 10.0 / 120, 1.0 / 8000);
  // The peak here is a negative sample, so this also checks that the magnitude counts: 0.2 / 0.8 =
  // 0.25, which scales to about 0.3686.
  peaks.add(quarter, 1, 2, 20.0 / 120, 1.0 / 8000);
  const std::vector<float> values = peaks.finish();
  ASSERT_EQ(values.size(), 240u);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_NEAR(values[10], 0.6071, 0.0001);
  EXPECT_NEAR(values[20], std::pow(0.25, 0.72), 0.0001);
  EXPECT_EQ(values[5], 0.0f);
}

TEST(WaveformPeaksTest, ClampsPositionsAndIgnoresNumbersThatAreNot) {
  // One second gets the minimum of 240 buckets, so each covers 1/240 s and the sample placed at
  // 0.5 s belongs to bucket 120.
  WaveformPeaks peaks(1.0);
  // The 5.0 has to be capped before scaling: against a loudest level of 1, the -0.5 gives 0.5 to
  // the power 0.72. Measured against 5 it would be 0.1 to that power, about 0.19.
  const float samples[] = {std::nanf(""), 5.0f, -0.5f};
  peaks.add(samples, 1, 1, -3.0, 0.001);     // before the start: the first bucket
  peaks.add(samples + 1, 1, 1, 7.0, 0.001);  // beyond the end: the last bucket, capped at 1
  peaks.add(samples + 2, 1, 1, 0.5, 0.001);
  const std::vector<float> values = peaks.finish();
  EXPECT_EQ(values.front(), 0.0f);
  EXPECT_EQ(values.back(), 1.0f);
  EXPECT_NEAR(values[120], std::pow(0.5, 0.72), 0.0001);
}

// The loudest bucket is 0 here, so scaling by it would divide zero by zero and fill the result
// with NaN.
TEST(WaveformPeaksTest, SilenceStaysAllZeros) {
  WaveformPeaks peaks(1.0);
  const float silence[4] = {};
  peaks.add(silence, 4, 1, 0.0, 0.25);
  const std::vector<float> values = peaks.finish();
  EXPECT_EQ(values, std::vector<float>(240, 0.0f));
}

class AudioWaveformFileTest : public TempDirTest {};

TEST_F(AudioWaveformFileTest, CountsBucketsByTheFilesLength) {
  const struct {
    double seconds;
    std::size_t buckets;
  } cases[] = {{1, 240}, {100, 12000}};
  // The one-second file gets the floor of 240 whatever its exact length. The hundred-second file
  // is the strict case, because a single bucket is 1/120 s and 12000 leaves far less room than the
  // 0.05 s allowed for the length.
  for (const auto& c : cases) {
    const auto file = dir / ("tone-" + std::to_string(c.seconds) + ".m4a");
    test::writeTestTone(file, tone(c.seconds));
    const std::optional<AudioWaveform> waveform = extractAudioWaveform(file);
    ASSERT_TRUE(waveform) << c.seconds;
    EXPECT_EQ(waveform->samples.size(), c.buckets);
    EXPECT_NEAR(waveform->seconds, c.seconds, 0.05);
    EXPECT_FLOAT_EQ(*std::max_element(waveform->samples.begin(), waveform->samples.end()), 1.0f);
  }
}

TEST_F(AudioWaveformFileTest, ALoudAndAHalfAsLoudStretchGiveOneAndPointSixZeroSevenOne) {
  const auto file = dir / "steps.mov";
  writePcmTone(file, {0.8f, 0.4f}, 1.0);
  const std::optional<AudioWaveform> waveform = extractAudioWaveform(file);
  ASSERT_TRUE(waveform);
  ASSERT_EQ(waveform->samples.size(), 240u);
  // Whole buckets inside each stretch (each stretch holds 120 buckets of 1/120 s).
  for (std::size_t i = 2; i < 118; ++i) EXPECT_NEAR(waveform->samples[i], 1.0, 0.001) << i;
  // Two buckets on either side of the step at 1 s and two at each end of the file stay unchecked.
  // The quiet stretch is 0.4 / 0.8 = 0.5 of the loudest, which scales to 0.6071.
  for (std::size_t i = 122; i < 238; ++i) EXPECT_NEAR(waveform->samples[i], 0.6071, 0.001) << i;
}

TEST_F(AudioWaveformFileTest, SilenceGivesAllZerosAndIsAResult) {
  const auto file = dir / "silence.m4a";
  test::writeTestTone(file, tone(1, 0, 2));
  const std::optional<AudioWaveform> waveform = extractAudioWaveform(file);
  // A silent file must still yield a waveform, so that silence can be told apart from a file
  // without usable audio, which yields nothing.
  ASSERT_TRUE(waveform);
  EXPECT_EQ(waveform->samples, std::vector<float>(240, 0.0f));
}

TEST_F(AudioWaveformFileTest, FilesWithoutUsableAudioGiveNothing) {
  const auto video = dir / "video.mp4";
  test::writeTestVideo(video, smallVideo(0.5, 10));
  const auto toneFile = dir / "tone.m4a";
  test::writeTestTone(toneFile, tone(1));
  const auto truncated = dir / "truncated.m4a";
  {
    std::ifstream in(toneFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::writeFile(truncated, bytes.substr(0, bytes.size() / 2));
  }
  const auto wav = dir / "sound.wav";
  // The length of 16 is needed because the literal holds NUL bytes: built from a plain C string it
  // would end after the fifth byte.
  test::writeFile(wav, std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\0'));
  test::writeFile(dir / "empty.m4a", "");
  test::writeFile(dir / "text.m4a", "not a movie at all");

  for (const char* name : {"video.mp4", "missing.m4a", "empty.m4a", "text.m4a", "sound.wav"})
    EXPECT_FALSE(extractAudioWaveform(dir / name)) << name;
  // Cut off before its index: the audio cannot be found, or what can be read is kept.
  const std::optional<AudioWaveform> cut = extractAudioWaveform(truncated);
  // Lengths up to two seconds all give 240 buckets, so the count holds however little of the
  // one-second tone could be read.
  if (cut) {
    EXPECT_EQ(cut->samples.size(), 240u);
  }
}

TEST_F(AudioWaveformFileTest, AStopRequestGivesNothing) {
  const auto file = dir / "tone.m4a";
  test::writeTestTone(file, tone(2));
  std::stop_source stop;
  // Requested before the call, so the outcome does not depend on how fast the file is read.
  stop.request_stop();
  EXPECT_FALSE(extractAudioWaveform(file, stop.get_token()));
}

class RecordedVideoProbeTest : public TempDirTest {};

TEST_F(RecordedVideoProbeTest, OnlyAVideoLongerThanAFiftiethOfASecondIsPlayable) {
  test::writeTestVideo(dir / "good.mp4", smallVideo(0.5, 10));
  test::writeTestVideo(dir / "short.mov", smallVideo(0.04, 25));
  test::writeTestTone(dir / "audio.m4a", tone(1));
  {
    // A take whose writer went away unfinished: frames on disk, no index.
    VideoEncoderSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.preset = "ultrafast";
    // The writer leaves scope without `finish()`, which is what makes the file an unfinished take.
    VideoFileWriter writer({.path = dir / "cut.mp4", .container = "mp4"}, settings);
    for (int i = 0; i < 10; ++i) {
      VideoFrame frame(PixelFormat::yuv420p, 64, 64);
      // In yuv420p the chroma planes have half the rows, hence 64 for plane 0 and 32 for the
      // others. Filling stride times rows covers any row padding too.
      for (int p = 0; p < frame.planeCount(); ++p)
        std::memset(frame.plane(p), 128, static_cast<std::size_t>(frame.stride(p)) * (p == 0 ? 64 : 32));
      writer.write(frame, i * 100'000);
    }
  }
  // Without this check a file that was never created would pass the table below for the same
  // reason as missing.mp4.
  ASSERT_TRUE(std::filesystem::exists(dir / "cut.mp4"));
  test::writeFile(dir / "text.mp4", "not a movie");

  const struct {
    const char* name;
    bool playable;
  } cases[] = {{"good.mp4", true}, {"short.mov", false}, {"audio.m4a", false},
               {"cut.mp4", false}, {"text.mp4", false},  {"missing.mp4", false}};
  for (const auto& c : cases) EXPECT_EQ(hasPlayableVideo(dir / c.name), c.playable) << c.name;
}

class MediaProbeWorkerTest : public TempDirTest {
 protected:
  // Runs the Qt event loop while it waits, up to 20 seconds, so work queued to the main thread can
  // still be delivered. Calling `result()` straight away would block that thread.
  template <class T>
  static T await(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.result();
  }
};

TEST_F(MediaProbeWorkerTest, AnswersOnTheWorkerAndGivesNothingForNoFile) {
  test::writeTestVideo(dir / "good.mp4", smallVideo(0.5, 10));
  test::writeTestTone(dir / "tone.m4a", tone(1));
  MediaProbeWorker worker;
  EXPECT_TRUE(await(worker.hasPlayableVideo(dir / "good.mp4")));
  EXPECT_FALSE(await(worker.hasPlayableVideo(std::nullopt)));
  const std::optional<AudioWaveform> waveform = await(worker.extractAudioWaveform(dir / "tone.m4a"));
  ASSERT_TRUE(waveform);
  EXPECT_EQ(waveform->samples.size(), 240u);
  EXPECT_FALSE(await(worker.extractAudioWaveform(std::nullopt)));
}

TEST_F(MediaProbeWorkerTest, GoingAwayFinishesEveryFuture) {
  test::writeTestTone(dir / "long.m4a", tone(60));
  QFuture<std::optional<AudioWaveform>> waveform;
  QFuture<bool> probe;
  {
    // The worker is destroyed right after taking both requests, with a minute of audio to read, so
    // its destructor has to finish futures whose work may be running or not yet begun. Whether the
    // waveform was produced in time is left open; only the probe's answer is certain, as the file
    // has no video.
    MediaProbeWorker worker;
    waveform = worker.extractAudioWaveform(dir / "long.m4a");
    probe = worker.hasPlayableVideo(dir / "long.m4a");
  }
  EXPECT_TRUE(waveform.isFinished());
  EXPECT_TRUE(probe.isFinished());
  EXPECT_FALSE(probe.result());
}

}  // namespace
}  // namespace vorna
