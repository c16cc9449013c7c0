#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTest>

#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"

namespace vorna {
namespace {

// Records the folders opened through QDesktopServices while it lives.
class FolderOpenings : public QObject {
  Q_OBJECT

 public:
  FolderOpenings() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~FolderOpenings() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

class DBusFileRevealerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

  test::PrivateSessionBus bus;
  FolderOpenings openings;
};

TEST_F(DBusFileRevealerTest, OneFileIsShownSelectedByItsUri) {
  test::RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));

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
  EXPECT_TRUE(openings.opened.isEmpty());
}

// Several files: the folder of the first is the item shown, selected where it lies, not
// opened as a folder.
TEST_F(DBusFileRevealerTest, SeveralFilesShowTheFolderOfTheFirstSelectedInItsParent) {
  test::RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));

  revealer.reveal({"/tmp/out/first.mp4", "/tmp/other/second.mp4"});
  revealer.reveal({"/tmp/a b#?/x/../c.mp4", "/tmp/a b#?/d.mp4"});

  QTRY_COMPARE(fileManager.shownItems.size(), 2);
  EXPECT_EQ(fileManager.shownItems[0], QStringList{QStringLiteral("file:///tmp/out")});
  EXPECT_EQ(QUrl(fileManager.shownItems[1][0]).toLocalFile(), QStringLiteral("/tmp/a b#?"));
  EXPECT_TRUE(fileManager.shownFolders.isEmpty());
  QTest::qWait(50);
  EXPECT_TRUE(openings.opened.isEmpty());
}

TEST_F(DBusFileRevealerTest, WithoutAFileManagerTheFolderIsOpened) {
  DBusFileRevealer revealer(bus.connect(QStringLiteral("app")));

  revealer.reveal({"/tmp/lib/Projects/p.vorna"});

  QTRY_COMPARE(openings.opened.size(), 1);
  EXPECT_EQ(openings.opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/lib/Projects")));
}

TEST_F(DBusFileRevealerTest, WithoutABusTheFolderIsOpenedAtOnce) {
  DBusFileRevealer revealer(QDBusConnection(QStringLiteral("never-connected")));

  revealer.reveal({"/tmp/out/a.mp4", "/tmp/out/b.mp4"});
  revealer.reveal({});

  ASSERT_EQ(openings.opened.size(), 1);
  EXPECT_EQ(openings.opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
}

}  // namespace
}  // namespace vorna

#include "DBusFileRevealerTest.moc"
