// Renders killed with SIGKILL, as a crash or `kill -9` ends them, leave their hidden files in
// the export folder; the next render removes those, and nothing else of the folder. A render
// under way in another process (another Vorna with another library, exporting into the same
// folder) keeps its files through this process's sweeps and renders, and finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/HelperProcess.hpp"
#include "document/Uuid.hpp"
#include "export/ExportClips.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "export/ExportTestSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using test::FixedImageReaderFactory;
using test::HelperProcess;
using test::makeRequest;
using test::solidImage;
using test::TempDirTest;

constexpr const char* kFolderVariable = "VORNA_STALE_EXPORT_FOLDER";
constexpr const char* kHandshakeVariable = "VORNA_OTHER_RENDER_HANDSHAKE";

std::shared_ptr<FixedImageReaderFactory> pictures() {
  return std::make_shared<FixedImageReaderFactory>(
      std::map<SourceID, QImage>{{SourceID::source1, solidImage(90, 160, QColor(30, 160, 90))}});
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ourHiddenFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const std::string& name : entries(folder))
    if (isExportTemporaryName(name) && fs::is_regular_file(fs::symlink_status(folder / name))) names.push_back(name);
  return names;
}

std::string temporaryName(const std::string& stem, const std::string& suffix) {
  return "." + stem + "-" + Uuid::random().toString() + suffix + ".mp4";
}

// Run by the test below in a process of its own: renders a ten-minute export into the folder
// named by the variable, again and again, until it is killed.
TEST(StaleExportFilesHelper, RendersUntilKilled) {
  const char* folder = std::getenv(kFolderVariable);
  if (folder == nullptr) GTEST_SKIP() << "run by StaleExportFiles in a process of its own";
  const ExportRenderer renderer(pictures());
  for (;;) renderer.render(makeRequest(fs::path(folder) / "Killed.mp4", 600, 108, 192, 30), {}, {});
}

