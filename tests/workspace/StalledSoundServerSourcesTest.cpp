// The source lists while the sound server does not answer: a private PulseAudio daemon of the
// test's own is stopped (SIGSTOP) during a refresh. The main thread keeps running its events,
// the displays, windows and cameras come in, and the microphone picker keeps the list it had
// until the server answers again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "capture/PrivatePulseDaemon.hpp"
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
#include "capture/pulse/PulseSession.hpp"
#include "workspace/SourceOptionsReader.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;
using test::runToEnd;

bool lists(const AudioInputOptions& microphones, const std::string& id) {
  return std::any_of(microphones.begin(), microphones.end(),
                     [&](const AudioInputDefinition& input) { return input.id == id; });
}

class StalledSoundServerSourcesTest : public test::TempDirTest {
 protected:
  // The test's capture services, with the microphones of the private daemon.
  std::unique_ptr<CaptureServices> makeServices() {
    CaptureServices::Platform platform = CaptureServices::linuxPlatform();
    platform.permissions = std::make_unique<test::ScriptedPermissionService>();
    platform.cameraDevices = std::make_unique<test::FixedCameraDevices>(
        std::vector<CameraDevice>{{test::kTestCameraID, test::kTestCameraName}});
    platform.microphoneDevices = std::make_unique<pulse::PulseMicrophoneEnumerator>(daemon.server());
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

TEST_F(StalledSoundServerSourcesTest, TheScreensAndCamerasComeInAndTheWindowAnswersWhileTheMicrophonesWait) {
  ASSERT_TRUE(daemon.ready());
  ASSERT_TRUE(windows.connected());
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  const AudioInputOptions heard = model->sources().audioInputOptions();
  ASSERT_TRUE(lists(heard, test::PrivatePulseDaemon::kSourceName));

  // A window opened since, listed by a refresh during which the sound server stands still.
  const xcb_window_t window = windows.create(test::uniqueTitle("Listed While Stalled"), 1400, 700, 220, 140);
  daemon.stall();
  bool done = false;
  test::detail::markDone(model->sources().refreshSourceOptions(), done);
  // The event loop runs on and delivers the new screens and cameras while the microphones are
  // still being asked for.
  ASSERT_TRUE(
      runEventsUntil([&] { return test::optionForWindow(model->sources().sourceOptions(), window).has_value(); }));
  EXPECT_TRUE(model->sources().isRefreshingSourceOptions()) << "the microphones are still being asked for";
  EXPECT_FALSE(done);
  EXPECT_EQ(model->sources().sourceOptions().back().deviceID, test::kTestCameraID) << "cameras last";
  EXPECT_EQ(model->sources().audioInputOptions(), heard) << "the microphone picker keeps what it has";

  // Once the server answers again (or its wait has run out), the refresh ends, and the next
  // one lists its microphone again.
  daemon.resume();
  ASSERT_TRUE(runEventsUntil([&] { return done; }));
  EXPECT_FALSE(model->sources().isRefreshingSourceOptions());
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  EXPECT_TRUE(lists(model->sources().audioInputOptions(), test::PrivatePulseDaemon::kSourceName));
}

// Closing a workspace while its microphone listings wait for a stalled server: each would wait
// out the server's timeout in turn. The reader gives them up and goes at once.
TEST_F(StalledSoundServerSourcesTest, TheReaderGoesAtOnceWhileItsMicrophoneListingsWaitForTheServer) {
  ASSERT_TRUE(daemon.ready());
  const CaptureSourceCatalog catalog = capture->makeSourceCatalog();
  auto reader = std::make_unique<SourceOptionsReader>(catalog);
  daemon.stall();
  std::vector<QFuture<AudioInputOptions>> listings;
  for (int i = 0; i < 3; ++i) listings.push_back(reader->audioInputOptions());
  // The first listing is now waiting for the server, the others behind it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto closing = std::chrono::steady_clock::now();
  reader.reset();
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count();
  std::fprintf(stderr, "[ figures  ] the source option reader went in %.3f s with a stalled server\n", took);
  EXPECT_LT(took, 1.0) << "a listing waits up to " << pulse::PulseSession::kTimeout.count() << " ms for the server";
  for (QFuture<AudioInputOptions>& listing : listings) {
    ASSERT_TRUE(listing.isFinished()) << "every listing is answered";
    EXPECT_TRUE(listing.result().empty());
  }
  daemon.resume();
}

}  // namespace
}  // namespace vorna
