// The composition the timeline's audio player plays: its samples are the export's samples for
// the same timeline, whatever the seek; its builds settle the pieces whose files open and try
// again only those whose files cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>

#include "TimelineAudioTestSupport.hpp"
#include "export/AudioPieceCheck.hpp"
#include "export/ExportAudioMix.hpp"
#include "support/TempDir.hpp"
#include "ui/timeline/TimelineAudioComposition.hpp"

namespace vorna {
namespace {

using test::audioPiece;
using test::kAudioRate;

class TimelineAudioCompositionTest : public test::TempDirTest {
 protected:
  // The lengths matter to the cases below: a piece starting 3.0 s into low.m4a starts exactly at
  // its end. The two pitches let a test tell which file it hears.
  void SetUp() override {
    test::writeToneFile(dir / "low.m4a", {{.frequency = 440, .seconds = 3}});
    test::writeToneFile(dir / "high.m4a", {{.frequency = 880, .seconds = 2}});
  }

  // Reads whole runs and trims the result, so the mix can stand past `frames` afterwards: with
  // full runs, asking for 2500 frames consumes 3072. Samples are interleaved stereo, hence two
  // floats per frame.
  static std::vector<float> pull(ExportAudioMix& mix, std::int64_t frames) {
    std::vector<float> samples;
    while (static_cast<std::int64_t>(samples.size()) < frames * 2) {
      const AudioSamples run = mix.next(1024);
      if (!run.isValid()) break;
      samples.insert(samples.end(), run.floats(), run.floats() + static_cast<std::ptrdiff_t>(run.frameCount()) * 2);
    }
    // The minimum keeps a short result short. A plain resize would pad it with zeros and hide a
    // mix that ended early.
    samples.resize(std::min<std::size_t>(samples.size(), static_cast<std::size_t>(frames) * 2));
    return samples;
  }

