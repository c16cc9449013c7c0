#pragma once

// A helper process of a test: the test binary itself, started with a filter that runs one
// helper test and with variables added to the environment, killed with SIGKILL (as a crash
// would end it) when the test says or when the handle goes, on every exit path.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vorna::test {

class HelperProcess {
 public:
  // Runs the test `helperTest` ("Suite.Name") of this binary with `variables` ("NAME=value")
  // added to the environment. `started()` tells whether it runs.
  HelperProcess(const std::string& helperTest, const std::vector<std::string>& variables) {
    // A variable given replaces the one of the same name this process has.
    const auto given = [&](std::string_view entry) {
      for (const std::string& variable : variables)
        if (entry.substr(0, entry.find('=') + 1) == variable.substr(0, variable.find('=') + 1)) return true;
      return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (!given(*entry)) environment.emplace_back(*entry);
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + helperTest;
    char* argv[] = {self.data(), filter.data(), nullptr};
    if (::posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~HelperProcess() { kill(); }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it has not ended yet; once it has, its wait status is kept for `endWith`.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    pid_ = -1;
    return false;
  }
  // Sends `signal` and waits at most `bound` for the helper to end; its wait status, or none
  // when it had to be killed. A helper that had ended already gives the status it ended with.
  std::optional<int> endWith(int signal, std::chrono::milliseconds bound) {
    if (pid_ > 0) ::kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + bound;
    while (running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (running()) {
      kill();
      return std::nullopt;
    }
    return status_;
  }
  // Ends the helper at once with SIGKILL and waits for it.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace vorna::test
