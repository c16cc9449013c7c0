/*
 * Checks that encoder threads run at a higher nice value, thus a lower priority, while the calling
 * thread and the threads making frames keep theirs. Both tests note the caller's nice value, take
 * a snapshot of the process's threads from /proc while the workers are still alive, and compare
 * each thread with that starting value. The first drives the priority helper directly, the second
 * goes through a whole render.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "export/ExportEncoderPriority.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportTestSupport.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

struct ThreadPriority {
  pid_t id = 0;
  std::string name;
  int nice = 0;
};

// Every thread of this process with its name and nice value, as the kernel reports them.
std::vector<ThreadPriority> processThreads() {
  std::vector<ThreadPriority> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream statFile(task.path() / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const auto open = stat.find('(');
    // A thread name may itself contain spaces or brackets, so the name ends at the last ')': "12
    // (a) b) S" gives "a) b".
    const auto close = stat.rfind(')');
    // A thread can end between the listing and the read, which leaves no line to parse.
    if (open == std::string::npos || close == std::string::npos) continue;
    ThreadPriority thread;
    thread.id = std::stoi(stat.substr(0, open));
    thread.name = stat.substr(open + 1, close - open - 1);
    // After the name: state (3), ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt,
    // majflt, cmajflt, utime, stime, cutime, cstime, priority (18), nice (19).
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 19 && rest >> field; ++i)
      if (i == 19) thread.nice = std::stoi(field);
    threads.push_back(thread);
  }
  return threads;
}

int ownNice() {
  // -1 is a valid nice value, so only errno tells it from a failure, and it must be cleared first.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return errno == 0 ? nice : 0;
}

class ExportEncoderPriority : public test::TempDirTest {
 protected:
  void SetUp() override {
    // Linux caps nice at 19, so beyond that the exact sums the tests compare could not be reached.
    if (ownNice() + kExportEncoderNiceSteps > 19) GTEST_SKIP() << "already at the lowest priority";
  }
};

TEST_F(ExportEncoderPriority, ThreadsStartedWhileOpeningRunLowerWhileTheCallerKeepsItsOwn) {
  const int before = ownNice();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread worker;
  // The worker waits on the future so that it still exists when the threads are listed.
  runAtLowerPriority(2, [&] { worker = std::thread([released] { released.wait(); }); });
  const pid_t callerId = gettid();
  bool sawWorker = false;
  for (const ThreadPriority& thread : processThreads()) {
    if (thread.id == callerId) {
      EXPECT_EQ(thread.nice, before) << "the caller";
    }
    if (thread.nice == before + 2) sawWorker = true;
  }
  // Release must come before join, or join would wait forever. The checks above are EXPECT, since
  // returning early would destroy a joinable thread and end the process.
  release.set_value();
  worker.join();
  EXPECT_TRUE(sawWorker) << "no thread runs two steps lower";
  EXPECT_EQ(ownNice(), before);

  // What opening throws reaches the caller, as if it had opened itself.
  EXPECT_THROW(runAtLowerPriority(2, [] { throw std::runtime_error("no encoder"); }), std::runtime_error);
  // Nothing lowered: it still runs.
  bool ran = false;
  runAtLowerPriority(0, [&] { ran = ownNice() == before; });
  EXPECT_TRUE(ran);
}

TEST_F(ExportEncoderPriority, TheEncodersWorkersRunBelowTheThreadsThatMakeTheFrames) {
  const ExportRenderer renderer;
  const int before = ownNice();
  std::vector<ThreadPriority> during;
  renderer.render(test::makeRequest(dir / "priority.mp4", 1.0),
                  [&](std::int64_t done, std::int64_t) {
                    // Taken in mid-render, when the encoder is already open and its workers can be
                    // seen.
                    if (done == 2) during = processThreads();
                  },
                  {});
  ASSERT_FALSE(during.empty());
  int encoderWorkers = 0;
  for (const ThreadPriority& thread : during) {
    if (thread.id == gettid() || thread.name.starts_with("export-")) {
      EXPECT_EQ(thread.nice, before) << thread.name;
    }
    // Encoder workers are recognised by their nice value alone, and their number is left open.
    if (thread.nice == before + kExportEncoderNiceSteps) ++encoderWorkers;
  }
  EXPECT_GT(encoderWorkers, 0);
  EXPECT_EQ(ownNice(), before);
  EXPECT_TRUE(std::filesystem::exists(dir / "priority.mp4"));
}

}  // namespace
}  // namespace vorna
