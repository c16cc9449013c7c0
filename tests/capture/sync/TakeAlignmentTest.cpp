// Sound and picture of one take, measured from its files: a window that flashes and a
// microphone that beeps at the same instants stay within one video frame of each other, at the
// start and after the microphone stalled for two seconds, and the sound ends with the picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "FlashAndBeepRig.hpp"
#include "RecordingManagerTestSupport.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

constexpr double kOneFrame = 1.0 / 30;

class TakeAlignmentTest : public test::RecordingManagerTest {
 protected:
  test::XTestWindows windows;
};

TEST_F(TakeAlignmentTest, FlashesAndBeepsStayTogetherAcrossAStalledMicrophone) {
  auto r = request();
  r.source1 = window(SourceID::source1, windows, test::FlashAndBeepRig::kDark, "Flash And Beep");
  test::FlashAndBeepRig rig(windows, *r.source1.windowID);
  r.audioInput = AudioInputDefinition{rig.microphone(), "Beeps"};

  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  ASSERT_TRUE(result.audioAsset);
  test::runEventLoopFor(1000);
  rig.cue();
  test::runEventLoopFor(800);
  rig.suspendMicrophone(true);
  test::runEventLoopFor(2000);
  rig.suspendMicrophone(false);
  test::runEventLoopFor(800);
  rig.cue();
  test::runEventLoopFor(900);
  test::awaitResult(manager.stopAll());

  const auto video = store.packageURL() / result.rawAssets[0].relativePath;
  const auto audio = store.packageURL() / result.audioAsset->relativePath;
  const std::vector<test::BrightnessRise> flashes = test::brightnessRises(video);
  const std::vector<double> beeps = test::soundOnsets(audio);
  const std::vector<test::FlashAndBeepRig::Cue> cues = rig.cues();
  ASSERT_EQ(cues.size(), 2U);
  ASSERT_EQ(flashes.size(), 2U);
  ASSERT_EQ(beeps.size(), 2U);
  const double takeStart = static_cast<double>(recorders.lastTake->start()) / 1e6;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // The rig flashes as the beep is heard, give or take one turn of its loop: the sound must
    // start where the picture changed, moved by what happened apart. The picture only shows
    // when it changed to within the frame that saw it (after the last dark frame, by the first
    // bright one): the sound may lie within half a frame either side of that span, which is
    // one video frame either side of its middle.
    const double soundAt = beeps[i] - static_cast<double>(cues[i].beepPlayedAt - cues[i].flashedAt) / 1e6;
    const double outside = std::max({0.0, flashes[i].lastDark - soundAt, soundAt - flashes[i].firstBright});
    EXPECT_LE(outside, kOneFrame / 2) << "cue " << i << ": sound at " << soundAt << " s, picture changed between "
                                      << flashes[i].lastDark << " s and " << flashes[i].firstBright << " s";
    // The sound alone, against the instant the rig played it.
    const double played = static_cast<double>(cues[i].beepPlayedAt) / 1e6 - takeStart;
    EXPECT_NEAR(beeps[i], played, kOneFrame / 2) << "cue " << i;
  }

  const auto frames = test::decodeVideoFrames(video);
  ASSERT_FALSE(frames.empty());
  const double videoEnd = frames.back().time + kOneFrame;
  const test::DecodedAudio sound = test::decodeAudio(audio);
  const double audioEnd = static_cast<double>(sound.mono.size()) / sound.sampleRate;
  EXPECT_NEAR(audioEnd, videoEnd, 0.1);
}

}  // namespace
}  // namespace vorna
