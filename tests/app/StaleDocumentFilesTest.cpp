// Saves killed with SIGKILL, as a crash or `kill -9` ends them, can leave a document's hidden
// temporary file in the package; the next start of the application removes those, and
// nothing else, before anything reads the library.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.hpp"
#include "capture/HelperProcess.hpp"
#include "document/PackageFixtures.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/StaleTemporaryFiles.hpp"
#include "document/Uuid.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackageVariable = "VORNA_STALE_SAVE_PACKAGE";

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ourTemporaries(const fs::path& package) {
  std::vector<std::string> names;
  for (const std::string& name : entries(package))
    if (isDocumentTemporaryName(name) && fs::is_regular_file(fs::symlink_status(package / name))) names.push_back(name);
  return names;
}

// A project whose documents take a while to write: a long timeline of many actions.
WorkspaceAutosaveSnapshot longProject() {
  WorkspaceAutosaveSnapshot snapshot = recordedSnapshot("Killed while saving", Date::now());
  for (int i = 0; i < 20'000; ++i) {
    snapshot.timeline.actions.push_back(
        {Uuid::random(), 0.0005 * i, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
  }
  return snapshot;
}

// Run by the test below in a process of its own: saves a package again and again until it
// is killed.
TEST(StaleDocumentFilesHelper, SavesUntilKilled) {
  const char* package = std::getenv(kPackageVariable);
  if (package == nullptr) GTEST_SKIP() << "run by StaleDocumentFiles in a process of its own";
  ProjectStorageManager storage(package, std::make_shared<PosixFileSystem>());
  WorkspaceAutosaveSnapshot snapshot = longProject();
  for (;;) {
    snapshot.elapsedTime += 0.1;
    storage.save(snapshot);
  }
}

TEST(DocumentTemporaryName, IsExactlyTheAtomicWritesNaming) {
  const std::string id = Uuid::random().toString();
  const struct {
    std::string name;
    bool ours;
  } cases[] = {
      {".timeline.json." + id + ".tmp", true},
      {".workspace.json." + id + ".tmp", true},
      {".project.json." + id + ".tmp", true},
      {".assets.json." + id + ".tmp", true},
      {".recovery.json." + id + ".tmp", true},
      {".workspace.backup.json." + id + ".tmp", true},
      {".timeline.json.tmp", false},
      {"timeline.json." + id + ".tmp", false},
      {".notes.txt." + id + ".tmp", false},  // no document of ours
      {".timeline.json." + id + ".temp", false},
      {".timeline.json." + id.substr(2) + ".tmp", false},
      {".timeline.json-" + id + ".tmp", false},
      {".timeline.json." + id + ".tmp.part", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDocumentTemporaryName(c.name), c.ours) << c.name;
}

class StaleDocumentFiles : public EndToEndTest {};

TEST_F(StaleDocumentFiles, TheStartRemovesWhatKilledSavesLeftAndNothingElse) {
  const fs::path package = dir / "data" / "Vorna" / "Projects" / (Uuid::random().toString() + ".vorna");
  const char* roundsText = std::getenv("VORNA_KILL_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 2;
  std::mt19937 random(std::random_device{}());
  int leftBehind = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::size_t before = ourTemporaries(package).size();
    fs::remove(package / "workspace.json");
    HelperProcess helper("StaleDocumentFilesHelper.SavesUntilKilled",
                         {std::string(kPackageVariable) + "=" + package.string()});
    ASSERT_TRUE(helper.started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(package / "workspace.json") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fs::exists(package / "workspace.json")) << "the helper saved";
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    helper.kill();
    if (ourTemporaries(package).size() > before) ++leftBehind;
  }
  std::cout << "kill -9 during saves: " << leftBehind << " of " << rounds << " left a hidden file; "
            << ourTemporaries(package).size() << " in the package before the next start\n";
  // One more, as a kill at the worst moment leaves it, whatever the kills above left.
  fs::copy_file(package / "timeline.json", package / (".timeline.json." + Uuid::random().toString() + ".tmp"));

  // What stays: files that only look like ours, and ours where no save writes.
  const std::string link = ".workspace.json." + Uuid::random().toString() + ".tmp";
  fs::create_symlink(package / "workspace.json", package / link);
  const std::string subfolder = ".project.json." + Uuid::random().toString() + ".tmp";
  fs::create_directory(package / subfolder);
  const std::vector<std::string> lookAlikes = {".timeline.json.tmp",
                                               ".notes.txt." + Uuid::random().toString() + ".tmp"};
  for (const std::string& name : lookAlikes) writeFile(package / name, "not ours");
  const std::string inAssets = "Assets/.timeline.json." + Uuid::random().toString() + ".tmp";
  writeFile(package / inAssets, "not where a save writes");
  std::vector<std::string> kept;
  for (const std::string& name : entries(package))
    if (!isDocumentTemporaryName(name) || name == link || name == subfolder) kept.push_back(name);

  start();
  EXPECT_EQ(entries(package), kept) << "the killed saves' files went, nothing else did";
  EXPECT_TRUE(fs::exists(package / inAssets));
  ASSERT_NE(home(), nullptr);
  // The home screen lists on a thread of its own: the rows come once the listing ends.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home()->projects().empty(); }, 10000)) << "the package still opens";
  ASSERT_EQ(home()->projects().size(), 1u) << "the package still opens";
  EXPECT_EQ(home()->projects()[0].name, "Killed while saving");
}

}  // namespace
}  // namespace vorna::test
