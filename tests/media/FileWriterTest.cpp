#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "media/AudioEncoder.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/MediaError.hpp"
#include "media/Resampler.hpp"
#include "media/VideoFileWriter.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

MuxerSettings output(const std::filesystem::path& path, const std::string& container, bool fastStart = false) {
  MuxerSettings settings;
  settings.path = path;
  settings.container = container;
  settings.fastStart = fastStart;
  return settings;
}

VideoEncoderSettings smallVideo() {
  VideoEncoderSettings settings;
  settings.width = 64;
  settings.height = 48;
  settings.preset = "ultrafast";
  settings.crf = 20;
  return settings;
}

// A grey frame showing `index` in the fixtures' strip.
VideoFrame indexFrame(int width, int height, int index) {
  VideoFrame frame(PixelFormat::yuv420p, width, height);
  frame.fillBlack();
  test::drawFrameIndex(frame.plane(0), width, height, frame.stride(0), index);
  return frame;
}

AudioSamples tone(AudioFormat format, int frames, double frequency, std::int64_t firstFrame) {
  AudioSamples samples(format, frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(firstFrame + i) / format.sampleRate;
    const double v = 0.5 * std::sin(2 * std::numbers::pi * frequency * t);
    for (int c = 0; c < format.channels; ++c) {
      if (format.sampleFormat == SampleFormat::s16)
        samples.shorts()[i * format.channels + c] = static_cast<std::int16_t>(v * 32767);
      else
        samples.floats()[i * format.channels + c] = static_cast<float>(v);
    }
  }
  return samples;
}

TEST_F(TempDirTest, VideoFileWriterWritesEveryFrameFromTheFirstTimestamp) {
  const auto path = dir / "clip.mp4";
  {
    VideoFileWriter writer(output(path, "mp4"), smallVideo());
    // 10 frames per second for 5 s: far fewer than a frame-count key-frame interval would need.
    for (int i = 0; i < 50; ++i) writer.write(indexFrame(64, 48, i), std::int64_t{i} * 100'000);
    writer.finish();
  }
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->codec, "h264");
  EXPECT_EQ(info.video->width, 64);
  EXPECT_EQ(info.video->height, 48);
  EXPECT_EQ(info.video->frameCount, 50);
  EXPECT_NEAR(info.video->startTime, 0, 1e-6);
  EXPECT_FALSE(info.audio);

  const auto frames = test::decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(test::readFrameIndex(frames[i].luma.data(), 64, 48, 64), i);
    EXPECT_NEAR(frames[i].time, i * 0.1, 1e-4);
  }
}

TEST_F(TempDirTest, VideoKeyFramesStayWithinTheLongestSpacingAtAnyFrameRate) {
  const auto path = dir / "keys.mp4";
  VideoEncoderSettings settings = smallVideo();
  settings.maxKeyFrameSpacing = 2.0;
  settings.nominalFrameRate = 30;  // a 60-frame interval alone would be 6 s at the real 10 fps
  {
    VideoFileWriter writer(output(path, "mp4"), settings);
    for (int i = 0; i < 70; ++i) writer.write(indexFrame(64, 48, i), std::int64_t{i} * 100'000);
    writer.finish();
  }
  const auto keys = test::probeMedia(path).video->keyFrameTimes;
  ASSERT_GE(keys.size(), 4u);
  EXPECT_NEAR(keys.front(), 0, 1e-6);
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 2.0 + 1e-6);
}

TEST_F(TempDirTest, VideoEncoderCarriesProfileBitRateAndColourTags) {
  const auto path = dir / "export.mp4";
  VideoEncoderSettings settings = smallVideo();
  settings.crf.reset();
  settings.preset = "veryfast";  // "ultrafast" allows only baseline tools
  settings.profile = "high";
  settings.averageBitRate = 400'000;
  settings.timeBase = MediaRational{1, 600};
  settings.colorTags = ColorMatrix::bt709;
  {
    VideoFileWriter writer(output(path, "mp4", true), settings);
    for (int i = 0; i < 30; ++i) writer.write(indexFrame(64, 48, i), std::int64_t{i} * 20);
    writer.finish();
  }
  const test::MediaInfo info = test::probeMedia(path);
  EXPECT_EQ(info.video->profile, "High");
  EXPECT_EQ(info.video->colorPrimaries, "bt709");
  EXPECT_EQ(info.video->colorSpace, "bt709");
  EXPECT_EQ(info.video->frameCount, 30);
  EXPECT_NEAR(info.video->duration, 1.0, 1e-3);  // the last frame keeps its length
  EXPECT_TRUE(info.faststart);
}

