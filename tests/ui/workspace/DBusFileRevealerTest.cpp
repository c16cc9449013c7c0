#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "support/DesktopOpener.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "support/TempDir.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"

namespace vorna {
namespace {

class DBusFileRevealerTest : public test::TempDirTest {
 protected:
  void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

  test::PrivateSessionBus bus;
};

TEST_F(DBusFileRevealerTest, OneFileIsShownSelectedByItsUri) {
  test::RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  const auto openings = test::DesktopOpener::recording(dir.path());

  // A name that a shell or a URL parser would take apart.
  revealer.reveal({"/tmp/lib/Projects/a b#?;$(x) é.vorna"});

  QTRY_COMPARE(fileManager.shownItems.size(), 1);
  EXPECT_EQ(
      fileManager.shownItems[0],
      QStringList{
          QUrl::fromLocalFile(QStringLiteral("/tmp/lib/Projects/a b#?;$(x) é.vorna")).toString(QUrl::FullyEncoded)});
  EXPECT_EQ(QUrl(fileManager.shownItems[0][0]).toLocalFile(), QStringLiteral("/tmp/lib/Projects/a b#?;$(x) é.vorna"));
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
  QTest::qWait(50);
  EXPECT_TRUE(openings.opened().empty());
}

// Several files: the folder of the first is the item shown, selected where it lies, not
// opened as a folder.
TEST_F(DBusFileRevealerTest, SeveralFilesShowTheFolderOfTheFirstSelectedInItsParent) {
  test::RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  const auto openings = test::DesktopOpener::recording(dir.path());

  revealer.reveal({"/tmp/out/first.mp4", "/tmp/other/second.mp4"});
  revealer.reveal({"/tmp/a b#?/x/../c.mp4", "/tmp/a b#?/d.mp4"});

  QTRY_COMPARE(fileManager.shownItems.size(), 2);
  EXPECT_EQ(fileManager.shownItems[0], QStringList{QStringLiteral("file:///tmp/out")});
  EXPECT_EQ(QUrl(fileManager.shownItems[1][0]).toLocalFile(), QStringLiteral("/tmp/a b#?"));
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
  QTest::qWait(50);
  EXPECT_TRUE(openings.opened().empty());
}

// Without a file manager the desktop's opener opens the folder, given as its one argument;
// nothing is reported while it succeeds.
TEST_F(DBusFileRevealerTest, WithoutAFileManagerTheFolderIsOpened) {
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));
  const auto openings = test::DesktopOpener::recording(dir.path());
  int failures = 0;

  revealer.revealReportingFailure({"/tmp/lib/Projects/a b;$(x).vorna"}, [&](const auto&) { ++failures; });

  QTRY_COMPARE(openings.opened().size(), 1u);
  EXPECT_EQ(openings.opened()[0], QUrl::fromLocalFile(QStringLiteral("/tmp/lib/Projects")).toString().toStdString());
  QTest::qWait(200);
  EXPECT_EQ(failures, 0);
}

TEST_F(DBusFileRevealerTest, WithoutABusTheFolderIsOpened) {
  DBusFileRevealer revealer(QDBusConnection(QStringLiteral("never-connected")));
  const auto openings = test::DesktopOpener::recording(dir.path());

  revealer.reveal({"/tmp/out/a.mp4", "/tmp/out/b.mp4"});
  revealer.reveal({});

  QTRY_COMPARE(openings.opened().size(), 1u);
  QTest::qWait(200);
  ASSERT_EQ(openings.opened().size(), 1u);
  EXPECT_EQ(openings.opened()[0], "file:///tmp/out");
}

// A desktop where nothing opens a folder (no file manager on the bus, the real xdg-open
// without a handler): the folder it tried is reported, once; without a bus too.
TEST_F(DBusFileRevealerTest, WithNothingToOpenTheFolderTheFolderIsReported) {
  const auto bare = test::DesktopOpener::bare(dir.path());
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "on the bus" : "without a bus");
    DBusFileRevealer revealer(connected ? bus.connect(QStringLiteral("app"))
                                        : QDBusConnection(QStringLiteral("never-connected")));
    std::vector<std::filesystem::path> reported;

    revealer.revealReportingFailure({"/tmp/out/clip.mp4"}, [&](const auto& folder) { reported.push_back(folder); });

    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1u, 20000);
    EXPECT_EQ(reported[0], std::filesystem::path("/tmp/out"));
    QTest::qWait(200);
    EXPECT_EQ(reported.size(), 1u);
  }
}

}  // namespace
}  // namespace vorna
