// links: vorna_document
// Cost of the package storage's hot paths: the autosave of a large project (every document
// encoded, flushed and renamed, plus the backup rotation that reads the previous workspace
// document and copies it), its load, and a library listing of 200 packages (each package's
// workspace document read and decoded without its actions, to decide whether it stays and
// to summarise it).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/ProjectStorageManager.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

using bench::ScratchFolder;

// A recorded project: `segments` closed segments of 2 s, each with one raw asset per slot
// and a microphone file, and `actions` live changes spread over the timeline.
WorkspaceAutosaveSnapshot project(int segments, int actions) {
  WorkspaceAutosaveSnapshot s;
  s.metadata.id = Uuid::random();
  s.metadata.createdAt = Date(1767225600);
  s.metadata.updatedAt = Date(1767229200);
  s.metadata.projectName = "Benchmark";
  s.timeline.id = Uuid::random();
  s.timeline.duration = segments * 2.0;
  for (int i = 0; i < segments; ++i) {
    const Uuid id = Uuid::random();
    const std::string prefix = "Assets/" + id.toString().substr(0, 8);
    s.timeline.segments.push_back({id, std::nullopt, i * 2.0, i * 2.0 + 2, 0});
    s.rawAssets.push_back({Uuid::random(), SourceID::source1, id, SourceKind::displayCapture,
                           prefix + "-source1-displayCapture.mov", Date(1767225600), 2.0, 0.5625});
    s.rawAssets.push_back({Uuid::random(), SourceID::source2, id, SourceKind::cameraCapture,
                           prefix + "-source2-cameraCapture.mov", Date(1767225600), 2.0, 16.0 / 9});
    s.audioAssets.push_back({Uuid::random(), id, "mic", "Microphone",
                             "Assets/audio-" + id.toString().substr(0, 8) + ".m4a", Date(1767225600), 2.0});
  }
  const double spacing = s.timeline.duration / actions;
  for (int i = 0; i < actions; ++i) {
    const SourceID source = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
    TimelineActionType type = i % 3 == 0   ? TimelineActionType::zoom(source, ZoomLevel::oneFifty)
                              : i % 3 == 1 ? TimelineActionType::visibility(source, i % 4 == 1)
                                           : TimelineActionType::layout(CompositionState::defaultState());
    s.timeline.actions.push_back({Uuid::random(), i * spacing, type});
  }
  s.recovery = {s.metadata.id, "Benchmark", s.metadata.updatedAt, s.timeline.duration, RecordingState::recording, true};
  return s;
}

void BM_SaveLargeProject(benchmark::State& state) {
  const ScratchFolder scratch;
  ProjectStorageManager storage(scratch.path() / "Large.vorna", std::make_shared<PosixFileSystem>());
  const auto snapshot = project(500, 10'000);
  storage.save(snapshot);  // later saves rotate the backup, as autosaves do
  for (auto _ : state) storage.save(snapshot);
}
BENCHMARK(BM_SaveLargeProject)->Unit(benchmark::kMillisecond);

void BM_LoadLargeProject(benchmark::State& state) {
  const ScratchFolder scratch;
  ProjectStorageManager storage(scratch.path() / "Large.vorna", std::make_shared<PosixFileSystem>());
  storage.save(project(500, 10'000));
  for (auto _ : state) benchmark::DoNotOptimize(storage.load());
}
BENCHMARK(BM_LoadLargeProject)->Unit(benchmark::kMillisecond);

// 200 packages of a modest project each (20 segments, 400 actions); all are kept.
void BM_ListLibrary(benchmark::State& state) {
  const ScratchFolder scratch;
  const auto files = std::make_shared<PosixFileSystem>();
  ProjectLibraryStore store(files, scratch.path() / "Vorna");
  store.ensureProjectsDirectory();
  for (int i = 0; i < 200; ++i) {
    auto snapshot = project(20, 400);
    snapshot.metadata.updatedAt = Date(1767225600 + i * 60);
    ProjectStorageManager(store.projectsDirectoryURL() / (snapshot.metadata.id.toString() + ".vorna"), files)
        .save(snapshot);
  }
  for (auto _ : state) {
    const auto summaries = store.listProjects();
    if (summaries.size() != 200) state.SkipWithError("a package went missing");
    benchmark::DoNotOptimize(summaries);
  }
}
BENCHMARK(BM_ListLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