TEST_F(TempDirTest, EncoderAndMuxerRefuseBadSettings) {
  VideoEncoderSettings unknownCodec = smallVideo();
  unknownCodec.codec = "no-such-encoder";
  EXPECT_THROW(VideoEncoder{unknownCodec}, MediaError);

  VideoEncoderSettings misspelt = smallVideo();
  misspelt.preset = "warp-speed";
  EXPECT_THROW(VideoEncoder{misspelt}, MediaError);

  EXPECT_THROW(Muxer(output(dir / "a.xyz", "no-such-container")), MediaError);

  VideoEncoder encoder(smallVideo());
  EXPECT_THROW(encoder.encode(indexFrame(32, 48, 0), 0), MediaError);  // wrong size
}

TEST_F(TempDirTest, MuxerLeavesAnExistingFileAloneAndCreatesNothingWhereItCannot) {
  const auto existing = dir / "existing.mp4";
  test::writeFile(existing, "keep me");
  EXPECT_THROW(VideoFileWriter(output(existing, "mp4"), smallVideo()), MediaError);
  EXPECT_EQ(test::readFile(existing), "keep me");

  // A regular file where a folder is expected (permissions do not stop root).
  const auto underFile = existing / "clip.mp4";
  EXPECT_THROW(VideoFileWriter(output(underFile, "mp4"), smallVideo()), MediaError);

  // Given up before any frame: the file goes again.
  const auto abandoned = dir / "abandoned.mp4";
  { VideoFileWriter writer(output(abandoned, "mp4"), smallVideo()); }
  EXPECT_FALSE(std::filesystem::exists(abandoned));
}

// The muxer owns only the file it created: a file that another process put at the path while
// the muxer was writing is not removed when the muxer gives up its own.
TEST_F(TempDirTest, MuxerRemovesOnlyTheFileItCreated) {
  const auto path = dir / "taken.mp4";
  {
    VideoFileWriter writer(output(path, "mp4"), smallVideo());
    ASSERT_TRUE(std::filesystem::exists(path));
    test::writeFile(dir / "theirs.tmp", "someone else's");
    std::filesystem::rename(dir / "theirs.tmp", path);
  }
  EXPECT_EQ(test::readFile(path), "someone else's");
}

TEST_F(TempDirTest, AudioFileWriterResamplesAndReblocksAnyInput) {
  const auto path = dir / "voice.m4a";
  const AudioFormat input{.sampleRate = 48000, .channels = 1, .sampleFormat = SampleFormat::s16};
  {
    AudioFileWriter writer(output(path, "ipod"), AudioEncoderSettings{});
    // Two seconds in runs of 480 frames: none of them a multiple of the AAC block of 1024.
    for (int run = 0; run < 200; ++run) writer.write(tone(input, 480, 440, run * 480));
    writer.finish();
  }
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.audio);
  EXPECT_FALSE(info.video);
  EXPECT_EQ(info.audio->codec, "aac");
  EXPECT_EQ(info.audio->sampleRate, 44100);
  EXPECT_EQ(info.audio->channels, 2);
  EXPECT_NEAR(info.audio->duration, 2.0, 0.03);
  // The first packet holds the encoder's priming samples, which the file's edit list hides: the
  // first real sample plays at 0.
  EXPECT_NEAR(info.audio->startTime, -1024.0 / 44100, 1e-6);
  const test::DecodedAudio decoded = test::decodeAudio(path);
  EXPECT_NEAR(decoded.rms(0.2, 1.8), 0.5 / std::sqrt(2.0), 0.05);
}

