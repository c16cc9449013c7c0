#pragma once

// A PulseAudio daemon of the test's own, on a socket of its own, with a sine source (which hands
// its sound on two seconds at a time), a tone played into a null sink, heard through the
// sink's monitor (which hands it on every few milliseconds, as a microphone does), and a source
// that reads what is written into a pipe (`PipeMicrophone` plays a microphone into it): a test
// may stall it (SIGSTOP), resume it or kill it without disturbing the shared test daemon. The
// daemon is killed and its folder removed on every exit path of the test.
//
// While the daemon stands still, its sine source and its sink render the time they missed once
// it runs again: their sound is late, never lost. A microphone's is lost: its device keeps
// capturing, and what the server does not take in time is overwritten. The pipe's source is
// such a microphone.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vorna::test {

class PrivatePulseDaemon {
 public:
  static constexpr const char* kSourceName = "vorna_private_sine";
  static constexpr const char* kToneSourceName = "vorna_private_tone.monitor";
  static constexpr const char* kPipeSourceName = "vorna_private_pipe";

  explicit PrivatePulseDaemon(const std::filesystem::path& directory) : directory_(directory / "private-pulse") {
    std::filesystem::create_directories(directory_);
    socket_ = (directory_ / "native").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string runtime = directory_.string();
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
      ::setenv("PULSE_STATE_PATH", runtime.c_str(), 1);
      ::unsetenv("PULSE_SERVER");
      const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
      const std::string sine = std::string("module-sine-source source_name=") + kSourceName + " frequency=880";
      const std::string sink = "module-null-sink sink_name=vorna_private_tone rate=44100 channels=2";
      const std::string tone = "module-sine sink=vorna_private_tone frequency=440";
      const std::string pipe = std::string("module-pipe-source source_name=") + kPipeSourceName +
                               " file=" + pipePath().string() + " format=s16le rate=44100 channels=2";
      const std::string log = (directory_ / "daemon.log").string();
      if (std::freopen(log.c_str(), "w", stderr) == nullptr) ::_exit(126);
      ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
               "--disallow-exit", "--log-target=stderr", "-L", native.c_str(), "-L", sine.c_str(), "-L", sink.c_str(),
               "-L", tone.c_str(), "-L", pipe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ~PrivatePulseDaemon() {
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  PrivatePulseDaemon(const PrivatePulseDaemon&) = delete;
  PrivatePulseDaemon& operator=(const PrivatePulseDaemon&) = delete;

  // The pipe the pipe source reads: 16-bit stereo at 44,100 Hz.
  std::filesystem::path pipePath() const { return directory_ / "microphone.pipe"; }
  // The server address clients use.
  std::string server() const { return "unix:" + socket_; }
  bool ready() const {
    const std::string command = "pactl -s " + server() + " info >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  void stall() { ::kill(pid_, SIGSTOP); }
  void resume() { ::kill(pid_, SIGCONT); }
  // Ends the daemon at once (SIGKILL), as a crash would.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::filesystem::path directory_;
  std::string socket_;
  pid_t pid_ = -1;
};

// A microphone that captures a 440 Hz tone in real time into the private daemon's pipe, ten
// milliseconds at a time, for as long as it exists. What the pipe has no room for (the server
// does not read it) is lost, as a device's buffer is overwritten.
class PipeMicrophone {
 public:
  explicit PipeMicrophone(const std::filesystem::path& pipe)
      : fd_(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)),
        thread_([this](std::stop_token stop) { capture(stop); }) {}
  ~PipeMicrophone() {
    thread_.request_stop();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  PipeMicrophone(const PipeMicrophone&) = delete;
  PipeMicrophone& operator=(const PipeMicrophone&) = delete;

  bool opened() const { return fd_ >= 0; }
  // Seconds of sound lost so far.
  double lost() const { return static_cast<double>(lostFrames_.load()) / kRate; }
  // Seconds of sound the pipe holds for the server.
  double held() const {
    const int bytes = fd_ >= 0 ? ::fcntl(fd_, F_GETPIPE_SZ) : -1;
    return bytes > 0 ? static_cast<double>(bytes) / (kRate * 2 * sizeof(std::int16_t)) : 0;
  }

 private:
  static constexpr int kRate = 44100;
  static constexpr int kChunk = kRate / 100;

  void capture(const std::stop_token& stop) {
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunk) * 2);
    auto next = std::chrono::steady_clock::now();
    std::int64_t frame = 0;
    while (!stop.stop_requested() && fd_ >= 0) {
      for (int i = 0; i < kChunk; ++i, ++frame) {
        const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * frame / kRate));
        chunk[static_cast<std::size_t>(i) * 2] = value;
        chunk[static_cast<std::size_t>(i) * 2 + 1] = value;
      }
      // Less than PIPE_BUF: written whole or not at all.
      if (::write(fd_, chunk.data(), chunk.size() * sizeof(std::int16_t)) < 0) lostFrames_ += kChunk;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }

  const int fd_;
  std::atomic<std::int64_t> lostFrames_{0};
  std::jthread thread_;
};

}  // namespace vorna::test
