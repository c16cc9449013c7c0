// Sound and picture of one take, measured from its files: a window that flashes and a
// microphone that beeps at the same instants stay within one video frame of each other, at the
// start and after the microphone stalled for two seconds, and the sound ends with the picture.
#include <gtest/gtest.h>

#include "FlashAndBeepRig.hpp"
#include "RecordingManagerTestSupport.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

constexpr double kOneFrame = 1.0 / 30;
constexpr double kServerFragment = 0.02;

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
  const std::vector<double> flashes = test::brightnessRises(video);
  const std::vector<double> beeps = test::soundOnsets(audio);
  const std::vector<test::FlashAndBeepRig::Cue> cues = rig.cues();
  ASSERT_EQ(cues.size(), 2U);
  ASSERT_EQ(flashes.size(), 2U);
  ASSERT_EQ(beeps.size(), 2U);
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // The rig flashes as the beep is heard, give or take one turn of its loop: what the files
    // show apart must be what happened apart, up to the frame the flash waited for and the
    // fragment the sound server gathers before it delivers (which the sound's stamps can only
    // estimate).
    const double happenedApart = static_cast<double>(cues[i].beepPlayedAt - cues[i].flashedAt) / 1e6;
    EXPECT_NEAR(beeps[i] - flashes[i], happenedApart, kOneFrame + kServerFragment) << "cue " << i;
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
