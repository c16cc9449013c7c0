#include <gtest/gtest.h>

#include <chrono>

#include "WriterTestSupport.hpp"
#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kStart = 7'000'000;

class AudioSampleBufferAssetWriterTest : public test::TempDirTest {
 protected:
  test::FailureLog failures;
};

// Writes `seconds` of a tone in runs of `runFrames`, stamped as a microphone would.
void feed(AudioSampleBufferAssetWriter& writer, const AudioFormat& format, double seconds, int runFrames) {
  const auto total = static_cast<std::int64_t>(seconds * format.sampleRate);
  for (std::int64_t first = 0; first < total; first += runFrames)
    writer.append(test::toneRun(format, runFrames, first, kStart + first * 1'000'000 / format.sampleRate));
}

TEST_F(AudioSampleBufferAssetWriterTest, WritesAacStereoAt44100FromAnyInput) {
  struct Case {
    AudioFormat input;
    double monoMixRms;  // of the tone read back mixed to mono
  };
  const Case cases[] = {
      {{44100, 2, SampleFormat::f32}, 0.4},                   // both channels mixed at -3 dB each
      {{48000, 1, SampleFormat::f32}, 0.4 / std::sqrt(2.0)},  // resampled; upmixed at -3 dB per channel
  };
  for (const auto& [input, monoMixRms] : cases) {
    const auto path = dir / ("mic-" + std::to_string(input.sampleRate) + ".m4a");
    test::FailureLog log;
    AudioSampleBufferAssetWriter writer(path, log.handler());
    feed(writer, input, 3.0, 441);
    EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
    EXPECT_EQ(writer.startTimestamp(), kStart);
    EXPECT_TRUE(log.errors().empty());

    const test::MediaInfo info = test::probeMedia(path);
    EXPECT_EQ(test::majorBrand(path), "M4A ");
    EXPECT_FALSE(info.video);
    ASSERT_TRUE(info.audio);
    EXPECT_EQ(info.audio->codec, "aac");
    EXPECT_EQ(info.audio->sampleRate, 44100);
    EXPECT_EQ(info.audio->channels, 2);
    EXPECT_NEAR(static_cast<double>(info.audio->bitRate), 128000, 16000);
    EXPECT_NEAR(info.audio->duration, 3.0, 0.03);
    // Only the encoder's priming samples lie before the first sample, hidden by the edit list.
    EXPECT_NEAR(info.audio->startTime, -1024.0 / 44100, 1e-6);
    EXPECT_NEAR(test::decodeAudio(path).rms(0.5, 2.5), monoMixRms, 0.04);
  }
}

TEST_F(AudioSampleBufferAssetWriterTest, NothingValidMeansNoFile) {
  const auto path = dir / "silent.m4a";
  AudioSampleBufferAssetWriter writer(path, failures.handler());
  writer.append(AudioSamples(AudioFormat{44100, 2, SampleFormat::f32}, 0, kStart));  // no frames
  writer.append(AudioSamples(AudioFormat{0, 2, SampleFormat::f32}, 10, kStart));     // no rate
  const auto result = writer.finish();
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(result.get(), WriterFinishStatus::noFile);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(failures.errors().empty());
}

TEST_F(AudioSampleBufferAssetWriterTest, SamplesAfterFinishAreDroppedAndASecondFinishReturnsAtOnce) {
  const auto path = dir / "mic.m4a";
  const AudioFormat format{44100, 2, SampleFormat::f32};
  AudioSampleBufferAssetWriter writer(path, failures.handler());
  feed(writer, format, 1.0, 1024);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  feed(writer, format, 1.0, 1024);
  const auto again = writer.finish();
  ASSERT_EQ(again.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(again.get(), WriterFinishStatus::complete);
  // What plays is the first second; a fragmented file's stated duration also counts the
  // encoder's priming, which the edit list hides.
  const test::DecodedAudio audio = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, 1.0, 0.03);
  EXPECT_NEAR(test::probeMedia(path).audio->duration, 1.0 + 1024.0 / 44100, 0.03);
}

TEST_F(AudioSampleBufferAssetWriterTest, ASetUpFailureIsReportedOnceAndEveryLaterRunDropped) {
  const auto blocker = dir / "not-a-folder";
  test::writeFile(blocker, "x");
  AudioSampleBufferAssetWriter writer(blocker / "mic.m4a", failures.handler());
  feed(writer, AudioFormat{44100, 2, SampleFormat::f32}, 0.5, 1024);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::failed);
  ASSERT_EQ(failures.errors().size(), 1u);
  EXPECT_EQ(failures.errors()[0], CaptureRecordingError::audioOutputRejected());
}

}  // namespace
}  // namespace vorna
