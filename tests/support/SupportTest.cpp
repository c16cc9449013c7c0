/*
 * Checks the fixture writers and the probe against each other: files are written into a temporary
 * directory, then probed and decoded.
 */
#include <gtest/gtest.h>

#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {
namespace {

class MediaFixtureTest : public TempDirTest {};

TEST_F(MediaFixtureTest, VideoFramesShowTheirIndex) {
  const auto path = dir / "clip.mp4";
  VideoSpec spec;
  spec.width = 108;
  spec.height = 192;
  spec.fps = 10;
  spec.seconds = 2;
  spec.skipIndices = {5};
  spec.audio = ToneSpec{440, 2};
  writeTestVideo(path, spec);

  const MediaInfo info = probeMedia(path);
  ASSERT_TRUE(info.video.has_value());
  EXPECT_EQ(info.video->codec, "h264");
  EXPECT_EQ(info.video->width, 108);
  EXPECT_EQ(info.video->height, 192);
  // Two seconds at 10 fps make 20 frames, less the skipped one.
  EXPECT_EQ(info.video->frameCount, 19);
  ASSERT_TRUE(info.audio.has_value());
  EXPECT_EQ(info.audio->codec, "aac");
  EXPECT_EQ(info.audio->sampleRate, 44100);
  EXPECT_EQ(info.audio->channels, 2);

  const auto frames = decodeVideoFrames(path);
  ASSERT_EQ(frames.size(), 19u);
  std::vector<int> indices;
  for (const auto& f : frames) indices.push_back(readFrameIndex(f.luma.data(), f.width, f.height, f.width));
  EXPECT_EQ(indices.front(), 0);
  EXPECT_EQ(indices[5], 6);  // frame 5 was left out
  EXPECT_EQ(indices.back(), 19);
  // The gap stays in the timing: the picture showing 6 is the sixth decoded, yet it keeps its time
  // of 6/10 s.
  EXPECT_NEAR(frames[5].time, 0.6, 1e-6);
}

TEST_F(MediaFixtureTest, ToneIsAudibleAndSilenceIsNot) {
  writeTestTone(dir / "tone.m4a", ToneSpec{440, 1, 44100, 2, 0.5});
  // A frequency of 0 writes silence, whatever the amplitude.
  writeTestTone(dir / "silence.m4a", ToneSpec{0, 1, 44100, 1, 0.5});
  const auto tone = decodeAudio(dir / "tone.m4a");
  EXPECT_EQ(tone.sampleRate, 44100);
  // A sine of amplitude 0.5 has an RMS of about 0.35, so 0.2 leaves room for coding loss; the
  // window avoids both ends of the file.
  EXPECT_GT(tone.rms(0.2, 0.8), 0.2);
  const auto silence = decodeAudio(dir / "silence.m4a");
  EXPECT_LT(silence.rms(0.2, 0.8), 0.001);
  EXPECT_EQ(probeMedia(dir / "silence.m4a").audio->channels, 1);
}

}  // namespace
}  // namespace vorna::test
