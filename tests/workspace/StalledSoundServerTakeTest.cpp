// The end of a take whose sound server stands still: a private PulseAudio daemon of the test's
// own is stopped (SIGSTOP) around the Pause. When it stands still from before the Pause until
// the take has ended, the sound captured up to the stop never comes: the take's end says that
// the sound was interrupted, instead of leaving silence in its place unannounced. A take whose
// sound came to its stop, also late, after the server stood still for a second across the
// Pause, says nothing of it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "SourcesTestSupport.hpp"
#include "capture/PrivatePulseDaemon.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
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

}  // namespace
}  // namespace vorna
