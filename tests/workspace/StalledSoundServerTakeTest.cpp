// The end of a take whose sound server stands still: a private PulseAudio daemon of the test's
// own is stopped (SIGSTOP) before the Pause, so the sound captured up to the stop never comes.
// The stop gives up on it, and the take's end says that the sound was interrupted instead of
// leaving silence in its place unannounced; a take whose sound came to its stop says nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
  ASSERT_TRUE(runToEnd(model->refreshSourceOptions()));
  const auto option = test::optionForWindow(model->sourceOptions(), window);
  ASSERT_TRUE(option);
  model->selectSource(*option, SourceID::source1);
  model->setSelectedAudioInput(AudioInputDefinition{test::PrivatePulseDaemon::kSourceName, "Private microphone"});
  model->setIsRecordCountdownEnabled(false);

  const struct {
    const char* what;
    bool stalled;
    std::string status;
  } cases[] = {
      {"the sound came up to the stop", false, "Raw capture stopped"},
      {"the sound server stood still before the stop", true, "Audio interrupted: Audio capture was interrupted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(runToEnd(model->startRecording()));
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    test::runEventLoopFor(800);
    if (c.stalled) {
      daemon.stall();
      test::runEventLoopFor(300);
    }
    const bool paused = runToEnd(model->pauseRecording());
    daemon.resume();
    ASSERT_TRUE(paused);
    EXPECT_EQ(model->captureStatus(), c.status);
    EXPECT_EQ(captureAlertText(model->captureStatus()).empty(), !c.stalled);
  }
  EXPECT_TRUE(runToEnd(model->closeWorkspace()));
}

}  // namespace
}  // namespace vorna
