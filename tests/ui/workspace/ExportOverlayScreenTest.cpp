// The export's overlay on the real screen: a real export of a short package from the form's
// Return to the result, its Open Folder answered by the file manager on a private session
// bus, a failing export (its text within the card however long), a cancelled one, and the
// percentage of any progress value.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>

#include "WorkspaceScreenTestSupport.hpp"
#include "document/DocumentBounds.hpp"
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
    m->playback().setPlaybackTime(0);
    return m;
  }

  ExportProgressOverlay& overlay() const { return screen->exportOverlay(); }

  // Opens the form and presses Return in it, as a user starts an export.
  void exportWithReturn() {
    model->exports().presentForm();
    ExportFormSheet* form = screen->exportForm();
    ASSERT_NE(form, nullptr);
    QTRY_VERIFY(form->isActiveWindow());
    QTest::keyClick(form->window()->windowHandle(), Qt::Key_Return);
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
  QObject::connect(&model->exports(), &WorkspaceExport::exportProgressChanged, [&] {
    if (!model->exports().isExporting() || !overlay().isVisible()) return;
    sawRunningForm = overlay().title().text() == "Exporting" && overlay().icon().symbolName() == "film.stack" &&
                     overlay().bar().isVisible() && overlay().percent().isVisible() &&
                     overlay().percent().text() == exportPercentText(model->exports().exportProgress()) &&
                     !overlay().doneButton().isVisible() && !s.columns().isEnabled();
  });
  exportWithReturn();
  EXPECT_FALSE(model->exports().isExportFormPresented()) << "the run closed the form";
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 60000);
  EXPECT_TRUE(sawRunningForm);

  ASSERT_EQ(model->exports().exportedVideoURLs().size(), 1u) << model->exports().exportStatus();
  EXPECT_TRUE(overlay().isVisible());
  EXPECT_EQ(overlay().title().text(), "Export Complete");
  EXPECT_EQ(overlay().icon().symbolName(), "checkmark.circle.fill");
  EXPECT_EQ(overlay().status().text().toStdString(), model->exports().exportStatus());
  EXPECT_FALSE(overlay().bar().isVisible());
  EXPECT_TRUE(overlay().openFolderButton().isEnabled());
  saveGrabForReview(grab(), "workspace-export-complete");

  // The keyboard: the result opens on Done, Tab goes on to Open Folder and Space presses it;
  // Tab goes round the card and never to the screen beneath.
  EXPECT_EQ(QApplication::focusWidget(), &overlay().doneButton());
  const QImage unfocused = overlay().openFolderButton().grab().toImage();
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &overlay().openFolderButton());
  saveGrabForReview(grab(), "workspace-export-complete-focus");
  // The green button shows its focus ring: a ring in the accent would vanish into its fill.
  const QImage focused = overlay().openFolderButton().grab().toImage();
  ASSERT_EQ(focused.size(), unfocused.size());
  int changed = 0;
  for (int y = 0; y < focused.height(); ++y)
    for (int x = 0; x < focused.width(); ++x)
      changed += colourDistance(focused.pixel(x, y), unfocused.pixel(x, y)) > 40;
  EXPECT_GE(changed, focused.width()) << "the focus changes " << changed << " pixels of Open Folder";
  key(Qt::Key_Space);
  QTRY_COMPARE(fileManager.shownItems.size(), 1);
  EXPECT_TRUE(overlay().isVisible());
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &overlay().doneButton());

  click(overlay().openFolderButton());
  QTRY_COMPARE(fileManager.shownItems.size(), 2);
  EXPECT_EQ(
      fileManager.shownItems[0],
      QStringList{
          QUrl::fromLocalFile(QString::fromStdString(model->exports().exportedVideoURLs()[0].string())).toString()});

  // Nothing could open the folder: the card says so under the file, whole, above its buttons.
  overlay().showRevealFailure("/home/someone/Videos/Vorna exports");
  QLabel& failure = overlay().revealFailure();
  QTRY_VERIFY(failure.isVisible());
  const QRect line(failure.mapTo(&overlay().card(), QPoint(0, 0)), failure.size());
  const QRect buttons(overlay().doneButton().mapTo(&overlay().card(), QPoint(0, 0)), overlay().doneButton().size());
  EXPECT_TRUE(overlay().card().rect().contains(line));
  EXPECT_LE(line.bottom(), buttons.top()) << "the line sits above the buttons";
  EXPECT_GE(failure.height(), failure.heightForWidth(failure.width()));
  saveGrabForReview(grab(), "workspace-export-reveal-failure");

  click(overlay().doneButton());
  EXPECT_FALSE(overlay().isVisible());
  EXPECT_FALSE(model->exports().isExportResultPresented());
  EXPECT_TRUE(s.columns().isEnabled());
}

