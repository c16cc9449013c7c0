#pragma once

// A busy machine, made by the test itself: every thread of this process (those there now and
// those started later) is kept to a few cores, and threads that never sleep run on them, so
// that a capture thread waits for its turn as on a loaded desktop. Undone on destruction: the
// busy threads end and every thread may run anywhere again. Other processes are not disturbed.

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vorna::test {

class BusyCores {
 public:
  // Keeps the process to `cores` of the cores it may use, with `perCore` busy threads on each.
  BusyCores(int cores, int perCore) {
    sched_getaffinity(0, sizeof original_, &original_);
    CPU_ZERO(&kept_);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
      if (!CPU_ISSET(cpu, &original_)) continue;
      CPU_SET(cpu, &kept_);
      ++taken;
    }
    pinEveryThread(kept_);
    for (int i = 0; i < taken * perCore; ++i) {
      busy_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyCores() {
    stop_.store(true);
    for (std::thread& thread : busy_) thread.join();
    pinEveryThread(original_);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  // The calling thread's setting is inherited by the threads it starts; the others are set one
  // by one.
  static void pinEveryThread(const cpu_set_t& set) {
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks)) {
        const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
        if (thread > 0) sched_setaffinity(thread, sizeof set, &set);
      }
      closedir(tasks);
    }
    sched_setaffinity(0, sizeof set, &set);
  }

  cpu_set_t original_{};
  cpu_set_t kept_{};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> busy_;
};

}  // namespace vorna::test
