// Quitting while an export runs, as `main` runs the application: its event loop, Ctrl+Q or the
// window's close, then the application torn down. The export is cancelled and waited for
// before the loop ends, so no render thread outlives the model and no hidden file is left in
// the export folder (here the desktop's Videos folder, which does not exist before the export).
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

class QuitDuringExport : public EndToEndVideosTest {
 protected:
  RecordingControlsRow& recordingRow() const { return *workspace()->controlCenter().recordingRow(); }

  // A new project with a paused take of about two seconds of the test X server's display.
  void recordATake() {
    QTest::mouseClick(home()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
    ASSERT_TRUE(bindDisplayWithoutCountdown(model()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().recordButton()->isEnabled(); }, 10000));
    QTest::mouseClick(recordingRow().recordButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration >= 2.0; }, 20000)) << model().captureStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().pauseButton()->isEnabled(); }, 3000));
    QTest::mouseClick(recordingRow().pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::paused; }, 20000))
        << model().captureStatus();
  }

  // Ctrl+E and Return: the export to the Videos folder, until its frames are being written
  // into the hidden file.
  void exportUntilRendering() {
    QTest::keyClick(&app->window(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000));
    ASSERT_EQ(model().exports().exportDraftDirectory(), videos());
    QTest::keyClick(workspace()->exportForm(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model().exports().exportProgress() > 0 && !hiddenFiles().empty(); }, 60000))
        << model().exports().exportStatus();
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (!fs::exists(videos())) return names;
    for (const auto& entry : fs::directory_iterator(videos())) names.push_back(entry.path().filename());
    return names;
  }
  std::vector<std::string> hiddenFiles() const {
    std::vector<std::string> hidden;
    for (const std::string& name : entries())
      if (name.front() == '.') hidden.push_back(name);
    return hidden;
  }

  // Runs the event loop as `main` does, with `quit` its first event; what exec returned. A
  // loop still running long after (the quit lost) ends with 2.
  static int runUntilQuit(const std::function<void()>& quit) {
    QTimer::singleShot(0, qApp, quit);
    QTimer lost;
    lost.setSingleShot(true);
    QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    lost.start(120'000);
    return QApplication::exec();
  }
};

TEST_F(QuitDuringExport, QuitAndCloseCancelTheExportAndWaitForItsEnd) {
  const struct {
    const char* what;
    std::function<void(VornaMainWindow&)> quit;
  } cases[] = {
      {"Ctrl+Q", [](VornaMainWindow& window) { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); }},
      {"closing the window", [](VornaMainWindow& window) { window.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(videos());
    start();
    ASSERT_NE(home(), nullptr);
    ASSERT_NO_FATAL_FAILURE(recordATake());
    ASSERT_NO_FATAL_FAILURE(exportUntilRendering());

    // The form's window has gone; the user's key reaches the application window again once
    // that is active, as after a click on it.
    VornaMainWindow& window = app->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    EXPECT_EQ(runUntilQuit([&] { c.quit(window); }), 0);
    // The loop ended only after the export had ended.
    EXPECT_FALSE(model().exports().isExporting());
    EXPECT_EQ(model().exports().exportStatus(), WorkspaceExport::cancelledStatus);
    EXPECT_EQ(entries(), std::vector<std::string>{}) << "neither the hidden file nor an export is left";

    // Whatever happened, no render may outlive the application in this process.
    if (model().exports().isExporting()) {
      EXPECT_TRUE(runToEnd(model().exports().stopForClosing()));
    }
    app.reset();
  }
}

}  // namespace
}  // namespace vorna::test
