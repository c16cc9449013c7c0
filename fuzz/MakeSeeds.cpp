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

// A recording that was cut off, with every kind of timeline element.
WorkspaceAutosaveSnapshot fullSnapshot() {
  WorkspaceAutosaveSnapshot s = test::recordedSnapshot("Every element", Date(1767225661));
  s.timeline = test::fullTimeline();
  const Uuid open = s.timeline.segments.back().id;
  s.recordingState = RecordingState::recording;
  s.selectedActionID = s.timeline.actions.back().id;
  s.selectedSegmentID = open;
  s.rawAssets.push_back({*Uuid::parse("F0000000-0000-4000-8000-000000000001"), SourceID::source2, open,
                         SourceKind::cameraCapture, "Assets/22222222-source2-cameraCapture.mov", Date(1767225661),
                         std::nullopt, std::nullopt});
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
