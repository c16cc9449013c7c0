// A package built from the input (see PackageText.hpp) on the real file system, then opened
// as the workspace opens a project (the storage's load with its fallbacks, the restore's
// rules for a cut-off take, the composition and layout the preview draws first), saved again
// as the first autosave does, and listed as the home screen lists the library.
//
// Findings: any failure other than the file system's and the documents' own errors, a
// snapshot that opens but cannot be saved, or that reads back other than it was saved.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "DocumentFuzzing.hpp"
#include "PackageText.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/SortedTimelineActions.hpp"
#include "workspace/WorkspaceRecovery.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorna;

// A library root of this process's own, on a memory file system where there is one.
const fs::path& libraryRoot() {
  static const fs::path root = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path path = base / ("vorna-package-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(libraryRoot(), ignored);
    });
    return path;
  }();
  return root;
}

void writeEntry(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The restore's pure steps and what the preview then draws at the start, the middle and
// the end of the timeline.
void openLikeTheWorkspace(WorkspaceAutosaveSnapshot snapshot) {
  if (const auto interrupted = interruptedSegmentID(snapshot)) (void)interrupted->toString();
  if (snapshot.recordingState == RecordingState::recording)
    snapshot.timeline = timelineDiscardingSegment(snapshot.timeline, Date(1767225600));
  (void)restoredRecordingState(snapshot.recordingState, snapshot.timeline);
  (void)recoveryDialogMessage(snapshot.recovery, 1);
  const SortedTimelineActions actions(snapshot.timeline.actions);
  const CompositionState& base = snapshot.metadata.compositionState;
  const double end = snapshot.timeline.duration;
  (void)actions.compositionUpTo(end, base);
  const Size canvas{static_cast<double>(snapshot.metadata.exportSettings.resolutionWidth),
                    static_cast<double>(snapshot.metadata.exportSettings.resolutionHeight)};
  for (const double t : {0.0, end / 2, end}) (void)actions.resolvedLayout(t, base, canvas);
}

void saveAndReadBack(const WorkspaceAutosaveSnapshot& snapshot, const std::shared_ptr<FileSystem>& fileSystem) {
  ProjectStorageManager saved(libraryRoot() / "Saved" / "saved.vorna", fileSystem);
  saved.deletePackage();
  try {
    saved.save(snapshot);
  } catch (const json::EncodingError& e) {
    fuzz::fail("a project that opens cannot be saved:", e.what());
  }
  const std::optional<WorkspaceAutosaveSnapshot> back = saved.load();
  if (!back || !(*back == snapshot)) fuzz::fail("a saved project reads back other than it was saved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path projects = libraryRoot() / "Projects";
  const fs::path package = projects / "5A0C0DE5-0000-4000-8000-000000000001.vorna";
  fs::remove_all(projects);
  fs::create_directories(package);
  for (const auto& [name, content] : fuzz::parsePackageText(fuzz::inputText(data, size)))
    writeEntry(package / name, content);

  const auto fileSystem = std::make_shared<PosixFileSystem>();
  std::optional<WorkspaceAutosaveSnapshot> opened;
  try {
    opened = ProjectStorageManager(package, fileSystem).load();
  } catch (const std::system_error&) {
  } catch (const json::DecodingError&) {
  }
  if (opened) {
    openLikeTheWorkspace(*opened);
    saveAndReadBack(*opened, fileSystem);
  }

  try {
    ProjectLibraryStore(fileSystem, libraryRoot()).listProjects();
  } catch (const std::system_error&) {
  } catch (const json::DecodingError&) {
  }
  return 0;
}
