#pragma once

// Adds up the CPU time of this process's threads by name while a piece of work runs, so a
// benchmark can tell the work of its own named stages from that of a library's workers
// (which start with the name of the thread that made them). Reads each thread's running
// time from /proc every 25 milliseconds and adds what each thread ran since the sample
// before to the name it has now: a thread that ends loses at most its last interval, and a
// pool's thread that takes a stage's name while it runs the stage counts for that stage.

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vorna::bench {

class ThreadCpuSampler {
 public:
  ThreadCpuSampler() : thread_([this] { run(); }) {}
  ~ThreadCpuSampler() { stop(); }
  ThreadCpuSampler(const ThreadCpuSampler&) = delete;
  ThreadCpuSampler& operator=(const ThreadCpuSampler&) = delete;

  // Takes a last sample and stops sampling.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Seconds of CPU by thread name, the sampler's own thread left out and the process's first
  // thread named "main thread" (its workers keep its name). Call after `stop`.
  std::map<std::string, double> secondsByName() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, double> totals;
    for (const auto& [name, nanoseconds] : totals_) totals[name] = static_cast<double>(nanoseconds) * 1e-9;
    return totals;
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "cpu-sampler");
    ownName_ = "cpu-sampler";
    while (!stopping_) {
      sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    sample();
  }

  void sample() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
      std::ifstream comm(entry.path() / "comm");
      std::ifstream schedstat(entry.path() / "schedstat");
      std::string name;
      std::int64_t nanoseconds = 0;
      if (!std::getline(comm, name) || !(schedstat >> nanoseconds) || name == ownName_) continue;
      if (entry.path().filename() == std::to_string(getpid())) name = "main thread";
      std::lock_guard lock(mutex_);
      std::int64_t& seen = seen_[entry.path().filename().string()];
      totals_[name] += nanoseconds - seen;
      seen = nanoseconds;
    }
  }

  std::atomic<bool> stopping_{false};
  std::string ownName_;
  mutable std::mutex mutex_;
  std::map<std::string, std::int64_t> seen_;    // running time by thread id; guarded by mutex_
  std::map<std::string, std::int64_t> totals_;  // by thread name; guarded by mutex_
  std::thread thread_;                          // last: started after the state it uses
};

}  // namespace vorna::bench
