#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "app/shell/SingleInstance.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {
namespace {

using Outcome = SingleInstance::Outcome;

// The id of a process that has ended.
qint64 deadProcessID() {
  QProcess process;
  process.start(QStringLiteral("true"), {});
  process.waitForFinished();
  return process.processId() > 0 ? process.processId() : 999999;
}

class SingleInstanceTest : public TempDirTest {};

TEST_F(SingleInstanceTest, FirstTakesTheLockAndALaterOneHandsOverAndAsksItToRaise) {
  const auto root = dir / "data" / "Vorna";
  SingleInstance first(root);
  ASSERT_EQ(first.acquire(), Outcome::acquired);
  EXPECT_TRUE(std::filesystem::exists(root / SingleInstance::kLockFileName));
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);

  SingleInstance second(root);
  EXPECT_EQ(second.acquire(), Outcome::handedOver);
  ASSERT_TRUE(raised.wait(3000));
  EXPECT_EQ(raised.count(), 1);
  // Nothing but the lock was made in the library root.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(SingleInstanceTest, LockOfAProcessThatHasGoneIsTakenOver) {
  const auto root = dir / "Vorna";
  std::filesystem::create_directories(root);
  {
    std::ofstream lock(root / SingleInstance::kLockFileName);
    lock << deadProcessID() << "\nvorna\n" << QSysInfo::machineHostName().toStdString() << "\n";
  }
  SingleInstance instance(root);
  EXPECT_EQ(instance.acquire(std::chrono::milliseconds(200)), Outcome::acquired);
}

TEST_F(SingleInstanceTest, RootWhereNoLockCanBeWrittenIsUnavailable) {
  std::ofstream(dir / "file") << "in the way";
  SingleInstance instance(dir / "file" / "Vorna");
  EXPECT_EQ(instance.acquire(std::chrono::milliseconds(200)), Outcome::unavailable);
}

TEST_F(SingleInstanceTest, ServerNamesFollowTheLibraryRoot) {
  EXPECT_EQ(SingleInstance::serverName(dir / "a"), SingleInstance::serverName(dir / "b" / ".." / "a"));
  EXPECT_NE(SingleInstance::serverName(dir / "a"), SingleInstance::serverName(dir / "b"));
  EXPECT_LT(SingleInstance::serverName(dir / std::string(300, 'x')).size(), 40);
}

TEST_F(SingleInstanceTest, StrangerOnTheSocketRaisesNothing) {
  SingleInstance first(dir / "Vorna");
  ASSERT_EQ(first.acquire(), Outcome::acquired);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  QLocalSocket stranger;
  stranger.connectToServer(SingleInstance::serverName(dir / "Vorna"));
  ASSERT_TRUE(stranger.waitForConnected(2000));
  stranger.write(QByteArray(200, 'x') + "\nopen /etc/passwd\n");
  stranger.flush();
  QTest::qWait(200);
  EXPECT_EQ(raised.count(), 0);
}

}  // namespace
}  // namespace vorna::test
