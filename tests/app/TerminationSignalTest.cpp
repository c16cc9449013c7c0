// SIGTERM (a logout, `kill PID`) and the window's close button end Vorna as its Quit does: the
// real application in a process of its own, with a take running or an export rendering, is
// sent the signal, or its window the close that a window manager sends for the close button;
// it ends by itself with exit code 0, its take's files closed and playable, the take ended as
// a Pause ends it and saved (the next open finds it paused, not interrupted), and its export's
// hidden file gone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "capture/HelperProcess.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/MediaProbe.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkVariable = "VORNA_SIGNAL_HELPER_WORK";  // "take" or "export"
// Written once under way, with the window's X id.
constexpr const char* kReadyVariable = "VORNA_SIGNAL_HELPER_READY";

// What a window manager sends a window whose close button was clicked: WM_DELETE_WINDOW in a
// WM_PROTOCOLS message. Whether it was sent.
bool sendCloseButtonMessage(xcb_window_t window) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  const auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  const xcb_void_cookie_t sending =
      xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // Checked: the server has taken the request before the connection closes.
  xcb_generic_error_t* error = xcb_request_check(connection, sending);
  const bool sent = error == nullptr && message.type != XCB_ATOM_NONE;
  std::free(error);
  xcb_disconnect(connection);
  return sent;
}

// The last top-level box of the MP4 file at `path`: a fragmented file that was finished ends
// with its fragment index ("mfra"); one cut short ends with a fragment.
std::string lastBox(const fs::path& path) {
  const std::vector<Mp4Box> boxes = topLevelBoxes(path);
  return boxes.empty() ? std::string() : boxes.back().type;
}

// Run by the test below in a process of its own: the application as `main` runs it, a take
// under way (or an export rendering), then its event loop until something ends it, then the
// application torn down; what is left is checked here, after the teardown.
class TerminationSignalHelper : public EndToEndVideosTest {
 protected:
  RecordingControlsRow& recordingRow() const { return *workspace()->controlCenter().recordingRow(); }

  void startATake() {
    QTest::mouseClick(home()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
    ASSERT_TRUE(bindDisplayWithoutCountdown(model()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().recordButton()->isEnabled(); }, 10000));
    QTest::mouseClick(recordingRow().recordButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration >= 2.0; }, 20000)) << model().captureStatus();
  }

  void pause() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().pauseButton()->isEnabled(); }, 3000));
    QTest::mouseClick(recordingRow().pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::paused; }, 20000));
  }

  void exportUntilRendering() {
    QTest::keyClick(&app->window(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000));
    QTest::keyClick(workspace()->exportForm(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model().exports().exportProgress() > 0 && !videosEntries().empty(); }, 60000))
        << model().exports().exportStatus();
  }

  std::vector<std::string> videosEntries() const {
    std::vector<std::string> names;
    if (!fs::exists(videos())) return names;
    for (const auto& entry : fs::directory_iterator(videos())) names.push_back(entry.path().filename());
    return names;
  }

  fs::path package() const {
    for (const auto& entry : fs::directory_iterator(*app->libraryRoot() / "Projects"))
      if (entry.path().extension() == ".vorna") return entry.path();
    return {};
  }
};

TEST_F(TerminationSignalHelper, WorksUntilTheSignal) {
  const char* work = std::getenv(kWorkVariable);
  const char* ready = std::getenv(kReadyVariable);
  if (work == nullptr || ready == nullptr) GTEST_SKIP() << "run by TerminationSignal in a process of its own";
  const std::string what = work;
  start();
  ASSERT_NE(home(), nullptr);
  ASSERT_NO_FATAL_FAILURE(startATake());
  if (what == "export") {
    ASSERT_NO_FATAL_FAILURE(pause());
    ASSERT_NO_FATAL_FAILURE(exportUntilRendering());
  }
  const fs::path packageFolder = package();
  ASSERT_FALSE(packageFolder.empty());
  // Whole or not at all: the test reads the window's id as soon as the file is there.
  writeFile(std::string(ready) + ".part", std::to_string(app->window().winId()));
  fs::rename(std::string(ready) + ".part", ready);

  QTimer lost;
  lost.setSingleShot(true);
  QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  lost.start(60'000);
  EXPECT_EQ(QApplication::exec(), 0) << "the signal ended the event loop as Quit does";
  if (app->rootView().model() != nullptr && app->rootView().model()->exports().isExporting()) {
    EXPECT_TRUE(runToEnd(app->rootView().model()->exports().stopForClosing()));
  }
  app.reset();

  if (what == "export") {
    EXPECT_EQ(videosEntries(), std::vector<std::string>{}) << "neither the hidden file nor an export is left";
  }
  std::vector<fs::path> takeFiles;
  for (const auto& entry : fs::directory_iterator(packageFolder / "Assets"))
    if (entry.is_regular_file()) takeFiles.push_back(entry.path());
  ASSERT_FALSE(takeFiles.empty());
  for (const fs::path& file : takeFiles) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(lastBox(file), "mfra") << "the file was finished, not cut short";
    const MediaInfo info = probeMedia(file);
    ASSERT_TRUE(info.video || info.audio);
    EXPECT_GE(info.video ? info.video->duration : info.audio->duration, 1.5) << "what was recorded plays";
  }
  if (what != "take") return;
  // What the next open reads: the take ended as a Pause ends it, not one to recover.
  const std::optional<PackageSnapshot> saved =
      ProjectStorageManager(packageFolder, std::make_shared<PosixFileSystem>()).loadPackage();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->snapshot.recordingState, RecordingState::paused);
  EXPECT_FALSE(saved->snapshot.recovery.needsRecovery) << "the next open would offer to recover the take";
  ASSERT_FALSE(saved->snapshot.timeline.segments.empty());
  EXPECT_FALSE(saved->snapshot.timeline.segments.back().isOpen());
  EXPECT_GE(saved->snapshot.timeline.duration, 1.5);
}

TEST(TerminationSignal, EndsATakeAndAnExportAsQuitDoes) {
  const struct {
    const char* what;
    std::string work;
    bool closeButton;  // else SIGTERM
  } cases[] = {
      {"SIGTERM during a take", "take", false},
      {"SIGTERM during an export", "export", false},
      {"the close button during a take", "take", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& work = c.work;
    TempDir folder;
    const fs::path ready = folder / "ready";
    std::vector<std::string> variables = {std::string(kWorkVariable) + "=" + work,
                                          std::string(kReadyVariable) + "=" + ready.string()};
    // A render that outlives Quit's bound (as under the sanitizers on a busy machine) keeps the
    // model for the rest of the process on purpose: no leak to report there.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
      variables.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
    HelperProcess helper("TerminationSignalHelper.WorksUntilTheSignal", variables);
    ASSERT_TRUE(helper.started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(ready) && helper.running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(ready)) << "the helper got its " << work << " under way";

    if (c.closeButton) {
      const auto window = static_cast<xcb_window_t>(std::stoul(readFile(ready)));
      ASSERT_TRUE(sendCloseButtonMessage(window));
    }
    // Signal 0 sends nothing: the close button's message ends the helper by itself.
    const std::optional<int> status = helper.endWith(c.closeButton ? 0 : SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the helper ended within a minute of the signal";
    EXPECT_FALSE(WIFSIGNALED(*status)) << "the signal ended it at once (signal " << WTERMSIG(*status) << ")";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "the helper's own checks after the quit passed (see its output above)";
  }
}

}  // namespace
}  // namespace vorna::test
