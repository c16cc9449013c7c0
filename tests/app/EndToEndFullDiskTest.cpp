// A take in the application as `main` starts it, on a disk that fills during the take: the
// take stops by itself and says why ("No space left on device") in the workspace header and in
// the tray item's tooltip, and the next Record fails its start with the system's reason, adding
// no segment and leaving no file.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../capture/FillableDisk.hpp"
#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "app/menubar/TrayStatusItem.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the badge shows its alert: orange pixels in its left half (the symbol and text).
bool showsOrange(QWidget& badge) {
  const QImage image = badge.grab().toImage();
  const QColor orange = VornaPalette::systemOrange();
  int hits = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width() / 2; ++x) {
      if (colourDistance(image.pixel(x, y), orange.rgb()) < 60) ++hits;
    }
  }
  return hits > 20;
}

TEST_F(EndToEndTest, ATakeOnAFillingDiskSaysWhyItStoppedAndTheNextRecordFailsItsStart) {
  start();
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  RecordingWorkspaceModel& model = *app->rootView().model();
  ASSERT_TRUE(bindDisplayWithoutCountdown(model));
  model.setSelectedAudioInput(std::nullopt);  // the screen's file alone meets the full disk
  const fs::path assets = model.projectStore()->paths().assetsDirectory;
  FillableDisk disk(assets);
  ASSERT_NE(dockedItem(), 0u);
  const auto* trayItem = static_cast<TrayStatusItem*>(menuBar().statusItem());
  ASSERT_NE(trayItem, nullptr);
  WorkspaceHeaderView& header = workspace()->header();
  EXPECT_FALSE(header.captureAlertBadge().isVisible());

  // The take runs, then the disk fills under it: the next fragment fails and the take stops.
  RecordingControlsRow& row = *workspace()->controlCenter().recordingRow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row.recordButton()->isEnabled(); }, 10000));
  QTest::mouseClick(row.recordButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::recording; }, 10000))
      << model.captureStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::is_empty(assets); }, 5000));
  QTest::qWait(1500);
  disk.fill(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::paused; }, 10000))
      << model.captureStatus();
  // The screen's writer or, when a microphone came to be chosen meanwhile, the sound's: whichever
  // fails first stops the take.
  const auto isInterruption = [](const QString& text) {
    return text == QStringLiteral("Capture interrupted: No space left on device") ||
           text == QStringLiteral("Audio interrupted: No space left on device");
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return isInterruption(header.captureAlertBadge().text()); }, 5000))
      << header.captureAlertBadge().text().toStdString();
  const QString interrupted = header.captureAlertBadge().text();
  EXPECT_TRUE(header.captureAlertBadge().isVisible());
  EXPECT_TRUE(showsOrange(header.captureAlertBadge()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return trayItem->trayIcon().toolTip().endsWith(interrupted); }, 3000))
      << trayItem->trayIcon().toolTip().toStdString();
  EXPECT_TRUE(trayItem->trayIcon().toolTip().contains(QStringLiteral(" - Paused\n")));
  saveGrabForReview(app->window(), QStringLiteral("e2e-full-disk-interrupted"));
  const std::size_t segments = model.timeline().segments.size();
  const std::vector<std::string> files = fileNames(assets);

  // Record again on the full disk: the start fails with the system's reason.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row.recordButton()->isEnabled(); }, 10000));
  QTest::mouseClick(row.recordButton(), Qt::LeftButton);
  const QString failed = QStringLiteral("Capture failed: No space left on device");
  ASSERT_TRUE(QTest::qWaitFor([&] { return header.captureAlertBadge().text() == failed; }, 10000))
      << model.captureStatus();
  EXPECT_EQ(model.recordingState(), RecordingState::paused);
  EXPECT_EQ(model.timeline().segments.size(), segments) << "no segment for a take that never ran";
  EXPECT_EQ(fileNames(assets), files) << "no file of the failed start";
  EXPECT_TRUE(QTest::qWaitFor([&] { return trayItem->trayIcon().toolTip().endsWith(failed); }, 3000))
      << trayItem->trayIcon().toolTip().toStdString();
  saveGrabForReview(header, QStringLiteral("e2e-full-disk-start-failed-header"));
}

}  // namespace
}  // namespace vorna::test
