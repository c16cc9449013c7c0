#include "document/PackageSnapshotLoading.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "document/RawRecordingAsset.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

template <class T>
T readDocument(const FileSystem& fileSystem, const fs::path& path) {
  return json::decodeDocument<T>(fileSystem.readFile(path));
}

// A read that may fail without failing the caller.
template <class Read>
auto readIfUsable(Read&& read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const std::system_error&) {
  } catch (const json::DecodingError&) {
  }
  return std::nullopt;
}

WorkspaceAutosaveSnapshot rebuildFromSeparateDocuments(const FileSystem& fileSystem, const ProjectPackagePaths& paths) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata = readDocument<ProjectMetadata>(fileSystem, paths.projectJSON);
  snapshot.timeline = readDocument<TimelineProject>(fileSystem, paths.timelineJSON);
  snapshot.rawAssets = readIfUsable([&] {
                         return readDocument<std::vector<RawRecordingAsset>>(fileSystem, paths.assetsJSON);
                       }).value_or(std::vector<RawRecordingAsset>{});
  auto recovery = readIfUsable([&] { return readDocument<ProjectRecoveryMetadata>(fileSystem, paths.recoveryJSON); });
  if (!recovery) {
    recovery = ProjectRecoveryMetadata{
        .projectID = snapshot.metadata.id,
        .projectName = snapshot.metadata.projectName,
        .updatedAt = snapshot.metadata.updatedAt,
        .timelineDuration = snapshot.timeline.duration,
        .lastKnownRecordingState = RecordingState::playback,
        .needsRecovery = true,
    };
  }
  snapshot.recordingState = recovery->lastKnownRecordingState == RecordingState::recording ? RecordingState::recording
                                                                                           : RecordingState::playback;
  snapshot.elapsedTime = snapshot.timeline.duration;
  snapshot.playbackTime = 0;
  snapshot.isSafeZonesVisible = true;
  snapshot.isTransitionPreviewVisible = true;
  snapshot.isRecordCountdownEnabled = true;
  snapshot.compositionState = snapshot.metadata.compositionState;
  snapshot.isAudioMuted = false;
  snapshot.recovery = std::move(*recovery);
  return snapshot;
}

}  // namespace

std::optional<WorkspaceAutosaveSnapshot> loadPackageSnapshot(const FileSystem& fileSystem,
                                                             const ProjectPackagePaths& paths,
                                                             const WorkspaceDocumentReader& readWorkspace) {
  if (fileSystem.exists(paths.workspaceJSON)) {
    if (auto snapshot = readIfUsable([&] { return readWorkspace(paths.workspaceJSON); })) return snapshot;
    if (fileSystem.exists(paths.workspaceBackupJSON)) {
      if (auto backup = readIfUsable([&] { return readWorkspace(paths.workspaceBackupJSON); })) {
        backup->recovery.needsRecovery = true;
        backup->recovery.lastKnownRecordingState = backup->recordingState;
        return backup;
      }
    }
  }
  if (fileSystem.exists(paths.projectJSON) && fileSystem.exists(paths.timelineJSON))
    return rebuildFromSeparateDocuments(fileSystem, paths);
  return std::nullopt;
}

}  // namespace vorna
