// The export's overlay on the real screen: a real export of a short package from the form's
// Return to the result, its Open Folder answered by the file manager on a private session
// bus, a failing export, and the percentage of any progress value.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <cmath>
#include <limits>

#include "WorkspaceScreenTestSupport.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"

namespace vorna::test {
namespace {

TEST(ExportPercentText, IsTheWholePartOfTheProgressHeldWithinTheBar) {
  struct Case {
    double progress;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {{0.427, "42%"}, {0.999, "99%"}, {1.0, "100%"}, {0.0, "0%"},        {0.004, "0%"},
                        {-0.5, "0%"},   {nan, "0%"},    {1.7, "100%"}, {infinity, "100%"}, {-infinity, "0%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(exportPercentText(c.progress), c.text);
  }
}

class ExportOverlayScreenTest : public WorkspaceScreenTest {
 protected:
  void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

  // The package of one recorded second, exported through the file manager on the bus.
  std::unique_ptr<RecordingWorkspaceModel> shortProject() {
    modelRevealer = &dbusRevealer;
    auto m = recordedModel(timelineOf({1.0}));
    m->setPlaybackTime(0);
    return m;
  }

  ExportProgressOverlay& overlay() const { return screen->exportOverlay(); }

  // Opens the form and presses Return in it, as a user starts an export.
  void exportWithReturn() {
    model->presentExportForm();
    ExportFormSheet* form = screen->exportForm();
    ASSERT_NE(form, nullptr);
    QTRY_VERIFY(form->isActiveWindow());
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
  }

  PrivateSessionBus bus;
  RecordingFileManager fileManager{bus.connect(QStringLiteral("manager"))};
  DBusFileRevealer dbusRevealer{bus.connect(QStringLiteral("app"))};
};

TEST_F(ExportOverlayScreenTest, ARealExportRunsToItsResultAndOpenFolderShowsTheFile) {
  ASSERT_TRUE(fileManager.registered);
  RecordingWorkspaceView& s = show(shortProject());
  EXPECT_FALSE(overlay().isVisible());

  bool sawRunningForm = false;
  QObject::connect(model.get(), &RecordingWorkspaceModel::exportProgressChanged, [&] {
    if (!model->isExporting() || !overlay().isVisible()) return;
    sawRunningForm = overlay().title().text() == "Exporting" && overlay().icon().symbolName() == "film.stack" &&
                     overlay().bar().isVisible() && overlay().percent().isVisible() &&
                     overlay().percent().text() == exportPercentText(model->exportProgress()) &&
                     !overlay().doneButton().isVisible() && !s.columns().isEnabled();
  });
  exportWithReturn();
  EXPECT_FALSE(model->isExportFormPresented()) << "the run closed the form";
  QTRY_VERIFY_WITH_TIMEOUT(model->isExportResultPresented(), 60000);
  EXPECT_TRUE(sawRunningForm);

  ASSERT_EQ(model->exportedVideoURLs().size(), 1u) << model->exportStatus();
  EXPECT_TRUE(overlay().isVisible());
  EXPECT_EQ(overlay().title().text(), "Export Complete");
  EXPECT_EQ(overlay().icon().symbolName(), "checkmark.circle.fill");
  EXPECT_EQ(overlay().status().text().toStdString(), model->exportStatus());
  EXPECT_FALSE(overlay().bar().isVisible());
  EXPECT_TRUE(overlay().openFolderButton().isEnabled());
  saveGrabForReview(grab(), "workspace-export-complete");

  // Keys press neither button; the buttons answer the mouse.
  key(Qt::Key_Tab);
  key(Qt::Key_Space);
  key(Qt::Key_Return);
  EXPECT_TRUE(overlay().isVisible());
  EXPECT_TRUE(fileManager.shownItems.isEmpty());

  click(overlay().openFolderButton());
  QTRY_COMPARE(fileManager.shownItems.size(), 1);
  EXPECT_EQ(
      fileManager.shownItems[0],
      QStringList{QUrl::fromLocalFile(QString::fromStdString(model->exportedVideoURLs()[0].string())).toString()});

  click(overlay().doneButton());
  EXPECT_FALSE(overlay().isVisible());
  EXPECT_FALSE(model->isExportResultPresented());
  EXPECT_TRUE(s.columns().isEnabled());
}

TEST_F(ExportOverlayScreenTest, AnExportThatWritesNothingShowsTheFailure) {
  show(shortProject());
  // The destination is a regular file now, not a folder.
  std::filesystem::remove_all(out);
  writeFile(out, "not a folder");
  exportWithReturn();
  QTRY_VERIFY_WITH_TIMEOUT(model->isExportResultPresented(), 60000);

  EXPECT_TRUE(model->exportedVideoURLs().empty());
  EXPECT_EQ(overlay().title().text(), "Export Failed");
  EXPECT_EQ(overlay().icon().symbolName(), "exclamationmark.triangle.fill");
  EXPECT_FALSE(overlay().status().text().isEmpty());
  EXPECT_FALSE(overlay().openFolderButton().isEnabled());
  const QImage image = grab();
  saveGrabForReview(image, "workspace-export-failed");
  const QPoint symbol = centreOf(overlay().icon());
  EXPECT_LE(colourDistance(image.pixel(symbol), VornaPalette::systemOrange().rgb()), 40)
      << "the warning symbol is orange";

  click(overlay().openFolderButton());
  QTest::qWait(200);
  EXPECT_TRUE(fileManager.shownItems.isEmpty());
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
  click(overlay().doneButton());
  EXPECT_FALSE(overlay().isVisible());
}

TEST_F(ExportOverlayScreenTest, TheRunningFormFollowsTheProgress) {
  show(shortProject());
  model->setIsExporting(true);
  model->setExportedVideoURLs({out / "Old.mp4"});
  for (auto [progress, text] : std::vector<std::pair<double, QString>>{{0.427, "42%"}, {0.999, "99%"}, {1, "100%"}}) {
    model->setExportProgress(progress);
    EXPECT_EQ(overlay().percent().text(), text);
  }
  EXPECT_EQ(overlay().title().text(), "Exporting") << "even with files from an earlier run";
  EXPECT_EQ(overlay().bar().value(), overlay().bar().maximum());
  saveGrabForReview(grab(), "workspace-export-running");
  model->setIsExporting(false);
  EXPECT_FALSE(overlay().isVisible()) << "no result to show";
}

}  // namespace
}  // namespace vorna::test
