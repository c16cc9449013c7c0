// vorna-export-bench: renders a whole project package with the real renderer and prints how
// long it took. A benchmark harness for comparing export speed, not a user feature.
//
//   vorna-export-bench PACKAGE_FOLDER --out FILE [--preset socialReady|proQuality|maxQuality]
//
// The request is built as the workspace builds it for a full export: the package is loaded
// through the package storage, asset URLs come from the package, the custom watermark is
// used when its file exists, and a preset given on the command line is committed the way
// an export run commits it (its pixel size, 30 fps). Without --preset the project's own
// export settings are used. The recorded sources are decoded and the microphone audio is
// mixed in, as in the application; an existing FILE is never replaced (the next free name is
// taken and printed).

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/JsonEnum.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "export/ExportFileSourceReaderFactory.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportRequestBuilder.hpp"

namespace {

int usage() {
  std::cerr << "usage: vorna-export-bench PACKAGE_FOLDER --out FILE [--preset socialReady|proQuality|maxQuality]\n";
  return 2;
}

std::optional<vorna::ExportPreset> presetNamed(std::string_view name) {
  for (const auto& c : vorna::EnumTraits<vorna::ExportPreset>::cases)
    if (c.raw == name) return c.value;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  std::optional<std::filesystem::path> package;
  std::optional<std::filesystem::path> out;
  std::optional<vorna::ExportPreset> preset;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--preset" && i + 1 < argc) {
      preset = presetNamed(argv[++i]);
      if (!preset) return usage();
    } else if (!arg.starts_with("--") && !package) {
      package = std::filesystem::path(arg);
    } else {
      return usage();
    }
  }
  if (!package || !out) return usage();

  try {
    const vorna::ProjectStorageManager storage(*package, std::make_shared<vorna::PosixFileSystem>());
    std::optional<vorna::WorkspaceAutosaveSnapshot> snapshot = storage.load();
    if (!snapshot) {
      std::cerr << "No project in " << *package << "\n";
      return 1;
    }
    if (preset)
      snapshot->metadata.exportSettings =
          vorna::committedExportSettings(*preset, snapshot->metadata.exportSettings.lastExportBaseName);
    const vorna::ExportRenderRequest request =
        vorna::makeFullExportRequest(*snapshot, storage.paths(), std::filesystem::absolute(*out));

    const vorna::ExportRenderer renderer(std::make_shared<vorna::ExportFileSourceReaderFactory>());
    std::int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path exported =
        renderer.render(request, [&](std::int64_t done, std::int64_t) { frames = done; }, {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("exported %s\n", exported.c_str());
    std::printf("frames %lld\nwall time %.3f s\nframes per second %.2f\n", static_cast<long long>(frames), seconds,
                seconds > 0 ? frames / seconds : 0.0);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "Export failed: " << error.what() << "\n";
    return 1;
  }
}
