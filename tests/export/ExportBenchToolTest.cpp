/*
 * Runs the export bench tool as a separate process and judges it by its exit status, its printed
 * text and the video files it leaves. Each test saves a project package into its own temporary
 * folder, passes the quoted path to runTool, then opens the result with the media probes. The tool
 * is built separately, so the runner and the tests are compiled only when
 * VORNA_EXPORT_BENCH_TOOL_BUILT is defined.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/BuildPaths.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

#ifdef VORNA_EXPORT_BENCH_TOOL_BUILT
// Runs the tool with `arguments`; its standard output, and the exit status in `status`.
std::string runTool(const std::string& arguments, int& status) {
  // The arguments reach the shell as they are, so callers put paths in single quotes. Error output
  // is dropped and can't mix with the text the tests match.
  const std::string command = test::exportBenchTool() + " " + arguments + " 2>/dev/null";
  // With pclose as the deleter, the process is still waited for if appending to the output throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  // release() gives up ownership first, so the deleter can't close the stream a second time. The
  // value is a wait status rather than the plain exit code, so callers compare it only with 0.
  status = pclose(pipe.release());
  return output;
}

TEST_F(TempDirTest, BenchToolRendersAPackage) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata.projectName = "Bench";
  snapshot.metadata.exportSettings.resolutionWidth = 108;
  snapshot.metadata.exportSettings.resolutionHeight = 192;
  snapshot.metadata.exportSettings.framesPerSecond = 10;
  // 0.5 s at 10 frames per second gives the 5 frames expected below. The timeline has no segments,
  // so no media files are needed.
  snapshot.timeline.duration = 0.5;
  ProjectStorageManager(dir / "Bench.vorna", std::make_shared<PosixFileSystem>()).save(snapshot);

  int status = -1;
  const std::string output =
      runTool("'" + (dir / "Bench.vorna").string() + "' --out '" + (dir / "out.mp4").string() + "'", status);
  EXPECT_EQ(status, 0);
  // The time and the rate differ from run to run, so only their form is matched; the frame count
  // is exact.
  EXPECT_TRUE(std::regex_search(output, std::regex("frames 5\nwall time [0-9.]+ s\nframes per second [0-9.]+\n")))
      << output;
  const test::MediaInfo info = test::probeMedia(dir / "out.mp4");
  EXPECT_EQ(info.video->width, 108);
  EXPECT_EQ(info.video->frameCount, 5);

  // Without --out, or with an unknown preset, it only prints its usage.
  runTool("'" + (dir / "Bench.vorna").string() + "'", status);
  EXPECT_NE(status, 0);
  runTool("'" + (dir / "Bench.vorna").string() + "' --out x.mp4 --preset fast", status);
  EXPECT_NE(status, 0);
  // A folder without a project fails.
  runTool("'" + (dir / "missing").string() + "' --out '" + (dir / "none.mp4").string() + "'", status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.mp4"));
}

TEST_F(TempDirTest, BenchToolRendersAPackageWithRecordedMediaAndAudio) {
  const auto package = dir / "Recorded.vorna";
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata.projectName = "Recorded";
  snapshot.metadata.exportSettings.resolutionWidth = 108;
  snapshot.metadata.exportSettings.resolutionHeight = 192;
  snapshot.metadata.exportSettings.framesPerSecond = 10;
  snapshot.metadata.compositionState.setPercent(SplitValue::hundred, SourceID::source1);
  snapshot.timeline.duration = 1;
  const Uuid segment = Uuid::random();
  // Both assets below carry this segment's id, which ties the picture and the sound to the span
  // from 0 to 1 s.
  snapshot.timeline.segments = {{segment, std::nullopt, 0, 1, 0}};
  RawRecordingAsset screen;
  screen.segmentID = segment;
  screen.relativePath = "Assets/screen.mp4";
  snapshot.rawAssets = {screen};
  AudioRecordingAsset mic;
  mic.segmentID = segment;
  mic.relativePath = "Assets/mic.m4a";
  snapshot.audioAssets = {mic};
  ProjectStorageManager(package, std::make_shared<PosixFileSystem>()).save(snapshot);
  // The assets' relative paths start at the package folder, so the media files are written there.
  // The call succeeds whether or not saving has already made the folder.
  std::filesystem::create_directories(package / "Assets");
  test::VideoSpec video;
  // 72 x 128 has the same 9:16 shape as the 108 x 192 output, a plain scale of 1.5.
  video.width = 72;
  video.height = 128;
  test::writeTestVideo(package / "Assets/screen.mp4", video);
  test::writeTestTone(package / "Assets/mic.m4a", {.seconds = 1});

  int status = -1;
  const std::string output =
      runTool("'" + package.string() + "' --out '" + (dir / "recorded.mp4").string() + "'", status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("frames 10\n"), std::string::npos) << output;
  const test::MediaInfo info = test::probeMedia(dir / "recorded.mp4");
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->frameCount, 10);
  ASSERT_TRUE(info.audio);
  EXPECT_EQ(info.audio->codec, "aac");
  const auto frames = test::decodeVideoFrames(dir / "recorded.mp4");
  ASSERT_EQ(frames.size(), 10u);
  // Output frame 4 shows 0.4 s, and the fixture video runs at 30 fps, so the source frame there is
  // 0.4 x 30 = 12. A wrong rate conversion or a shifted start would give another index.
  EXPECT_EQ(test::readFrameIndex(frames[4].luma.data(), frames[4].width, frames[4].height, frames[4].width), 12);
}
TEST_F(TempDirTest, BenchToolRendersEachChunkOfAPackage) {
  const auto package = dir / "Chunks.vorna";
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata.projectName = "Chunks";
  snapshot.metadata.exportSettings.resolutionWidth = 108;
  snapshot.metadata.exportSettings.resolutionHeight = 192;
  snapshot.metadata.exportSettings.framesPerSecond = 10;
  snapshot.timeline.duration = 1.5;
  const Uuid first = Uuid::random(), second = Uuid::random();
  // The segments are in no group, so each is a chunk of its own: 1 s gives 10 frames and 0.5 s
  // gives 5, together the 15 that the tool prints.
  snapshot.timeline.segments = {{first, std::nullopt, 0, 1, 0}, {second, std::nullopt, 1, 1.5, 0}};
  ProjectStorageManager(package, std::make_shared<PosixFileSystem>()).save(snapshot);
  // Takes the first chunk's name in advance. That chunk must move on to the suffix _01 and leave
  // this file's text alone, while the second chunk keeps its plain name.
  test::writeFile(dir / "out_chunk01.mp4", "earlier");

  int status = -1;
  const std::string output =
      runTool("'" + package.string() + "' --out '" + (dir / "out.mp4").string() + "' --mode chunks", status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("exported " + (dir / "out_chunk01_01.mp4").string() + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("chunks 2\nframes 15\n"), std::string::npos) << output;
  EXPECT_EQ(test::probeMedia(dir / "out_chunk01_01.mp4").video->frameCount, 10);
  EXPECT_EQ(test::probeMedia(dir / "out_chunk02.mp4").video->frameCount, 5);
  EXPECT_EQ(test::readFile(dir / "out_chunk01.mp4"), "earlier");

  runTool("'" + package.string() + "' --out x.mp4 --mode halves", status);
  EXPECT_NE(status, 0);
}
#endif

}  // namespace
}  // namespace vorna
