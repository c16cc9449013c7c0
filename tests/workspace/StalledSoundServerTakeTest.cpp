// Takes whose sound server stands still: a private PulseAudio daemon of the test's own is
// stopped (SIGSTOP) mid-take or around the Pause. Mid-take, for three seconds, the take records
// on: its sound comes late and is whole, or, from a microphone that lost what it captured
// meanwhile, its gap is said and kept with the take. When the server stands still from before
// the Pause until the take has ended, the sound captured up to the stop never comes: the take's
// end says that the sound was interrupted, instead of leaving silence in its place
// unannounced. A take whose sound came to its stop, also late, after the server stood still
// for a second across the Pause, says nothing of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "capture/PrivatePulseDaemon.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "workspace/CaptureAlert.hpp"

namespace vorna {
namespace {

using test::runToEnd;

class StalledSoundServerTakeTest : public test::TempDirTest {
 protected:
  // The test's capture services, with the microphones of the private daemon.
  std::unique_ptr<CaptureServices> makeServices() {
    CaptureServices::Platform platform = CaptureServices::linuxPlatform();
    platform.permissions = std::make_unique<test::ScriptedPermissionService>();
    platform.microphoneDevices = std::make_unique<pulse::PulseMicrophoneEnumerator>(daemon.server());
    platform.microphones = std::make_unique<pulse::PulseMicrophoneBackend>(daemon.server());
    return std::make_unique<CaptureServices>(std::move(platform));
  }

  // Records the private daemon's `microphone` with the test's window.
  void prepareTake(const std::string& microphone) {
    ASSERT_TRUE(daemon.ready());
    ASSERT_TRUE(windows.connected());
    const xcb_window_t window = windows.create(test::uniqueTitle("Stalled Sound"), 1250, 650, 240, 180);
    ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
    const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
    ASSERT_TRUE(option);
    model->sources().selectSource(*option, SourceID::source1);
    model->setSelectedAudioInput(AudioInputDefinition{microphone, "Private microphone"});
    model->setIsRecordCountdownEnabled(false);
  }

  // Declared in the order they must outlive each other: the model goes first.
  test::PrivatePulseDaemon daemon{dir.path()};
  std::unique_ptr<CaptureServices> capture = makeServices();
  test::ManualWorkspaceClock clock;
  test::FixedStandardFolders folders{dir / "Movies"};
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*capture, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>()));
};

