// vorna-export-bench: renders a whole project package with the real renderer and prints how
// long it took. A benchmark harness for comparing export speed, not a user feature.
//
//   vorna-export-bench PACKAGE_FOLDER --out FILE [--preset socialReady|proQuality|maxQuality]
//                      [--mode full|chunks]
//
// The request is built as the workspace builds it for a full export: the package is loaded
// through the package storage, asset URLs come from the package, the custom watermark is
// used when its file exists, and a preset given on the command line is committed the way
// an export run commits it (its pixel size, 30 fps). Without --preset the project's own
// export settings are used. The recorded sources are decoded and the microphone audio is
// mixed in, as in the application; an existing FILE is never replaced (the next free name is
// taken and printed).
//
// --mode chunks renders one file per chunk, as the workspace's chunk export does: the chunk
// timelines and headers come from one ExportChunkPlanner, and the files are named after FILE
// ("out.mp4" gives out_chunk01.mp4, out_chunk02.mp4, ... beside it). The figures printed are
// the totals over all chunks.

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ThreadCpuSampler.hpp"
#include "document/Date.hpp"
#include "document/JsonEnum.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "export/ExportChunkPlanner.hpp"
#include "export/ExportFileNaming.hpp"
#include "export/ExportFileSourceReaderFactory.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportRequestBuilder.hpp"
#include "export/ExportVideoSettings.hpp"
#include "timeline/SegmentExportUnits.hpp"

namespace {

int usage() {
  std::cerr << "usage: vorna-export-bench PACKAGE_FOLDER --out FILE [--preset socialReady|proQuality|maxQuality] "
               "[--mode full|chunks]\n";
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
  bool chunks = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--preset" && i + 1 < argc) {
      preset = presetNamed(argv[++i]);
      if (!preset) return usage();
    } else if (arg == "--mode" && i + 1 < argc) {
      const std::string_view mode = argv[++i];
      if (mode != "full" && mode != "chunks") return usage();
      chunks = mode == "chunks";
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
    const std::filesystem::path output = std::filesystem::absolute(*out);
    std::vector<vorna::ExportRenderRequest> requests;
    if (!chunks) {
      requests.push_back(vorna::makeFullExportRequest(*snapshot, storage.paths(), output));
    } else {
      // Each chunk's output holds its stem until its turn comes; it is then named as the run
      // names it, after the files of the earlier chunks exist.
      const vorna::ExportChunkPlanner planner(snapshot->timeline);
      const auto units = vorna::segmentExportUnits(snapshot->timeline);
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].segments.empty()) continue;
        vorna::ExportChunk chunk = planner.chunk(units[i], snapshot->metadata, vorna::Date::now());
        vorna::WorkspaceAutosaveSnapshot source = *snapshot;
        source.timeline = std::move(chunk.timeline);
        source.metadata = std::move(chunk.metadata);
        requests.push_back(vorna::makeFullExportRequest(
            source, storage.paths(),
            output.parent_path() / vorna::exportChunkStem(output.stem().string(), static_cast<int>(i + 1))));
      }
    }

    const vorna::ExportRenderer renderer(std::make_shared<vorna::ExportFileSourceReaderFactory>());
    std::int64_t frames = 0;
    vorna::bench::ThreadCpuSampler cpu;
    const auto start = std::chrono::steady_clock::now();
    // When the last picture of the last request was handed to the encoder: what follows is
    // the encoder's flush, the sound and the muxing.
    std::chrono::steady_clock::time_point picturesDone = start;
    for (vorna::ExportRenderRequest& request : requests) {
      if (chunks)
        request.outputURL =
            vorna::uniqueExportURL(request.outputURL.parent_path(), request.outputURL.filename().string());
      std::int64_t rendered = 0;
      const std::filesystem::path exported = renderer.render(request,
                                                             [&](std::int64_t done, std::int64_t total) {
                                                               rendered = done;
                                                               if (done == total)
                                                                 picturesDone = std::chrono::steady_clock::now();
                                                             },
                                                             {});
      frames += rendered;
      std::printf("exported %s\n", exported.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu.stop();
    if (chunks) std::printf("chunks %zu\n", requests.size());
    const auto end = std::chrono::steady_clock::now();
    std::printf("frames %lld\nwall time %.3f s\nframes per second %.2f\n", static_cast<long long>(frames), seconds,
                seconds > 0 ? frames / seconds : 0.0);
    std::printf("after the last picture %.3f s\n", std::chrono::duration<double>(end - picturesDone).count());
    std::printf("x264 preset %s\n",
                vorna::exportVideoEncoderSettings(snapshot->metadata.exportSettings).preset.c_str());
    // The export's own stages run on threads named export-* (and Qt's pooled threads help
    // with its image scaling); the calling thread encodes, then mixes and encodes the sound,
    // and x264's workers carry its name.
    const std::string encoderWorkers = [] {
      std::ifstream comm("/proc/self/comm");
      std::string name;
      std::getline(comm, name);
      return name;
    }();
    double stages = 0;
    for (const auto& [name, cpuSeconds] : cpu.secondsByName()) {
      std::printf("cpu %-16s %8.3f s  %6.2f ms per frame\n", name.c_str(), cpuSeconds,
                  frames > 0 ? cpuSeconds * 1000 / frames : 0.0);
      if (name != "main thread" && name != encoderWorkers) stages += cpuSeconds;
    }
    std::printf("cpu outside the encoder %.2f ms per frame\n", frames > 0 ? stages * 1000 / frames : 0.0);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "Export failed: " << error.what() << "\n";
    return 1;
  }
}