// Escape cancels a running export as Cancel does, then closes its result as Done does.
TEST_F(ExportOverlayScreenTest, EscapeCancelsARunningExportAndClosesItsResult) {
  TimelineProject timeline = timelineOf({1.0});
  timeline.duration = kMaximumTimelineSeconds;
  RecordingWorkspaceView& s = show(recordedModel(std::move(timeline)));
  exportWithReturn();
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExporting() && overlay().isVisible(), 20000);
  EXPECT_EQ(QApplication::focusWidget(), &overlay().cancelButton()) << "the running export opens on Cancel";
  key(Qt::Key_Escape);
  EXPECT_FALSE(overlay().cancelButton().isEnabled()) << "asked once, as a click asks";
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 20000);
  EXPECT_EQ(model->exports().exportStatus(), WorkspaceExport::cancelledStatus);
  EXPECT_EQ(QApplication::focusWidget(), &overlay().doneButton()) << "the result takes the focus on Done";
  key(Qt::Key_Escape);
  EXPECT_FALSE(overlay().isVisible());
  EXPECT_FALSE(model->exports().isExportResultPresented());
  EXPECT_TRUE(s.columns().isEnabled());
}

TEST_F(ExportOverlayScreenTest, AnExportThatWritesNothingShowsTheFailure) {
  show(shortProject());
  // The destination is a regular file now, not a folder.
  std::filesystem::remove_all(out);
  writeFile(out, "not a folder");
  exportWithReturn();
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 60000);

  EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
  EXPECT_EQ(overlay().title().text(), "Export Failed");
  EXPECT_EQ(overlay().icon().symbolName(), "exclamationmark.triangle.fill");
  EXPECT_FALSE(overlay().status().text().isEmpty());
  EXPECT_FALSE(overlay().openFolderButton().isVisible()) << "no folder to open: nothing was written";
  const QImage image = grab();
  saveGrabForReview(image, "workspace-export-failed");
  const QRect symbol(inScreen(overlay().icon(), QPoint(0, 0)), overlay().icon().size());
  int orange = 0;
  for (int y = symbol.top(); y <= symbol.bottom(); ++y)
    for (int x = symbol.left(); x <= symbol.right(); ++x)
      if (colourDistance(image.pixel(x, y), VornaPalette::systemOrange().rgb()) < 30) ++orange;
  EXPECT_GT(orange, 200) << "the warning symbol is orange";

  click(overlay().doneButton());
  EXPECT_FALSE(overlay().isVisible());
  EXPECT_TRUE(fileManager.shownItems.isEmpty());
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
}

// A failure whose text names a long path (here a recorded file with a long name that a FIFO
// took the place of) wraps within the card, every line inside its edges.
TEST_F(ExportOverlayScreenTest, AFailureNamingALongPathWrapsWithinTheCard) {
  auto m = shortProject();
  RawRecordingAssets assets = m->rawAssets();
  std::filesystem::remove(paths().packageURL / assets.at(0).relativePath);
  assets[0].relativePath = "Assets/TheWholeDisplayCapturedWhileTheCreatorDirectedTheShowLive.mp4";
  const std::filesystem::path recorded = paths().packageURL / assets[0].relativePath;
  ASSERT_EQ(::mkfifo(recorded.c_str(), 0644), 0);
  m->setRawAssets(std::move(assets));
  show(std::move(m));
  exportWithReturn();
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 60000);
  ASSERT_NE(model->exports().exportStatus().find(recorded.filename().string()), std::string::npos)
      << model->exports().exportStatus();
  EXPECT_EQ(overlay().title().text(), "Export Failed");

  const QLabel& status = overlay().status();
  const QRect card(inScreen(overlay().card(), QPoint(0, 0)), overlay().card().size());
  const QRect label(inScreen(status, QPoint(0, 0)), status.size());
  const QRect lines = status.fontMetrics().boundingRect(label, Qt::AlignCenter | Qt::TextWordWrap, status.text());
  std::cout << "a failure naming " << model->exports().exportStatus().size() << " characters: card " << card.left()
            << ".." << card.right() << ", text " << lines.left() << ".." << lines.right() << "\n";
  EXPECT_TRUE(card.contains(label)) << "the status label lies inside the card";
  EXPECT_GE(lines.left(), card.left() + WorkspaceOverlay::kInset / 2);
  EXPECT_LE(lines.right(), card.right() - WorkspaceOverlay::kInset / 2);
  EXPECT_GT(lines.height(), 2 * status.fontMetrics().height()) << "it wraps onto several lines";
  saveGrabForReview(grab(), "workspace-export-failed-long-path");
}

