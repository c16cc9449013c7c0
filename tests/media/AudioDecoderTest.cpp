/*
 * Checks where AudioDecoder begins, what format it delivers and which files it rejects, using
 * media written into a temporary folder. The tests that decode go through decodeFrom, which builds
 * a new decoder per call, starts it at a second and gathers the runs until an invalid one ends the
 * stream. A decode from 0 serves as the reference that later starts are compared with, sample by
 * sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media/AudioDecoder.hpp"
#include "media/MediaError.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

constexpr AudioFormat kStereo{44100, 2, SampleFormat::f32};

// Every sample from `start` on, interleaved.
std::vector<float> decodeFrom(const std::filesystem::path& path, double start, const AudioFormat& format = kStereo) {
  AudioDecoder decoder(path, format);
  decoder.start(start);
  std::vector<float> samples;
  // An invalid run is the only end signal here, so a start past the end simply leaves the vector
  // empty. A run counts frames, hence the factor of the channel count for its floats.
  for (AudioSamples run = decoder.read(); run.isValid(); run = decoder.read())
    samples.insert(samples.end(), run.floats(), run.floats() + run.frameCount() * format.channels);
  return samples;
}

class AudioDecoderTest : public test::TempDirTest {};

TEST_F(AudioDecoderTest, StartsExactlyAtTheRequestedSample) {
  const auto path = dir / "tone.m4a";
  test::writeTestTone(path, {.frequency = 440, .seconds = 2, .amplitude = 0.5});
  const auto whole = decodeFrom(path, 0);
  // The file's last block is padded: it may run up to one block (1024 samples) longer.
  EXPECT_NEAR(static_cast<double>(whole.size()) / 2 / 44100, 2.0, 0.025);
  for (double start : {0.5, 1.0, 1.2345}) {
    const auto part = decodeFrom(path, start);
    // Rounded to a whole frame before doubling for the two channels, so that the offset lands on a
    // left sample: 1.2345 s is frame 54441.45, thus 54441, and index 108882.
    const auto offset = static_cast<std::size_t>(std::llround(start * 44100)) * 2;
    ASSERT_EQ(part.size(), whole.size() - offset) << start;
    // Compared up to shortly before the tone ends (the encoder's padding after it may differ).
    const std::size_t compared = static_cast<std::size_t>(1.95 * 44100) * 2 - offset;
    float worst = 0;
    for (std::size_t i = 0; i < compared; ++i) worst = std::max(worst, std::abs(part[i] - whole[offset + i]));
    EXPECT_LT(worst, 1e-3) << "from " << start;
  }
  EXPECT_TRUE(decodeFrom(path, 5).empty()) << "a start past the end gives nothing";
}

TEST_F(AudioDecoderTest, ConvertsToTheRequestedFormat) {
  const auto path = dir / "mono48.m4a";
  test::writeTestTone(path, {.frequency = 440, .seconds = 1, .sampleRate = 48000, .channels = 1, .amplitude = 0.5});
  const auto samples = decodeFrom(path, 0);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 44100, 1.0, 0.01);
  // Both output channels carry the mono input.
  EXPECT_FLOAT_EQ(samples[20000], samples[20001]);
  // Indices 20000 and 20010 are frames 10000 and 10005 of the same channel. Five frames are about
  // 18 degrees of a 440 Hz wave, so both cannot lie at a zero crossing and silence is told from
  // tone.
  EXPECT_GT(std::abs(samples[20000]) + std::abs(samples[20010]), 0.01f);
}

TEST_F(AudioDecoderTest, RefusesFilesWithoutAudio) {
  test::VideoSpec spec;
  spec.seconds = 0.2;
  test::writeTestVideo(dir / "silent.mp4", spec);
  EXPECT_THROW(AudioDecoder(dir / "silent.mp4", kStereo), MediaError);
  EXPECT_THROW(AudioDecoder(dir / "missing.m4a", kStereo), MediaError);
}

}  // namespace
}  // namespace vorna
