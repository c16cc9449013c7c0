#pragma once

// A PulseAudio daemon of the test's own, on a socket of its own, with a sine source (which hands
// its sound on two seconds at a time) and a tone played into a null sink, heard through the
// sink's monitor (which hands it on every few milliseconds, as a microphone does): a test may
// stall it (SIGSTOP), resume it or kill it without disturbing the shared test daemon. The
// daemon is killed and its folder removed on every exit path of the test.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace vorna::test {

class PrivatePulseDaemon {
 public:
  static constexpr const char* kSourceName = "vorna_private_sine";
  static constexpr const char* kToneSourceName = "vorna_private_tone.monitor";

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
      const std::string log = (directory_ / "daemon.log").string();
      std::freopen(log.c_str(), "w", stderr);
      ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
               "--disallow-exit", "--log-target=stderr", "-L", native.c_str(), "-L", sine.c_str(), "-L", sink.c_str(),
               "-L", tone.c_str(), static_cast<char*>(nullptr));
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

}  // namespace vorna::test