// Run by the test below in a process of its own: renders two seconds with the sound of a
// microphone file into the folder, stops after its third frame until told to go on, and
// passes when its export is in place.
TEST(StaleExportFilesHelper, RendersWhenToldToGoOn) {
  const char* folder = std::getenv(kFolderVariable);
  const char* handshake = std::getenv(kHandshakeVariable);
  if (folder == nullptr || handshake == nullptr) GTEST_SKIP() << "run by StaleExportFiles in a process of its own";
  const fs::path waiting = fs::path(handshake) / "waiting";
  const fs::path go = fs::path(handshake) / "go";
  const ProjectPackagePaths package(fs::path(handshake) / "Other.vorna");
  fs::create_directories(package.assetsDirectory);
  test::writeTestTone(package.assetsDirectory / "mic.m4a", {.frequency = 440, .seconds = 2, .amplitude = 0.25});

  ExportRenderRequest request = makeRequest(fs::path(folder) / "Other.mp4", 2.0);
  const Uuid segment = Uuid::random();
  request.timeline.segments = {{segment, std::nullopt, 0, 2, 0}};
  AudioRecordingAsset mic;
  mic.id = Uuid::random();
  mic.segmentID = segment;
  mic.relativePath = "Assets/mic.m4a";
  request.audioAssets = {mic};
  request.audioAssetURLs = exportAssetURLs(package, request.audioAssets);
  request.isAudioMuted = false;

  const ExportRenderer renderer(pictures());
  const auto progress = [&](std::int64_t completed, std::int64_t) {
    if (completed != 3) return;
    test::writeFile(waiting, "rendering");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(go) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  EXPECT_EQ(renderer.render(request, progress, {}), fs::path(folder) / "Other.mp4");
}

TEST(ExportTemporaryName, IsExactlyTheRenderersNaming) {
  const std::string id = Uuid::random().toString();
  const struct {
    std::string name;
    bool ours;
  } cases[] = {
      {".Clip-" + id + "-rendering.mp4", true},
      {".Clip-" + id + "-muxing.mp4", true},
      {".-" + id + "-rendering.mp4", true},  // a name shortened to nothing
      {".My Trip - Day 2-" + id + "-muxing.mp4", true},
      {".Clip-" + id + "-sound.spool", true},
      {".Clip-" + id + "-sound.mp4", false},
      {".Clip-" + id + "-rendering.spool", false},
      {"Clip-" + id + "-rendering.mp4", false},  // not hidden
      {".Clip-" + id + "-rendering.mov", false},
      {".Clip-" + id + "-rendering.mp4.part", false},
      {".Clip-" + id + "-encoding.mp4", false},
      {".Clip-" + id + ".mp4", false},
      {".Clip-rendering.mp4", false},
      {".Clip-" + id.substr(1) + "-rendering.mp4", false},
      {".Clip_" + id + "-rendering.mp4", false},
      {".Clip-" + std::string(36, 'G') + "-rendering.mp4", false},
      {exportTemporaryURL("/videos/Trip.mp4", "-rendering").filename().string(), true},
      {exportTemporaryURL("/videos/Trip.mp4", "-muxing").filename().string(), true},
      {exportTemporaryURL("/videos/Trip.mp4", "-sound", ".spool").filename().string(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isExportTemporaryName(c.name), c.ours) << c.name;
}

class StaleExportFiles : public TempDirTest {};

TEST_F(StaleExportFiles, ARenderRemovesWhatKilledRendersLeftAndNothingElse) {
  const fs::path folder = dir / "Exports";
  fs::create_directories(folder);
  const char* roundsText = std::getenv("VORNA_KILL_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 2;
  std::mt19937 random(std::random_device{}());
  // Each helper's render removes what the one before left (as any render does): each kill is
  // judged by the file its own render made.
  int leftBehind = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<std::string> before = ourHiddenFiles(folder);
    const auto newFile = [&]() -> std::optional<std::string> {
      for (const std::string& name : ourHiddenFiles(folder))
        if (std::find(before.begin(), before.end(), name) == before.end()) return name;
      return std::nullopt;
    };
    HelperProcess helper("StaleExportFilesHelper.RendersUntilKilled",
                         {std::string(kFolderVariable) + "=" + folder.string()});
    ASSERT_TRUE(helper.started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!newFile() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::optional<std::string> rendering = newFile();
    ASSERT_TRUE(rendering.has_value()) << "the helper's render began";
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    helper.kill();
    if (fs::exists(folder / *rendering)) ++leftBehind;
  }
  const std::size_t stale = ourHiddenFiles(folder).size();
  std::cout << "kill -9 during a render: " << leftBehind << " of " << rounds << " left a hidden file; " << stale
            << " in the folder before the next render\n";
  EXPECT_EQ(leftBehind, rounds) << "each killed render leaves its hidden file";

  // What stays: a finished export, and whatever only looks like ours.
  test::VideoSpec video;
  video.seconds = 0.5;
  test::writeTestVideo(folder / "Kept.mp4", video);
  const std::string link = temporaryName("Kept", "-rendering");
  fs::create_symlink(folder / "Kept.mp4", folder / link);
  const std::string subfolder = temporaryName("Folder", "-muxing");
  fs::create_directory(folder / subfolder);
  test::writeFile(folder / subfolder / "inside.mp4", "a file in a folder named like ours");
  const std::vector<std::string> lookAlikes = {".notes-rendering.mp4",
                                               "Visible-" + Uuid::random().toString() + "-rendering.mp4",
                                               temporaryName("Draft", "-rendering") + ".part"};
  for (const std::string& name : lookAlikes) test::writeFile(folder / name, "the user's");
  // One of our naming that this process holds open, as a render under way would.
  const std::string open = temporaryName("Open", "-rendering");
  std::ofstream held(folder / open);
  held << "being written";
  held.flush();

  const ExportRenderer renderer(pictures());
  const fs::path exported = renderer.render(makeRequest(folder / "Next.mp4", 0.5), {}, {});
  held.close();

  std::vector<std::string> expected = {"Kept.mp4", "Next.mp4", link, subfolder, open};
  expected.insert(expected.end(), lookAlikes.begin(), lookAlikes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(exported, folder / "Next.mp4");
  EXPECT_EQ(entries(folder), expected) << "the killed renders' files went, nothing else did";
  EXPECT_EQ(fs::read_symlink(folder / link), folder / "Kept.mp4");
  EXPECT_TRUE(fs::exists(folder / subfolder / "inside.mp4"));
  EXPECT_GT(fs::file_size(folder / "Kept.mp4"), 0u);
}

// A second Vorna (another library, the same Videos folder) sweeps the folder at its start and
// before each of its renders while the first one renders there: the first one's files are
// held, so they stay, and its export finishes with its sound and plays.
TEST_F(StaleExportFiles, ARenderOfAnotherProcessKeepsItsFilesAndFinishes) {
  const fs::path folder = dir / "Videos";
  const fs::path handshake = dir / "handshake";
  fs::create_directories(folder);
  fs::create_directories(handshake);
  HelperProcess other("StaleExportFilesHelper.RendersWhenToldToGoOn",
                      {std::string(kFolderVariable) + "=" + folder.string(),
                       std::string(kHandshakeVariable) + "=" + handshake.string()});
  ASSERT_TRUE(other.started());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(handshake / "waiting") && other.running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(handshake / "waiting")) << "the other render began";
  // Its rendered file and the spool of its sound.
  const std::vector<std::string> held = ourHiddenFiles(folder);
  ASSERT_EQ(held.size(), 2u);

  // This process's start, and a render of its own into the same folder.
  EXPECT_EQ(removeStaleExportTemporaries(folder), 0u);
  const ExportRenderer renderer(pictures());
  EXPECT_EQ(renderer.render(makeRequest(folder / "Mine.mp4", 0.5), {}, {}), folder / "Mine.mp4");
  EXPECT_EQ(ourHiddenFiles(folder), held) << "the other render's file is still there";

  // The other render goes on to its end, its sound added, while this process sweeps on.
  test::writeFile(handshake / "go", "go");
  std::size_t removed = 0;
  while (other.running()) removed += removeStaleExportTemporaries(folder);
  EXPECT_EQ(removed, 0u);
  const std::optional<int> status = other.endWith(0, std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the other render failed";
  const fs::path exported = folder / "Other.mp4";
  const std::vector<test::DecodedFrame> frames =
      fs::exists(exported) ? test::decodeVideoFrames(exported) : std::vector<test::DecodedFrame>{};
  std::cout << "another process's render under this one's sweeps: " << frames.size() << " frames of 20 play\n";
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_GT(test::decodeAudio(exported).rms(0.2, 1.8), 0.1) << "with its sound";
  EXPECT_TRUE(ourHiddenFiles(folder).empty());
}

}  // namespace
}  // namespace vorna
