#pragma once

// Helpers of the recorder and recording manager tests: a PulseAudio source of the test's own
// (so suspending or removing it disturbs no other test), futures awaited on the event loop,
// and a record of microphone reports.

#include <unistd.h>

#include <QFuture>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CameraTestSupport.hpp"
#include "concurrency/Promises.hpp"

namespace vorna::test {

// Runs a command of the test's PulseAudio daemon and returns what it printed.
inline std::string pactl(const std::string& arguments) {
  const std::string command = "pactl " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("pactl could not be run");
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) output += buffer.data();
  return output;
}

// A sine source of the test's own on the test daemon, removed at the end of the test.
class PulseTestSource {
 public:
  PulseTestSource() {
    static std::atomic<int> counter{0};
    name_ = "vorna_recorder_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string output = pactl("load-module module-sine-source source_name=" + name_ + " frequency=660");
    module_ = std::stoi(output);
  }
  ~PulseTestSource() { unload(); }
  PulseTestSource(const PulseTestSource&) = delete;
  PulseTestSource& operator=(const PulseTestSource&) = delete;

  const std::string& name() const { return name_; }
  void suspend() { pactl("suspend-source " + name_ + " 1"); }
  void unload() {
    if (module_ < 0) return;
    pactl("unload-module " + std::to_string(module_));
    module_ = -1;
  }

 private:
  std::string name_;
  int module_ = -1;
};

// A tone played in real time into a null sink of the test's own, heard through the sink's
// monitor: a source that hands its sound on every few milliseconds, as a microphone does. (The
// sine sources have a fixed latency of two seconds: they hand on two seconds at a time.)
class PulseRealTimeTone {
 public:
  PulseRealTimeTone() {
    static std::atomic<int> counter{0};
    sink_ = "vorna_tone_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    sinkModule_ = std::stoi(pactl("load-module module-null-sink sink_name=" + sink_ + " rate=44100 channels=2"));
    toneModule_ = std::stoi(pactl("load-module module-sine sink=" + sink_ + " frequency=440"));
  }
  ~PulseRealTimeTone() {
    pactl("unload-module " + std::to_string(toneModule_));
    pactl("unload-module " + std::to_string(sinkModule_));
  }
  PulseRealTimeTone(const PulseRealTimeTone&) = delete;
  PulseRealTimeTone& operator=(const PulseRealTimeTone&) = delete;

  std::string source() const { return sink_ + ".monitor"; }

 private:
  std::string sink_;
  int sinkModule_ = -1;
  int toneModule_ = -1;
};

// The microphone every test daemon has.
inline constexpr const char* kTestMicrophone = "vorna_test_sine";

// Waits for the future on the event loop, then returns its result or rethrows its failure.
template <class T>
T awaitResult(QFuture<T> future) {
  if (!waitUntil([&] { return future.isFinished(); })) throw std::runtime_error("the operation did not finish");
  return future.result();
}

// Runs the task's event loop until it has ended, then returns its result or rethrows its failure.
template <class T>
T awaitResult(QCoro::Task<T> task) {
  return awaitResult(toFuture(std::move(task)));
}

inline void await(QCoro::Task<void> task) { await(toFuture(std::move(task))); }

// Microphone reports, in order.
struct AudioReportLog {
  struct Report {
    std::string message;
    bool onMainThread;
  };
  std::vector<Report> reports;
  auto handler() {
    return [this](const std::string& message) { reports.push_back({message, onMainThread()}); };
  }
};

// Runs the event loop for about `ms` (lets capture threads deliver for a while).
inline void runEventLoopFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

}  // namespace vorna::test
