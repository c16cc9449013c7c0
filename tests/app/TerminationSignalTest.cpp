// SIGTERM (a logout, `kill PID`) ends Vorna as its Quit does: the real application in a
// process of its own, with a take running or an export rendering, is sent the signal; it
// ends by itself with exit code 0, its take's files closed and playable, and its export's
// hidden file gone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "capture/HelperProcess.hpp"
#include "support/MediaProbe.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkVariable = "VORNA_SIGNAL_HELPER_WORK";    // "take" or "export"
constexpr const char* kReadyVariable = "VORNA_SIGNAL_HELPER_READY";  // written once under way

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
  writeFile(ready, what);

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
}

TEST(TerminationSignal, EndsATakeAndAnExportAsQuitDoes) {
  for (const std::string work : {"take", "export"}) {
    SCOPED_TRACE(work);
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

    const std::optional<int> status = helper.endWith(SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the helper ended within a minute of the signal";
    EXPECT_FALSE(WIFSIGNALED(*status)) << "the signal ended it at once (signal " << WTERMSIG(*status) << ")";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "the helper's own checks after the quit passed (see its output above)";
  }
}

}  // namespace
}  // namespace vorna::test
