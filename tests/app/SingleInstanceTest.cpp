#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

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

// What stands in the lock's place when no instance of this machine answers for it: a lock of
// a process of this machine that has gone is taken over; anything else is left as it is, and
// the start goes on without the library, saying what is in the way. The processes the locks
// name are real and alive.
TEST_F(SingleInstanceTest, WhenNoInstanceAnswersTheLockIsTakenOverOrWhatIsInTheWayIsSaid) {
  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(live.waitForStarted());
  const auto writeLock = [&](const std::filesystem::path& path, const QString& host) {
    std::ofstream(path) << live.processId() << "\nsleep\n" << host.toStdString() << "\n";
  };
  // Held open with flock() by this test, as its holder holds it.
  std::vector<std::unique_ptr<QFile>> held;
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
      {"a symbolic link to a lock of a process that has gone",
       [](const std::filesystem::path& p) {
         std::ofstream(p.parent_path() / "elsewhere") << deadProcessID() << "\nvorna\n"
                                                      << QSysInfo::machineHostName().toStdString() << "\n";
         std::filesystem::create_symlink(p.parent_path() / "elsewhere", p);
       },
       Outcome::unavailable, "it is a symbolic link"},
      {"a named pipe, which no one writes",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Outcome::unavailable,
       "it is a named pipe"},
      {"a lock of a live process of this host that does not answer",
       [&](const std::filesystem::path& p) { writeLock(p, QSysInfo::machineHostName()); }, Outcome::unavailable,
       "which does not answer"},
      {"a lock of a live Vorna on another host that holds it where the file system passes locks on",
       [&](const std::filesystem::path& p) {
         writeLock(p, QStringLiteral("another-host.example"));
         held.push_back(std::make_unique<QFile>(QString::fromStdString(p.string())));
         ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
         ASSERT_EQ(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
       },
       Outcome::unavailable, "held by Vorna on the computer \"another-host.example\", which still runs there"},
      {"an empty lock file that no process holds (a write a crash cut short)",
       [](const std::filesystem::path& p) { std::ofstream{p}; }, Outcome::acquired, ""},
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

// A lock of Vorna on another machine cannot be judged from here: a home folder shared between
// two computers, with that Vorna still running, or a home folder copied from another computer
// or container, which may even carry this computer's host name. The start is told which
// computer holds it and leaves the lock as it is, until the creator chooses to use the
// library here; then the lock is this process's own.
TEST_F(SingleInstanceTest, ALockOfAnotherMachineIsNamedAndTakenOverOnlyWhenTheCreatorChooses) {
  const std::string ourHost = QSysInfo::machineHostName().toStdString();
  if (QSysInfo::machineUniqueId().isEmpty()) GTEST_SKIP() << "this machine has no machine id";
  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(live.waitForStarted());
  const std::string otherMachine = "0123456789abcdef0123456789abcdef";
  const struct {
    const char* what;
    std::string lock;
    std::string host;  // the host the start names
  } cases[] = {
      {"a live Vorna on another host sharing the home folder",
       std::to_string(live.processId()) + "\nsleep\nstudio-pc\n" + otherMachine + "\nboot\n", "studio-pc"},
      {"a home folder copied from a machine of this host name, its process id alive here",
       std::to_string(live.processId()) + "\nsleep\n" + ourHost + "\n" + otherMachine + "\nboot\n", ourHost},
      {"a home folder copied from a machine of this host name, its process id unused here",
       std::to_string(deadProcessID()) + "\nvorna\n" + ourHost + "\n" + otherMachine + "\nboot\n", ourHost},
      {"a lock of another host from a writer that gave no machine id",
       std::to_string(live.processId()) + "\nsleep\nstudio-pc\n", "studio-pc"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto root = dir / std::to_string(index++) / "Vorna";
    std::filesystem::create_directories(root);
    const auto lockPath = root / SingleInstance::kLockFileName;
    std::ofstream(lockPath) << c.lock;

    SingleInstance instance(root);
    ASSERT_EQ(instance.acquire(std::chrono::milliseconds(200)), Outcome::heldByAnotherComputer) << instance.problem();
    ASSERT_TRUE(instance.anotherComputer());
    EXPECT_EQ(instance.anotherComputer()->hostName, c.host);
    std::ifstream in(lockPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.lock) << "the lock is left as it was";

    ASSERT_EQ(instance.takeOverFromAnotherComputer(std::chrono::milliseconds(200)), Outcome::acquired);
    std::ifstream now(lockPath);
    std::string firstLine;
    std::getline(now, firstLine);
    EXPECT_EQ(firstLine, std::to_string(::getpid()));
    SingleInstance later(root);
    EXPECT_EQ(later.acquire(std::chrono::milliseconds(2000)), Outcome::handedOver) << "the lock is this one's";
  }
  live.kill();
  live.waitForFinished();
}

// The real program, started where a lock that no instance answers for stands in the library:
// it shows its window, with the library (a lock that a process of another program holds now,
// taken over) or without it (a folder or a named pipe in the lock's place, which it names),
// and never says another Vorna runs.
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
      {"a named pipe, which no one writes",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a named pipe"},
      {"a lock of a live process of this host that is no Vorna",
       [&](const std::filesystem::path& p) {
         std::ofstream(p) << live.processId() << "\nvorna\n" << QSysInfo::machineHostName().toStdString() << "\n";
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
