#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "capture/HelperProcess.hpp"
#include "document/HeldTemporaryFile.hpp"
#include "document/StaleTemporaryFiles.hpp"
#include "document/Uuid.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "VORNA_SWEEP_FOLDER";

bool isHeldName(std::string_view name) { return hiddenTemporaryStem(name, '-', "-held.tmp").has_value(); }

fs::path heldName(const fs::path& folder) { return folder / (".Work-" + Uuid::random().toString() + "-held.tmp"); }

// Run by the test below in a process of its own, as another Vorna's sweeps: sweeps the folder
// without pause until it is killed, and leaves a mark beside it for every file it removed.
TEST(HeldTemporaryFileHelper, SweepsUntilKilled) {
  const char* folder = std::getenv(kFolderVariable);
  if (folder == nullptr) GTEST_SKIP() << "run by HeldTemporaryFile.ASweepOfAnotherProcessNeverTakesANewFile";
  std::ofstream(fs::path(folder).parent_path() / "sweeping") << "sweeping";
  for (int removed = 0;;) {
    const std::size_t now = removeStaleTemporaryFiles(folder, isHeldName);
    for (std::size_t i = 0; i < now; ++i)
      std::ofstream(fs::path(folder).parent_path() / ("removed-" + std::to_string(removed++))) << "removed";
  }
}

// Another process sweeps the folder without pause while this one makes and lets go of its held
// files one after another: a new file appears at its name already locked, so the sweep never
// takes one (where a file was created first and locked after, a sweep now and then took it in
// between, and its holder had to make another).
using HeldTemporaryFileTest = test::TempDirTest;

TEST_F(HeldTemporaryFileTest, ASweepOfAnotherProcessNeverTakesANewFile) {
  const fs::path folder = dir / "Videos";
  fs::create_directories(folder);
  test::HelperProcess sweeper("HeldTemporaryFileHelper.SweepsUntilKilled",
                              {std::string(kFolderVariable) + "=" + folder.string()});
  ASSERT_TRUE(sweeper.started());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(dir / "sweeping") && sweeper.running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(dir / "sweeping")) << "the other process sweeps";

  constexpr int kFiles = 3000;
  int locked = 0;
  for (int i = 0; i < kFiles; ++i) {
    const HeldTemporaryFile held([&folder] { return heldName(folder); });
    locked += held.isLocked() ? 1 : 0;
    ASSERT_TRUE(fs::exists(held.path()));
  }
  sweeper.kill();
  int taken = 0;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    taken += entry.path().filename().string().starts_with("removed-");
  EXPECT_EQ(taken, 0) << "files the sweep took from " << kFiles << " new ones";
  EXPECT_EQ(locked, kFiles);
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace vorna