TEST_F(StalledSoundServerTakeTest, ATakeWhoseLastSoundNeverCameSaysSoAtItsEnd) {
  ASSERT_TRUE(daemon.ready());
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Sound To The End"), 1250, 650, 240, 180);
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
  ASSERT_TRUE(option);
  model->sources().selectSource(*option, SourceID::source1);
  model->setSelectedAudioInput(AudioInputDefinition{test::PrivatePulseDaemon::kToneSourceName, "Private microphone"});
  model->setIsRecordCountdownEnabled(false);

  // The microphone runs on between takes, and what the server hands on at once after it stood
  // still (the sink renders the time it missed) starts the next take's sound ahead of its
  // capture times, leaving no silence at that take's end: the take whose sound never comes
  // follows a take whose sound came in time.
  const struct {
    const char* what;
    int stalledBeforeStopMs;  // negative: never stalled
    int stalledAfterStopMs;   // how long after the Pause it resumes; negative: once the take has ended
    std::string status;
  } cases[] = {
      {"the sound came up to the stop", -1, -1, "Raw capture stopped"},
      // Long enough for what the tone's sink renders ahead of the clock (a few tenths of a
      // second at most), short of the microphone's stall report (2 s).
      {"the sound never came: the server stood still from before the Pause", 800, -1,
       "Audio interrupted: Audio capture was interrupted."},
      {"the sound came late: the server stood still across the Pause for a second", 0, 1000, "Raw capture stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(runToEnd(model->take().startRecording()));
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    test::runEventLoopFor(800);
    if (c.stalledBeforeStopMs >= 0) {
      daemon.stall();
      test::runEventLoopFor(c.stalledBeforeStopMs);
    }
    std::jthread resuming;
    if (c.stalledAfterStopMs >= 0) {
      resuming = std::jthread([this, ms = c.stalledAfterStopMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        daemon.resume();
      });
    }
    const bool paused = runToEnd(model->take().pauseRecording());
    daemon.resume();
    ASSERT_TRUE(paused);
    EXPECT_EQ(model->recordingState(), RecordingState::paused) << "the Pause ended the take, not a stall";
    EXPECT_EQ(model->captureStatus(), c.status);
    EXPECT_EQ(captureAlertText(model->captureStatus()).empty(), c.status == "Raw capture stopped");
  }
  EXPECT_TRUE(runToEnd(model->closeWorkspace()));
}

TEST_F(StalledSoundServerTakeTest, AServerThatStandsStillForThreeSecondsMidTakeLeavesTheTakeRecording) {
  const struct {
    const char* what;
    std::string microphone;
    bool losesSound;  // what it captured while the server stood still
  } cases[] = {
      // The sink renders the time it missed once the server runs again: the sound is late.
      {"a tone played into a sink, heard through its monitor", test::PrivatePulseDaemon::kToneSourceName, false},
      // Its pipe holds a third of a second; the rest of the three seconds is lost.
      {"a microphone whose device keeps capturing", test::PrivatePulseDaemon::kPipeSourceName, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(prepareTake(c.microphone));
    // The device captures from when its microphone is chosen (and the server reads it) on.
    std::unique_ptr<test::PipeMicrophone> device;
    if (c.losesSound) {
      device = std::make_unique<test::PipeMicrophone>(daemon.pipePath());
      ASSERT_TRUE(device->opened());
    }
    const auto startAsked = std::chrono::steady_clock::now();
    ASSERT_TRUE(runToEnd(model->take().startRecording()));
    const auto recording = std::chrono::steady_clock::now();
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    test::runEventLoopFor(1000);
    const double lostBefore = device ? device->lost() : 0;
    // Where the stall lies in the take's file: the take's start instant lies somewhere in its
    // start (which takes a while on a busy machine).
    const auto stalledAt = std::chrono::steady_clock::now();
    const double stallFrom = std::chrono::duration<double>(stalledAt - recording).count();
    const double stallTo = std::chrono::duration<double>(stalledAt - startAsked).count();
    daemon.stall();
    test::runEventLoopFor(3000);
    daemon.resume();
    // Long past the two seconds without sound after which the take ended.
    test::runEventLoopFor(3000);
    const double lost = device ? device->lost() - lostBefore : 0;
    const double held = device ? device->held() : 0;
    EXPECT_EQ(model->recordingState(), RecordingState::recording) << "the take records on";
    ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
    EXPECT_EQ(model->captureStatus(), "Raw capture stopped");

    ASSERT_FALSE(model->audioAssets().empty());
    const AudioRecordingAsset& sound = model->audioAssets().back();
    const RecordingSegment& segment = model->timeline().segments.back();
    ASSERT_EQ(sound.segmentID, segment.id);
    std::fprintf(stderr, "[ figures  ] %s: %.2f s lost by the device; the take says \"%s\"\n", c.what, lost,
                 model->frameLossStatus().c_str());
    device.reset();
    // The take's first sound may come a while after its start: only what follows it counts here.
    std::vector<SoundGap> gaps;
    for (const SoundGap& gap : sound.soundGaps)
      if (gap.start > 0) gaps.push_back(gap);
    if (!c.losesSound) {
      EXPECT_TRUE(gaps.empty()) << gaps.size() << " stretches without sound, the first at " << gaps.front().start;
      EXPECT_EQ(model->frameLossStatus().find("Sound missing"), std::string::npos) << model->frameLossStatus();
      continue;
    }
    ASSERT_FALSE(gaps.empty());
    // What the device lost, give or take what its pipe held when the server stopped: that comes
    // in one burst once the server runs again, stamped by the server as read then (it cannot
    // know when the device captured it), and where it lands decides how much of the stall the
    // file shows as a gap: up to the pipe's length less, or, where the burst's stamps overlap
    // the sound read after it and part of it gives way, up to the pipe's length more.
    EXPECT_LE(soundMissing(gaps), lost + held + 0.05);
    EXPECT_GE(soundMissing(gaps), lost - held - 0.05);
    // The device's sound is lost once the pipe it writes into is full: a third of a second later.
    for (const SoundGap& gap : gaps) {
      EXPECT_GE(gap.start, stallFrom - 0.1) << "where the server stood still";
      EXPECT_LE(gap.start, stallTo + 0.5) << "where the server stood still";
    }
    // Said as the frames a take loses are, in the headline of the status that the header and
    // the screen reader read; kept with the take's record in the saved project.
    char headline[64];
    std::snprintf(headline, sizeof headline, "Sound missing %.1f s", soundMissing(sound.soundGaps));
    const std::string status = model->frameLossStatus();
    EXPECT_NE(status.substr(0, status.find('\n')).find(headline), std::string::npos) << status;
    const std::optional<WorkspaceAutosaveSnapshot> saved =
        ProjectStorageManager(dir / "Project.vorna", std::make_shared<PosixFileSystem>()).load();
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->audioAssets.empty());
    EXPECT_EQ(saved->audioAssets.back().soundGaps, sound.soundGaps);
  }
  EXPECT_TRUE(runToEnd(model->closeWorkspace()));
}

}  // namespace
}  // namespace vorna
