// vorna-bench-package: writes a project package of one recorded segment, made from media
// files given on the command line, for the export benchmarks. A harness, not a user feature.
//
//   vorna-bench-package PACKAGE_FOLDER --screen FILE --camera FILE --mic FILE --seconds N
//
// The project is the two-source layout an export is measured on: the screen in the upper
// slot (fitted over its blurred fill), the camera filling the lower slot, 75 / 25, the
// microphone beneath, socialReady export settings (1080 x 1920, 30 fps). The files are
// copied into the package's "Assets" folder; an existing package folder is refused.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::cerr << "usage: vorna-bench-package PACKAGE_FOLDER --screen FILE --camera FILE --mic FILE --seconds N\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> package;
  std::optional<fs::path> screen;
  std::optional<fs::path> camera;
  std::optional<fs::path> mic;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--screen" && hasValue) {
      screen = argv[++i];
    } else if (arg == "--camera" && hasValue) {
      camera = argv[++i];
    } else if (arg == "--mic" && hasValue) {
      mic = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      seconds = std::atof(argv[++i]);
    } else if (!arg.starts_with("--") && !package) {
      package = fs::path(arg);
    } else {
      return usage();
    }
  }
  if (!package || !screen || !camera || !mic || !(seconds > 0)) return usage();
  if (fs::exists(*package)) {
    std::cerr << *package << " exists already\n";
    return 1;
  }

  try {
    using namespace vorna;
    fs::create_directories(*package / "Assets");
    const auto copied = [&](const fs::path& file, const std::string& name) {
      fs::copy_file(file, *package / "Assets" / name);
      return "Assets/" + name;
    };

    WorkspaceAutosaveSnapshot snapshot;
    snapshot.metadata.id = Uuid::random();
    snapshot.metadata.projectName = "Export benchmark";
    snapshot.metadata.exportSettings = ExportSettings::defaultState();
    snapshot.metadata.compositionState.source1Framing.fitMode = SourceFitMode::fit;
    snapshot.metadata.compositionState.source2Framing.fitMode = SourceFitMode::fill;
    snapshot.compositionState = snapshot.metadata.compositionState;
    snapshot.timeline.id = Uuid::random();
    snapshot.timeline.duration = seconds;
    const Uuid segment = Uuid::random();
    snapshot.timeline.segments = {{segment, std::nullopt, 0, seconds, 0}};
    snapshot.rawAssets = {
        {Uuid::random(), SourceID::source1, segment, SourceKind::displayCapture, copied(*screen, "screen.mp4"),
         Date(1767225600), seconds, 16.0 / 9},
        {Uuid::random(), SourceID::source2, segment, SourceKind::cameraCapture, copied(*camera, "camera.mp4"),
         Date(1767225600), seconds, 16.0 / 9},
    };
    snapshot.audioAssets = {
        {Uuid::random(), segment, "mic", "Microphone", copied(*mic, "mic.m4a"), Date(1767225600), seconds}};
    snapshot.recovery = {snapshot.metadata.id,        "Export benchmark",
                         snapshot.metadata.updatedAt, seconds,
                         RecordingState::playback,    false};
    ProjectStorageManager(*package, std::make_shared<PosixFileSystem>()).save(snapshot);
    std::printf("package %s\n", package->c_str());
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "Could not write the package: " << error.what() << "\n";
    return 1;
  }
}
