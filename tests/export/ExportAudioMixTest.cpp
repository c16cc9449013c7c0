// The export's audio mix read from any position: a seek gives the samples a run from the
// start gives there, so the timeline's playback and the export play the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "export/ExportAudioMix.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

constexpr int kRate = ExportAudioMix::kFormat.sampleRate;

class ExportAudioMixTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::writeTestTone(dir / "low.m4a", {.frequency = 440, .seconds = 3, .amplitude = 0.3});
    test::writeTestTone(dir / "high.m4a", {.frequency = 880, .seconds = 2, .amplitude = 0.3});
  }

  // 6 s: low.m4a from 0.5 s at [0, 2), a gap, high.m4a at [2.5, 4.5) overlapped by low.m4a at
  // [3.5, 5.5); 50 % over [3, 4) and 200 % over [5, 5.5).
  ExportAudioMix mix() {
    const std::vector<ExportAudioClip> clips = {
        {dir / "low.m4a", 0, 2, 0.5}, {dir / "high.m4a", 2.5, 2, 0}, {dir / "low.m4a", 3.5, 2, 0}};
    const std::vector<AudioVolumeBlock> blocks = {{Uuid::random(), Uuid::random(), 3, 4, 50},
                                                  {Uuid::random(), Uuid::random(), 5, 5.5, 200}};
    return ExportAudioMix(clips, AudioGainEnvelope::fromVolumeBlocks(blocks), 6);
  }

  // Interleaved samples of `frames` frames from the mix's position on, pulled in runs of 1,024.
  static std::vector<float> pull(ExportAudioMix& mix, std::int64_t frames) {
    std::vector<float> samples;
    while (static_cast<std::int64_t>(samples.size()) < frames * 2) {
      const AudioSamples run = mix.next(1024);
      if (!run.isValid()) break;
      samples.insert(samples.end(), run.floats(), run.floats() + static_cast<std::ptrdiff_t>(run.frameCount()) * 2);
    }
    samples.resize(std::min<std::size_t>(samples.size(), static_cast<std::size_t>(frames) * 2));
    return samples;
  }
};

TEST_F(ExportAudioMixTest, ASeekGivesTheSamplesOfARunFromTheStart) {
  ExportAudioMix reference = mix();
  const std::vector<float> whole = pull(reference, 6 * kRate);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(6 * kRate * 2));
  ASSERT_GT(*std::max_element(whole.begin(), whole.end()), 0.2f) << "the tones are heard";

  struct Case {
    const char* what;
    double t;
  };
  const Case cases[] = {
      {"inside an offset clip", 1.234},
      {"in the gap before a clip", 2.3},
      {"exactly at a clip's start", 2.5},
      {"where two clips overlap", 3.77},
      {"at a volume change", 5.0},
      {"back to the start", 0.0},
      {"one frame before the end", 6 - 1.0 / kRate},
  };
  ExportAudioMix seeking = mix();
  pull(seeking, kRate / 2);  // the seeks start from a stream already under way
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto frame = static_cast<std::int64_t>(std::llround(c.t * kRate));
    seeking.seek(frame);
    EXPECT_EQ(seeking.position(), frame);
    const std::vector<float> after = pull(seeking, kRate / 2);
    const auto expected = static_cast<std::size_t>(std::min<std::int64_t>(kRate / 2, 6 * kRate - frame) * 2);
    ASSERT_EQ(after.size(), expected);
    float worst = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
      worst = std::max(worst, std::abs(after[i] - whole[static_cast<std::size_t>(frame) * 2 + i]));
    EXPECT_LT(worst, 1e-4f) << "t = " << c.t;
  }
}

TEST_F(ExportAudioMixTest, SeeksAreClampedToTheStream) {
  ExportAudioMix m = mix();
  m.seek(-500);
  EXPECT_EQ(m.position(), 0);
  m.seek(10 * kRate);
  EXPECT_EQ(m.position(), m.frameCount());
  EXPECT_FALSE(m.next(1024).isValid()) << "nothing after the end";
}

}  // namespace
}  // namespace vorna
