// What the timeline's audio playback sounds like: the real player plays into a null sink of
// the test's own, whose monitor the test records and measures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ManualWorkspaceClock.hpp"
#include "TimelineAudioTestSupport.hpp"
#include "support/TempDir.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::audioPiece;
using test::firstSilenceAfter;
using test::firstSoundAfter;
using test::rms;
using test::toneAmplitude;
using test::waitUntil;

// Tolerance in seconds for each edge found in a recording: with the sound starting at 0.31 s, the
// first tone may end anywhere from 1.28 to 1.34 s.
constexpr double kWithin = 0.030;

class TimelineAudioHeardTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::writeToneFile(dir / "low.m4a", {{.frequency = 440, .seconds = 1}});
    test::writeToneFile(dir / "high.m4a", {{.frequency = 880, .seconds = 1.5}});
    // The view runs on the manual clock, so its retries wait until a test advances that clock,
    // while the sound itself is played and recorded in real time.
    view = std::make_unique<TimelineAudioPlaybackView>(clock, TimelineAudioOutput::Settings{sink.deviceID()});
  }
  void TearDown() override {
    // The view goes while the sink and the clock still exist, and the events left behind by its
    // end are then processed before the fixture itself is destroyed.
    view.reset();
    test::processEventsFor(50ms);
  }

  // 440 Hz over [0, 1), a gap, 880 Hz over [1.5, 3) with 50 % over [2, 2.5).
  AudioPlaybackClip timeline(double time) const {
    AudioPlaybackClip clip;
    clip.segments = {audioPiece(dir / "low.m4a", 0, 1), audioPiece(dir / "high.m4a", 1.5, 1.5)};
    clip.volumeBlocks = {{Uuid::random(), Uuid::random(), 2, 2.5, 50}};
    clip.timelineTime = time;
    return clip;
  }

  // Hands the clip over paused and returns once the view has built its item. Time stands still on
  // the manual clock, so a file check that is to be repeated needs this loop to move the clock on,
  // one retry delay per round.
  void install(const AudioPlaybackClip& clip) {
    view->update(clip, false);
    for (int i = 0; i < 60 && view->isBuilding(); ++i) {
      ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0 || !view->isBuilding(); }));
      // The wait also ends when the build finishes, hence the second look before the clock is
      // moved.
      if (view->isBuilding()) clock.advance(TimelineAudioPlaybackView::kRetryDelay);
    }
    ASSERT_FALSE(view->isBuilding());
    ASSERT_TRUE(view->player().hasItem());
  }

  // Records `duration` of the sink's sound while the event loop runs.
  std::vector<float> hear(std::chrono::milliseconds duration, const std::function<void()>& during = {}) {
    sink.startRecording();
    // The monitor's stream settles the sink's latency as it starts; the sound comes after.
    test::processEventsFor(300ms);
    // `during` runs about 0.3 s into the recording, so callers look for the first sound instead of
    // counting from the recording's start.
    if (during) during();
    // The lead-in counts too: for 3600 ms the wait is for 3.9 s of recorded sound. The timeout is
    // 10 s longer than the duration because the monitor may deliver late.
    const double seconds = std::chrono::duration<double>(duration).count() + 0.3;
    EXPECT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= seconds; }, duration + 10s));
    return sink.stopRecording();
  }

  // Checks the tones of `timeline` heard from `start` (the sound's first sample in the
  // recording) on.
  static void expectTimeline(const std::vector<float>& heard, double start) {
    // The windows stay 50 ms inside the tone's edges, so a shift within `kWithin` doesn't bring
    // the gap into the measure. The tones are written at amplitude 0.4.
    EXPECT_GT(toneAmplitude(heard, 440, start + 0.05, start + 0.95), 0.3) << "440 Hz over [0, 1)";
    EXPECT_LT(toneAmplitude(heard, 880, start + 0.05, start + 0.95), 0.02);
    EXPECT_LT(rms(heard, start + 1.03, start + 1.47), 0.005) << "silence in the gap";
    // The search begins in the middle of the tone, so the first silence found is the tone's end
    // and not the quiet before it.
    EXPECT_NEAR(firstSilenceAfter(heard, start + 0.5), start + 1.0, kWithin) << "the first tone ends at 1 s";
    EXPECT_NEAR(firstSoundAfter(heard, start + 1.2), start + 1.5, kWithin) << "the second starts at 1.5 s";
    const double full = toneAmplitude(heard, 880, start + 1.55, start + 1.95);
    const double half = toneAmplitude(heard, 880, start + 2.05, start + 2.45);
    EXPECT_GT(full, 0.3);
    EXPECT_LT(toneAmplitude(heard, 440, start + 1.55, start + 1.95), 0.02);
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB; taking the ratio keeps the playback's
    // overall level out of the check.
    EXPECT_NEAR(20 * std::log10(half / full), -6.02, 0.5) << "the 50 % block";
    EXPECT_NEAR(toneAmplitude(heard, 880, start + 2.55, start + 2.95), full, 0.03) << "full again after it";
    // Where the level halves: the first 5 ms stretch after 1.7 s whose peak is below 3/4.
    double step = -1;
    // Each 5 ms window spans over four periods of 880 Hz, so its peak shows the level wherever it
    // begins. With a full level of 0.4 the limit is 0.3, which the halved 0.2 stays below. If no
    // window does, `step` stays -1 and the check after the loop fails.
    for (double t = start + 1.7; t < start + 2.4; t += 0.001) {
      float peak = 0;
      for (double u = t; u < t + 0.005; u += 1.0 / test::kAudioRate)
        peak = std::max(peak, std::abs(heard[2 * static_cast<std::size_t>(u * test::kAudioRate)]));
      if (peak < 0.75 * full) {
        step = t;
        break;
      }
    }
    EXPECT_NEAR(step, start + 2.0, kWithin) << "the block starts at 2 s";
    EXPECT_NEAR(firstSilenceAfter(heard, start + 2.6), start + 3.0, kWithin) << "the timeline's sound ends at 3 s";
  }

  // Members are destroyed in reverse order, so the view must stay declared after the sink and the
  // clock it works with.
  test::NullSinkMonitor sink;
  test::ManualWorkspaceClock clock;
  std::unique_ptr<TimelineAudioPlaybackView> view;
};

