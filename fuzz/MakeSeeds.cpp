// Writes the fuzzers' seeds: real packages, saved by the package storage from the snapshots
// the storage tests use and from one that holds every kind of timeline element, each as its
// separate documents (one folder per document fuzzer) and as a whole package text (see
// PackageText.hpp), also in the forms the storage's fallbacks read: without workspace.json,
// and with a damaged workspace.json beside its backup.
//
//   fuzz_make_seeds <output folder>   ->  <output>/{project,timeline,assets,workspace,recovery,package}/

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PackageFixtures.hpp"
#include "PackageText.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorna;

Uuid id(const char* text) { return *Uuid::parse(text); }

// A recording that was cut off, with every kind of timeline element.
WorkspaceAutosaveSnapshot fullSnapshot() {
  WorkspaceAutosaveSnapshot s = test::recordedSnapshot("Every element", Date(1767225661));
  TimelineProject& t = s.timeline;
  const Uuid first = t.segments.front().id;
  const Uuid open = id("22222222-2222-4222-8222-222222222222");
  t.duration = 20;
  t.segments.push_back({open, std::nullopt, 12.5, std::nullopt, 0});
  t.segments.push_back({id("33333333-3333-4333-8333-333333333333"), first, 3, 5, 3});
  CompositionState layout = CompositionState::defaultState();
  layout.popup = PopupState{};
  layout.isInverted = true;
  t.actions = {
      {id("A0000000-0000-4000-8000-000000000001"), 0, TimelineActionType::layout(layout)},
      {id("A0000000-0000-4000-8000-000000000002"), 1.25,
       TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneSeventyFive)},
      {id("A0000000-0000-4000-8000-000000000003"), 1.25,
       TimelineActionType::framing(SourceID::source1, {SourceFitMode::fit, SourceAnchor::rightCenter, {0.5, 0}})},
      {id("A0000000-0000-4000-8000-000000000004"), 0.5, TimelineActionType::popup(std::nullopt)},
      {id("A0000000-0000-4000-8000-000000000005"), 3, TimelineActionType::popup(PopupState{})},
      {id("A0000000-0000-4000-8000-000000000006"), 4, TimelineActionType::visibility(SourceID::source1, false)},
  };
  t.highlights = {{id("B0000000-0000-4000-8000-000000000001"), 2.5}};
  t.segmentGroups = {{id("C0000000-0000-4000-8000-000000000001"), {first, open}}};
  t.audioVolumeBlocks = {{id("D0000000-0000-4000-8000-000000000001"), open, 13, 15.5, 250}};
  ShapeClip rect;
  rect.id = id("E0000000-0000-4000-8000-000000000001");
  rect.geometry = ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4});
  rect.startTime = 1;
  rect.endTime = 2;
  ShapeClip arrow;
  arrow.id = id("E0000000-0000-4000-8000-000000000002");
  arrow.kind = ShapeKind::arrow;
  arrow.color = ShapeColor::red;
  arrow.geometry = ShapeGeometry::arrow({0.1, 0.9}, {0.8, 0.2});
  arrow.startTime = 5;
  arrow.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  arrow.creationOrder = 1;
  t.shapeClips = {rect, arrow};
  s.recordingState = RecordingState::recording;
  s.selectedActionID = t.actions.back().id;
  s.rawAssets.push_back({id("F0000000-0000-4000-8000-000000000001"), SourceID::source2, open, SourceKind::cameraCapture,
                         "Assets/22222222-source2-cameraCapture.mov", Date(1767225661), std::nullopt, std::nullopt});
  s.recovery.needsRecovery = true;
  s.recovery.lastKnownRecordingState = RecordingState::recording;
  return s;
}

std::string readFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The package's documents by name, and an empty file for each raw asset.
std::map<std::string, std::string> savedPackage(const WorkspaceAutosaveSnapshot& snapshot, const fs::path& scratch) {
  const fs::path folder = scratch / "package.vorna";
  fs::remove_all(folder);
  ProjectStorageManager storage(folder, std::make_shared<PosixFileSystem>());
  storage.save(snapshot);
  storage.save(snapshot);  // the second save also writes the backup
  std::map<std::string, std::string> entries;
  for (const std::string_view name : fuzz::kPackageDocuments)
    if (fs::exists(folder / name)) entries[std::string(name)] = readFile(folder / name);
  for (const RawRecordingAsset& asset : snapshot.rawAssets) entries[asset.relativePath] = "";
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path scratch = fs::temp_directory_path() / "vorna-fuzz-seeds";
  const std::vector<std::pair<std::string, WorkspaceAutosaveSnapshot>> snapshots = {
      {"recorded", test::recordedSnapshot("Recorded", Date(1767225661))},
      {"empty-recovering", test::emptySnapshot("Empty", Date(1767225661), true)},
      {"full", fullSnapshot()},
  };
  for (const auto& [name, snapshot] : snapshots) {
    std::map<std::string, std::string> entries = savedPackage(snapshot, scratch);
    writeFile(out / "project" / (name + ".json"), entries.at("project.json"));
    writeFile(out / "timeline" / (name + ".json"), entries.at("timeline.json"));
    writeFile(out / "assets" / (name + ".json"), entries.at("assets.json"));
    writeFile(out / "workspace" / (name + ".json"), entries.at("workspace.json"));
    writeFile(out / "recovery" / (name + ".json"), entries.at("recovery.json"));
    writeFile(out / "package" / (name + ".txt"), fuzz::packageText(entries));

    std::map<std::string, std::string> separate = entries;
    separate.erase("workspace.json");
    separate.erase("workspace.backup.json");
    writeFile(out / "package" / (name + "-separate-documents.txt"), fuzz::packageText(separate));

    std::map<std::string, std::string> damaged = entries;
    damaged["workspace.json"] = damaged["workspace.json"].substr(0, damaged["workspace.json"].size() / 2);
    writeFile(out / "package" / (name + "-damaged-workspace.txt"), fuzz::packageText(damaged));
  }
  fs::remove_all(scratch);
  return 0;
}
