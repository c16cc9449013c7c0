/*
 * Sets exported paths on a model directly, without running an export, and checks what its
 * revealResults makes the desktop do. The request goes through a DBusFileRevealer on a private bus
 * and ends in one of three places: a recording file manager, a recording folder opener, or the
 * caller's failure callback. The outcome may arrive after the call returns, so the tests poll for
 * it before they read the details.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "support/DesktopOpener.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "support/TempDir.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {
namespace {

// The workspace's "Show in File Manager" after an export, through the desktop's file manager
// on a private session bus.
class ExportRevealTest : public test::TempDirTest {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a bus.
  void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

  // The model is given the revealer's address, so a test must declare the revealer before the
  // model to have it destroyed after.
  std::unique_ptr<RecordingWorkspaceModel> makeModel(FileRevealer& revealer) {
    return std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{capture, clock, folders, nullptr, &revealer},
        std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>()));
  }

  test::PrivateSessionBus bus;
  CaptureServices capture{CaptureServices::linuxPlatform()};
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
};

TEST_F(ExportRevealTest, OneFileIsSelectedAndChunksShowTheirFolder) {
  test::RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  auto model = makeModel(revealer);
  const auto out = dir / "Exports";
  // Records folder openings so that the end of the test can show the fallback was not used.
  const auto openings = test::DesktopOpener::recording(dir / "opener");

  model->exports().setExportedVideoURLs({out / "B.mp4"});
  model->exports().revealResults();
  QTRY_COMPARE(fileManager.shownItems.size(), 1);
  EXPECT_EQ(fileManager.shownItems[0],
            QStringList{QUrl::fromLocalFile(QString::fromStdString((out / "B.mp4").string())).toString()});

  // The chunks: their folder is selected in its parent.
  model->exports().setExportedVideoURLs({out / "B_chunk01.mp4", out / "B_chunk02.mp4", out / "B_chunk03.mp4"});
  model->exports().revealResults();
  // The list keeps the first reveal, so three chunks add one entry: the size goes from 1 to 2 and
  // the new one is at index 1.
  QTRY_COMPARE(fileManager.shownItems.size(), 2);
  EXPECT_EQ(fileManager.shownItems[1],
            QStringList{QUrl::fromLocalFile(QString::fromStdString(out.string())).toString()});
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
  EXPECT_TRUE(openings.opened().empty());
}

// No file manager is registered on this bus, so revealing Exports/B.mp4 falls back to opening
// Exports, without selecting the file.
TEST_F(ExportRevealTest, WithoutAFileManagerTheFolderOpens) {
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  auto model = makeModel(revealer);
  const auto openings = test::DesktopOpener::recording(dir / "opener");
  model->exports().setExportedVideoURLs({dir / "Exports" / "B.mp4"});
  model->exports().revealResults();
  QTRY_COMPARE(openings.opened().size(), 1u);
  EXPECT_EQ(openings.opened()[0],
            QUrl::fromLocalFile(QString::fromStdString((dir / "Exports").string())).toString().toStdString());
}

// With nothing on the desktop to open folders, the caller hears which folder could not open.
TEST_F(ExportRevealTest, WithNothingToOpenTheFolderTheCallerHearsOfIt) {
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  auto model = makeModel(revealer);
  const auto bare = test::DesktopOpener::bare(dir / "opener");
  model->exports().setExportedVideoURLs({dir / "Exports" / "B.mp4"});
  std::vector<std::filesystem::path> failed;
  // The callback receives the containing folder as a plain path, not the file and not a URL.
  model->exports().revealResults([&](const std::filesystem::path& folder) { failed.push_back(folder); });
  QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1u, 20000);
  EXPECT_EQ(failed[0], dir / "Exports");
}

}  // namespace
}  // namespace vorna