TEST_F(TimelineAudioHeardTest, EachToneAtItsTimelineTime) {
  const AudioPlaybackClip clip = timeline(0);
  install(clip);
  const std::vector<float> paused = hear(300ms);
  EXPECT_LT(rms(paused, 0, 0.3), 0.001) << "paused: silence";

  const std::vector<float> heard = hear(3600ms, [&] { view->update(clip, true); });
  const double start = firstSoundAfter(heard, 0);
  ASSERT_GE(start, 0) << "something is heard";
  // About 0.3 s of this is the lead-in from `hear`, which leaves the play some 0.2 s to be heard.
  ASSERT_LT(start, 0.5) << "playback starts at once";
  expectTimeline(heard, start);

  // Muted while playing: the player pauses and nothing more is heard.
  AudioPlaybackClip muted = clip;
  // 0.5 s lies inside the first tone, so there is sound at this position for the muting to take
  // away.
  muted.timelineTime = 0.5;
  view->update(muted, false);
  view->update(muted, true);
  muted.isMuted = true;
  const std::vector<float> silent = hear(600ms, [&] { view->update(muted, true); });
  EXPECT_LT(rms(silent, 0.15, 0.6), 0.001) << "muted: silence";
}

TEST_F(TimelineAudioHeardTest, ASeekWhilePausedPlaysNothingAndPlayStartsThere) {
  // 440 Hz for 0.5 s, then 880 Hz for 0.5 s, placed at [12, 13).
  test::writeToneFile(dir / "split.m4a", {{.frequency = 440, .seconds = 0.5}, {.frequency = 880, .seconds = 0.5}});
  AudioPlaybackClip clip;
  clip.segments = {audioPiece(dir / "split.m4a", 12, 1)};
  install(clip);
  // The piece begins at 12 s, so 12.5 s is 0.5 s into the file, exactly where 440 Hz gives way to
  // 880 Hz: the pitch heard tells whether playback began too early.
  clip.timelineTime = 12.5;
  const std::vector<float> paused = hear(400ms, [&] { view->update(clip, false); });
  EXPECT_LT(rms(paused, 0, 0.4), 0.001) << "a paused seek plays nothing";
  EXPECT_EQ(view->player().currentTime(), 12.5);

  const std::vector<float> heard = hear(1200ms, [&] { view->update(clip, true); });
  const double start = firstSoundAfter(heard, 0);
  ASSERT_GE(start, 0);
  EXPECT_GT(toneAmplitude(heard, 880, start, start + 0.03), 0.3) << "the first sound is from 12.5 s on";
  EXPECT_LT(toneAmplitude(heard, 440, start, start + 0.45), 0.02) << "nothing of what lies before 12.5 s";
  EXPECT_NEAR(firstSilenceAfter(heard, start), start + 0.5, kWithin) << "0.5 s until the piece ends at 13 s";
}

TEST_F(TimelineAudioHeardTest, PiecesThatCannotPlayLeaveTheOthersHeard) {
  AudioPlaybackClip clip = timeline(0);
  // This piece and the next lie after 3 s, so the checks in `expectTimeline` apply unchanged.
  clip.segments.push_back(audioPiece(dir / "low.m4a", 3.5, 1, 5.0));  // past its file's end
  clip.segments.push_back(audioPiece(dir / "missing.m4a", 4.5, 1));   // no file
  install(clip);
  EXPECT_EQ(view->fileCheckCount(dir / "missing.m4a"), TimelineAudioPlaybackView::kMaximumAttempts);
  EXPECT_EQ(view->fileCheckCount(dir / "low.m4a"), 2) << "each piece of it once: the empty one is not retried";

  const std::vector<float> heard = hear(3600ms, [&] { view->update(clip, true); });
  const double start = firstSoundAfter(heard, 0);
  ASSERT_GE(start, 0);
  expectTimeline(heard, start);
}

}  // namespace
}  // namespace vorna
