#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <fstream>
#include <functional>

#include "StartedProgram.hpp"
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

// What stands in the lock's place when no instance answers: a lock left on another host (a
// home folder shared between two machines, its process alive there) is taken over; anything
// else is left as it is, and the start goes on without the library, saying what is in the way.
// The processes the locks name are real and alive.
TEST_F(SingleInstanceTest, WhenNoInstanceAnswersTheLockIsTakenOverOrWhatIsInTheWayIsSaid) {
  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(live.waitForStarted());
  const auto writeLock = [&](const std::filesystem::path& path, const QString& host) {
    std::ofstream(path) << live.processId() << "\nsleep\n" << host.toStdString() << "\n";
  };
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> place;
    Outcome outcome;
    const char* problem;  // a part of what is said
  } cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, Outcome::unavailable,
       "it is a folder"},
      {"a dangling symbolic link",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.parent_path() / "missing", p); },
       Outcome::unavailable, "it is a symbolic link"},
      {"a lock of a live process on another host",
       [&](const std::filesystem::path& p) { writeLock(p, QStringLiteral("another-host.example")); }, Outcome::acquired,
       ""},
      {"a lock of a live process of this host that does not answer",
       [&](const std::filesystem::path& p) { writeLock(p, QSysInfo::machineHostName()); }, Outcome::unavailable,
       "which does not answer"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto root = dir / std::to_string(index++) / "Vorna";
    std::filesystem::create_directories(root);
    const auto lockPath = root / SingleInstance::kLockFileName;
    c.place(lockPath);
    SingleInstance instance(root);
    EXPECT_EQ(instance.acquire(std::chrono::milliseconds(200)), c.outcome);
    if (c.outcome == Outcome::acquired) {
      EXPECT_TRUE(instance.problem().empty());
      SingleInstance later(root);
      EXPECT_EQ(later.acquire(std::chrono::milliseconds(2000)), Outcome::handedOver) << "the lock is this one's";
    } else {
      EXPECT_NE(instance.problem().find(lockPath.string()), std::string::npos) << instance.problem();
      EXPECT_NE(instance.problem().find(c.problem), std::string::npos) << instance.problem();
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(lockPath))) << "what was in the way went";
    }
  }
  live.kill();
  live.waitForFinished();
}

// The real program, started where a lock that no instance answers for stands in the library:
// it shows its window, with the library (a lock of another host, taken over) or without it
// (a folder in the lock's place, which it names), and never says another Vorna runs.
TEST_F(SingleInstanceTest, TheProgramStartsWhenNoInstanceAnswersForTheLock) {
  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(live.waitForStarted());
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> place;
    const char* said;  // a part of what it says on standard error; empty: nothing of the lock
  } cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }, "it is a folder"},
      {"a lock of a live process on another host",
       [&](const std::filesystem::path& p) {
         std::ofstream(p) << live.processId() << "\nvorna\nanother-host.example\n";
       },
       ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folder = dir / std::to_string(index++);
    const auto lock = folder / "data" / "Vorna" / SingleInstance::kLockFileName;
    std::filesystem::create_directories(lock.parent_path());
    c.place(lock);
    StartedProgram program(folder);
    EXPECT_TRUE(program.reachesHome(30000)) << program.whatItSaid().toStdString();
    const QString said = program.whatItSaid();
    EXPECT_FALSE(said.contains(QStringLiteral("already running"))) << said.toStdString();
    if (*c.said) {
      EXPECT_TRUE(said.contains(QString::fromStdString(lock.string()))) << said.toStdString();
      EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
    }
  }
  live.kill();
  live.waitForFinished();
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