TEST_F(ExportOverlayScreenTest, TheRunningFormFollowsTheProgress) {
  show(shortProject());
  model->exports().setIsExporting(true);
  model->exports().setExportedVideoURLs({out / "Old.mp4"});
  for (auto [progress, text] : std::vector<std::pair<double, QString>>{{0.427, "42%"}, {0.999, "99%"}, {1, "100%"}}) {
    model->exports().setExportProgress(progress);
    EXPECT_EQ(overlay().percent().text(), text);
  }
  EXPECT_EQ(overlay().title().text(), "Exporting") << "even with files from an earlier run";
  EXPECT_EQ(overlay().bar().value(), overlay().bar().maximum());
  saveGrabForReview(grab(), "workspace-export-running");
  model->exports().setIsExporting(false);
  EXPECT_FALSE(overlay().isVisible()) << "no result to show";
}

// The overlay's visible button with `text`, if any.
QAbstractButton* visibleButton(const QWidget& overlay, const QString& text) {
  for (QAbstractButton* button : overlay.findChildren<QAbstractButton*>())
    if (button->isVisible() && button->text() == text) return button;
  return nullptr;
}

TEST_F(ExportOverlayScreenTest, CancelStopsARunawayExportFromItsFirstPercent) {
  // A timeline at the week bound over a second of media: hours of frames, "Exporting 0%" for
  // a long while.
  TimelineProject timeline = timelineOf({1.0});
  timeline.duration = kMaximumTimelineSeconds;
  RecordingWorkspaceView& s = show(recordedModel(std::move(timeline)));
  exportWithReturn();
  QTRY_VERIFY_WITH_TIMEOUT(
      std::any_of(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator(),
                  [](const auto& entry) { return entry.path().filename().string().front() == '.'; }),
      60000);
  ASSERT_TRUE(model->exports().isExporting()) << model->exports().exportStatus();
  EXPECT_EQ(overlay().percent().text(), "0%");

  QAbstractButton* cancel = visibleButton(overlay(), QStringLiteral("Cancel"));
  ASSERT_NE(cancel, nullptr) << "the running export shows Cancel";
  EXPECT_TRUE(cancel->isEnabled());
  saveGrabForReview(grab(), "workspace-export-cancel");
  click(*cancel);
  EXPECT_FALSE(cancel->isEnabled()) << "asked once";
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 20000);

  EXPECT_FALSE(model->exports().isExporting());
  EXPECT_EQ(model->exports().exportStatus(), WorkspaceExport::cancelledStatus);
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(outputNames(), std::vector<std::string>{}) << "no file, hidden or not, is left";
  // A cancel is the user's choice: it says so, without the failure's warning sign, and offers
  // no folder to open, as nothing was written.
  std::cout << "after Cancel the result reads \"" << overlay().title().text().toStdString() << "\" over \""
            << overlay().status().text().toStdString() << "\"\n";
  EXPECT_EQ(overlay().title().text(), "Export Cancelled");
  EXPECT_EQ(overlay().icon().symbolName(), "xmark.circle");
  EXPECT_EQ(visibleButton(overlay(), QStringLiteral("Open Folder")), nullptr);
  const QImage image = grab();
  saveGrabForReview(image, "workspace-export-cancelled");
  const QRect symbol(inScreen(overlay().icon(), QPoint(0, 0)), overlay().icon().size());
  int orange = 0;
  for (int y = symbol.top(); y <= symbol.bottom(); ++y)
    for (int x = symbol.left(); x <= symbol.right(); ++x)
      if (colourDistance(image.pixel(x, y), VornaPalette::systemOrange().rgb()) < 60) ++orange;
  EXPECT_EQ(orange, 0) << "no orange warning sign";
  EXPECT_EQ(visibleButton(overlay(), QStringLiteral("Cancel")), nullptr) << "the result has no Cancel";
  click(overlay().doneButton());
  EXPECT_TRUE(s.columns().isEnabled());

  // The next run can be cancelled again.
  model->exports().setIsExporting(true);
  cancel = visibleButton(overlay(), QStringLiteral("Cancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->isEnabled());
  model->exports().setIsExporting(false);
}

}  // namespace
}  // namespace vorna::test
