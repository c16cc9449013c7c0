// The leak check at a process's exit in the sanitizer build, on processes of this executable
// that load a library, call it and close it, as Mesa's EGL loads and closes its driver for
// Qt's Wayland platform: a block the library still holds is no leak; a block it lost is
// reported under the library's name, which a suppression naming the library matches; a block
// our own code lost is reported with our frame, and fails the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.hpp"

namespace {

// What a process of this executable does before it ends, named by its first argument: a call
// of the library's function named by the second, or a block of our own lost.
constexpr const char* kCallInAClosedLibrary = "--call-in-a-closed-library";
constexpr const char* kLoseABlock = "--lose-a-block";

int callInAClosedLibrary(const char* function) {
  void* library = dlopen(VORNA_LOADED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
    return 2;
  }
  auto* call = reinterpret_cast<void (*)()>(dlsym(library, function));
  if (call == nullptr) return 2;
  call();
  dlclose(library);
  return 0;
}

__attribute__((noinline)) void loseABlockOfOurOwn() {
  void* block = std::malloc(128);
  if (block != nullptr) std::memset(block, 0, 128);
}

struct Ended {
  int status = -1;  // as waitpid tells it
  std::string output;
};

// Runs this executable with `arguments`, its standard error with its standard output;
// `suppressions` names LeakSanitizer's suppressions file for it instead of the test run's.
Ended runThisExecutable(const std::string& arguments, const std::filesystem::path& suppressions = {}) {
  std::string command;
  if (!suppressions.empty()) command = "LSAN_OPTIONS=suppressions=" + suppressions.string() + ":print_suppressions=0 ";
  command += std::filesystem::read_symlink("/proc/self/exe").string() + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Ended ended;
  if (pipe == nullptr) return ended;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) ended.output += buffer.data();
  ended.status = pclose(pipe);
  return ended;
}

bool endedWell(const Ended& ended) { return WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0; }

constexpr const char* kReported = "Direct leak of 128 byte(s) in 1 object(s) allocated from";

TEST(LeakCheckAtExit, ABlockThatALibraryStillHoldsIsNoLeakAfterTheProcessClosedIt) {
  const Ended ended = runThisExecutable(std::string(kCallInAClosedLibrary) + " vorna_test_hold_a_block");
  EXPECT_EQ(ended.output.find("LeakSanitizer"), std::string::npos) << ended.output;
  EXPECT_TRUE(endedWell(ended)) << ended.output;
}

TEST(LeakCheckAtExit, ABlockThatAClosedLibraryLostIsReportedUnderItsNameWhichASuppressionMatches) {
  const std::string call = std::string(kCallInAClosedLibrary) + " vorna_test_lose_a_block";
  const std::string library = std::filesystem::path(VORNA_LOADED_LIBRARY).filename();
  const Ended reported = runThisExecutable(call);
  EXPECT_NE(reported.output.find(kReported), std::string::npos) << reported.output;
  EXPECT_NE(reported.output.find(library), std::string::npos) << reported.output;
  EXPECT_EQ(reported.output.find("<unknown module>"), std::string::npos) << reported.output;
  EXPECT_FALSE(endedWell(reported)) << reported.output;

  // As scripts/lsan.supp names the system libraries whose leaks are not ours.
  const vorna::test::TempDir folder;
  const std::filesystem::path suppressions = folder.path() / "lsan.supp";
  std::ofstream(suppressions) << "leak:" << library << "\n";
  const Ended suppressed = runThisExecutable(call, suppressions);
  EXPECT_EQ(suppressed.output.find("LeakSanitizer"), std::string::npos) << suppressed.output;
  EXPECT_TRUE(endedWell(suppressed)) << suppressed.output;
}

TEST(LeakCheckAtExit, ABlockOurOwnCodeLostIsReportedWithItsFrameAndFailsTheProcess) {
  const Ended ended = runThisExecutable(kLoseABlock);
  EXPECT_NE(ended.output.find(kReported), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("in loseABlockOfOurOwn"), std::string::npos) << ended.output;
  EXPECT_FALSE(endedWell(ended)) << ended.output;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kCallInAClosedLibrary) == 0) return callInAClosedLibrary(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], kLoseABlock) == 0) {
    loseABlockOfOurOwn();
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
