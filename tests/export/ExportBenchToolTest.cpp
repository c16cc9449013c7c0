#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

#ifdef VORNA_EXPORT_BENCH_TOOL
// Runs the tool with `arguments`; its standard output, and the exit status in `status`.
std::string runTool(const std::string& arguments, int& status) {
  const std::string command = std::string(VORNA_EXPORT_BENCH_TOOL) + " " + arguments + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  status = pclose(pipe.release());
  return output;
}

TEST_F(TempDirTest, BenchToolRendersAPackage) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata.projectName = "Bench";
  snapshot.metadata.exportSettings.resolutionWidth = 108;
  snapshot.metadata.exportSettings.resolutionHeight = 192;
  snapshot.metadata.exportSettings.framesPerSecond = 10;
  snapshot.timeline.duration = 0.5;
  ProjectStorageManager(dir / "Bench.vorna", std::make_shared<PosixFileSystem>()).save(snapshot);

  int status = -1;
  const std::string output =
      runTool("'" + (dir / "Bench.vorna").string() + "' --out '" + (dir / "out.mp4").string() + "'", status);
  EXPECT_EQ(status, 0);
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
#endif

}  // namespace
}  // namespace vorna