  // Makes a single attempt, so a piece whose file cannot be read is missing from the result;
  // callers check the piece count to notice that.
  static TimelineAudioComposition built(const std::vector<AudioPlaybackSegmentClip>& pieces) {
    TimelineAudioCompositionBuild build(pieces);
    const std::atomic<bool> cancelled{false};
    build.attempt(checkAudioPiece, cancelled);
    return build.composition();
  }
};

// Compares three readings of one timeline: an uninterrupted export, the same export mix after a
// seek, and the playback mix after that seek.
TEST_F(TimelineAudioCompositionTest, PlaybackAfterASeekGivesTheExportSamples) {
  // Overlapping pieces, an offset into a file, a gap, and volume blocks at 50 and 200 %.
  const std::vector<AudioPlaybackSegmentClip> pieces = {audioPiece(dir / "low.m4a", 0, 2, 0.5),
                                                        audioPiece(dir / "high.m4a", 2.5, 2),
                                                        audioPiece(dir / "low.m4a", 3.5, 2)};
  // The 50 % block spans the start of the overlap at 3.5, and the 200 % block covers the last half
  // second of the final piece.
  const std::vector<AudioVolumeBlock> blocks = {{Uuid::random(), Uuid::random(), 3, 4, 50},
                                                {Uuid::random(), Uuid::random(), 5, 5.5, 200}};
  const AudioGainEnvelope envelope = AudioGainEnvelope::fromVolumeBlocks(blocks);
  std::vector<ExportAudioClip> clips;
  for (const auto& piece : pieces) clips.push_back(exportAudioClip(piece));
  ExportAudioMix exported(clips, envelope, 5.5);
  // Pulled before any seek, because the same mix is moved around in the loop below.
  const std::vector<float> whole = pull(exported, std::llround(5.5 * kAudioRate));

  const TimelineAudioComposition composition = built(pieces);
  ASSERT_EQ(composition.pieces.size(), 3u);
  EXPECT_DOUBLE_EQ(composition.endTime, 5.5);
  const std::unique_ptr<ExportAudioMix> playback = composition.makeMix(envelope);
  pull(*playback, kAudioRate / 3);  // already under way
  // The times jump forward and back: 3.77 lies in the overlap at half volume, 2.5 on a piece's
  // start, 5.0 on a block's start. From 2.3 the quarter second begins in the gap and runs into the
  // piece at 2.5.
  for (const double t : {3.77, 0.0, 1.234, 2.5, 5.0, 2.3}) {
    SCOPED_TRACE(t);
    const auto frame = std::llround(t * kAudioRate);
    playback->seek(frame);
    exported.seek(frame);
    const std::vector<float> after = pull(*playback, kAudioRate / 4);
    // Two mixes that made the same seek must agree exactly; against the uninterrupted run a small
    // tolerance per sample is allowed.
    ASSERT_EQ(after, pull(exported, kAudioRate / 4)) << "the export's samples after the same seek";
    float worst = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
      worst = std::max(worst, std::abs(after[i] - whole[static_cast<std::size_t>(frame) * 2 + i]));
    EXPECT_LT(worst, 1e-4f) << "and those of a run from the start";
  }
}

// Counts decoder openings around a volume change in the middle of a piece.
TEST_F(TimelineAudioCompositionTest, ANewGainOpensNoFile) {
  const TimelineAudioComposition composition = built({audioPiece(dir / "low.m4a", 0, 3)});
  const std::unique_ptr<ExportAudioMix> mix = composition.makeMix({});
  EXPECT_EQ(mix->decoderOpenCount(), 0) << "nothing opens before the stream reaches a piece";
  const std::vector<float> before = pull(*mix, kAudioRate / 2);
  EXPECT_EQ(mix->decoderOpenCount(), 1);
  mix->setEnvelope(AudioGainEnvelope::fromVolumeBlocks({{Uuid::random(), Uuid::random(), 0, 3, 50}}));
  const std::vector<float> after = pull(*mix, kAudioRate / 2);
  EXPECT_EQ(mix->decoderOpenCount(), 1);
  // The second pull continues further along the same steady tone, so the levels are compared
  // rather than the samples.
  EXPECT_NEAR(test::rms(after, 0, 0.5), test::rms(before, 0, 0.5) / 2, 0.01);
}

TEST_F(TimelineAudioCompositionTest, FilesThatOpenAreSettledOthersAreTriedAgain) {
  std::ofstream(dir / "not-audio.m4a") << "this is no media file";
  test::writeToneFile(dir / "short.m4a", {{.frequency = 440, .seconds = 0.5}});
  struct Case {
    const char* what;
    AudioPlaybackSegmentClip piece;
    AudioPieceReadiness readiness;
  };
  // The order is relied on below, where the pieces are built in this sequence. Playable and
  // nothingToPlay both count as settled, which makes four of the six.
  const Case cases[] = {
      {"a whole piece", audioPiece(dir / "low.m4a", 0, 1), AudioPieceReadiness::playable},
      {"longer than its file: plays what there is", audioPiece(dir / "short.m4a", 0, 4), AudioPieceReadiness::playable},
      {"starting past its file's end", audioPiece(dir / "short.m4a", 0, 1, 0.7), AudioPieceReadiness::nothingToPlay},
      {"starting at its file's end", audioPiece(dir / "low.m4a", 0, 1, 3.0), AudioPieceReadiness::nothingToPlay},
      {"a missing file", audioPiece(dir / "missing.m4a", 0, 1), AudioPieceReadiness::unreadable},
      {"a file that is not media", audioPiece(dir / "not-audio.m4a", 0, 1), AudioPieceReadiness::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(checkAudioPiece(exportAudioClip(c.piece)), c.readiness);
  }

  std::vector<AudioPlaybackSegmentClip> pieces;
  for (const Case& c : cases) pieces.push_back(c.piece);
  TimelineAudioCompositionBuild build(pieces);
  std::map<std::filesystem::path, int> checks;
  // Wraps the real check to count calls per file. Two files serve two cases each, so a count of 2
  // means one check per piece for them but two attempts for the missing file.
  const auto counting = [&](const ExportAudioClip& clip) {
    ++checks[clip.url];
    return checkAudioPiece(clip);
  };
  const std::atomic<bool> cancelled{false};
  build.attempt(counting, cancelled);
  EXPECT_FALSE(build.isComplete());
  EXPECT_EQ(build.settledCount(), 4);
  build.attempt(counting, cancelled);
  EXPECT_EQ(checks[dir / "missing.m4a"], 2);
  EXPECT_EQ(checks[dir / "short.m4a"], 2) << "each of its two pieces once";
  EXPECT_EQ(checks[dir / "low.m4a"], 2) << "each of its two pieces once";

  // The missing file appears: the next attempt settles it.
  test::writeToneFile(dir / "missing.m4a", {{.frequency = 880, .seconds = 1}});
  build.attempt(counting, cancelled);
  EXPECT_EQ(build.attemptCount(), 3);
  EXPECT_FALSE(build.isComplete()) << "the file that is no media still is not";
  const TimelineAudioComposition composition = build.composition();
  ASSERT_EQ(composition.pieces.size(), 3u);
  // Pieces with nothing to play are left out, so the kept ones are low, short and the file that
  // has just appeared, at index 2.
  EXPECT_EQ(composition.pieces[2].url, dir / "missing.m4a");
  // The end comes from the 4 s piece's place on the timeline, not from the half second its file
  // holds.
  EXPECT_DOUBLE_EQ(composition.endTime, 4);
}

// The flag is raised from inside the first check, when the attempt is already running. That check
// still returns its result, but the second piece stays unsettled.
TEST_F(TimelineAudioCompositionTest, ACancelledAttemptChecksNoFurtherFile) {
  TimelineAudioCompositionBuild build({audioPiece(dir / "low.m4a", 0, 1), audioPiece(dir / "high.m4a", 1, 1)});
  std::atomic<bool> cancelled{false};
  int checks = 0;
  build.attempt(
      [&](const ExportAudioClip& clip) {
        ++checks;
        cancelled.store(true);
        return checkAudioPiece(clip);
      },
      cancelled);
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(build.isComplete());
}

TEST_F(TimelineAudioCompositionTest, AFileThatFailsWhileReadFallsSilentAlone) {
  // A file that was readable when checked and is cut short afterwards.
  test::writeToneFile(dir / "cut.m4a", {{.frequency = 880, .seconds = 2}});
  const TimelineAudioComposition composition =
      built({audioPiece(dir / "low.m4a", 0, 3), audioPiece(dir / "cut.m4a", 0, 2)});
  ASSERT_EQ(composition.pieces.size(), 2u);
  // Must follow the build, whose check has to see the whole file, and precede the pull, since
  // decoders open only when the stream reaches a piece.
  std::filesystem::resize_file(dir / "cut.m4a", 300);
  const std::unique_ptr<ExportAudioMix> mix = composition.makeMix({});
  const std::vector<float> samples = pull(*mix, kAudioRate);
  // `pull` stops at the first invalid run, so the full length shows that the failing piece did not
  // end the mix.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(kAudioRate * 2));
  EXPECT_GT(test::toneAmplitude(samples, 440, 0.1, 0.9), 0.3) << "the other piece plays on";
}

}  // namespace
}  // namespace vorna