// A fragmented file's fragment goes to the disk when it is flushed, the first one with the
// file's index, before a later packet would close it; the finished file still plays exactly
// what was written.
TEST_F(TempDirTest, AFlushedFragmentIsOnDiskAtOnceAndTheFinishedFileStaysExact) {
  const auto path = dir / "mic.m4a";
  const AudioFormat input{.sampleRate = 44100, .channels = 2, .sampleFormat = SampleFormat::f32};
  MuxerSettings settings = output(path, "ipod");
  settings.fragmented = true;
  AudioFileWriter writer(settings, AudioEncoderSettings{});
  const auto onDisk = [&] {
    const test::DecodedAudio audio = test::decodeAudio(path);
    return static_cast<double>(audio.mono.size()) / audio.sampleRate;
  };
  // Half a second each time: no fragment of a second is due before the flush closes it. The
  // encoder keeps its last block or two (46 ms) for the next packets.
  for (int half = 1; half <= 3; ++half) {
    writer.write(tone(input, 22050, 440, (half - 1) * 22050));
    writer.flushFragment();
    EXPECT_NEAR(onDisk(), 0.5 * half - 0.035, 0.035) << "after flush " << half;
    writer.flushFragment();  // nothing gathered: nothing changes
    EXPECT_NEAR(onDisk(), 0.5 * half - 0.035, 0.035) << "after flush " << half;
  }
  writer.finish();
  const test::DecodedAudio decoded = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(decoded.mono.size()) / decoded.sampleRate, 1.5, 0.03);
  EXPECT_NEAR(decoded.rms(0.1, 1.4), 0.5, 0.05);  // both channels mixed at -3 dB each
  EXPECT_NEAR(test::probeMedia(path).audio->startTime, -1024.0 / 44100, 1e-6);
}

TEST_F(TempDirTest, MuxerInterleavesAVideoAndAnAudioStreamInOneFile) {
  const auto path = dir / "both.mp4";
  VideoEncoder video(smallVideo());
  AudioEncoder audio(AudioEncoderSettings{});
  {
    Muxer muxer(output(path, "mp4"));
    const int videoStream = muxer.addStream(video.streamParameters());
    const int audioStream = muxer.addStream(audio.streamParameters());
    muxer.start();
    const AudioFormat stereo{44100, 2, SampleFormat::f32};
    for (int i = 0; i < 30; ++i) {
      for (EncodedPacket& p : video.encode(indexFrame(64, 48, i), std::int64_t{i} * 33'333)) {
        EXPECT_EQ(p.timeBase(), kMicrosecondTimeBase);
        muxer.write(videoStream, std::move(p));
      }
      for (EncodedPacket& p : audio.encode(tone(stereo, 1470, 440, std::int64_t{i} * 1470)))
        muxer.write(audioStream, std::move(p));
    }
    for (EncodedPacket& p : video.flush()) muxer.write(videoStream, std::move(p));
    for (EncodedPacket& p : audio.flush()) muxer.write(audioStream, std::move(p));
    muxer.finish();
  }
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.video);
  ASSERT_TRUE(info.audio);
  EXPECT_EQ(info.video->frameCount, 30);
  EXPECT_NEAR(info.audio->duration, 1.0, 0.03);
}

TEST(Resampler, ConvertsRateChannelsAndFormat) {
  Resampler resampler(AudioFormat{44100, 2, SampleFormat::f32});
  const AudioFormat input{.sampleRate = 48000, .channels = 1, .sampleFormat = SampleFormat::s16};
  int total = 0;
  for (int run = 0; run < 10; ++run) {
    const AudioSamples out = resampler.convert(tone(input, 4800, 440, run * 4800));
    EXPECT_EQ(out.format().channels, 2);
    total += out.frameCount();
  }
  total += resampler.flush().frameCount();
  EXPECT_NEAR(total, 44100, 2);
  EXPECT_EQ(resampler.convert(AudioSamples(input, 0)).frameCount(), 0);
}

}  // namespace
}  // namespace vorna
