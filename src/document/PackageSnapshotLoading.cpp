#include "document/PackageSnapshotLoading.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "document/RawRecordingAsset.hpp"
#include "document/RecordingFileNames.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

template <class T>
T readDocument(const FileSystem& fileSystem, const fs::path& path) {
  return json::decodeDocument<T>(fileSystem.readFile(path));
}

// What keeps a workspace document from being read, in plain words, to follow "Its workspace
// document": the file system's refusals by the error codes `FileSystem::readFile` gives them,
// any text that does not decode as damage.
std::string unreadDocumentText(const std::system_error& error) {
  const std::error_code code = error.code();
  if (code == std::errc::no_such_file_or_directory) return "is missing";
  if (code == std::errc::invalid_argument) return "is not a regular file";
  if (code == std::errc::is_a_directory) return "is a folder";
  if (code == std::errc::too_many_symbolic_link_levels) return "is a symbolic link, which is not followed";
  if (code == std::errc::file_too_large) return "is larger than any document";
  return "could not be read (" + code.message() + ")";
}

std::string undecodedDocumentText(const json::DecodingError& error) {
  if (std::string_view(error.what()) == json::kOutOfMemoryText) return "could not be read for want of memory";
  return "is damaged";
}

// The failure of a read that failed without failing the caller.
struct ReadFailure {
  std::string text;            // what `PackageSnapshot::workspaceProblem` says of it
  std::exception_ptr failure;  // the error, a lack of memory as a decoding error
};

// A read that may fail without failing the caller; `failed` receives the failure.
template <class Read>
auto readIfUsable(Read&& read, ReadFailure* failed = nullptr) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const std::system_error& error) {
    if (failed) *failed = {unreadDocumentText(error), std::current_exception()};
  } catch (const json::DecodingError& error) {
    if (failed) *failed = {undecodedDocumentText(error), std::current_exception()};
  } catch (const std::bad_alloc&) {
    if (failed) {
      try {
        json::throwOutOfMemory();
      } catch (const json::DecodingError& error) {
        *failed = {undecodedDocumentText(error), std::current_exception()};
      }
    }
  }
  return std::nullopt;
}

// The microphone files of the package that the timeline's segments or the raw assets lead to
// by name (see `loadPackageSnapshot`).
std::vector<AudioRecordingAsset> audioAssetsFoundByName(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                                        const WorkspaceAutosaveSnapshot& snapshot) {
  std::vector<std::optional<Uuid>> segments;
  for (const auto& segment : snapshot.timeline.segments) segments.emplace_back(segment.mediaSegmentID());
  for (const auto& asset : snapshot.rawAssets) segments.push_back(asset.segmentID);
  segments.emplace_back(std::nullopt);
  std::vector<AudioRecordingAsset> found;
  std::set<std::string> names;
  for (const auto& segment : segments) {
    const std::string name = audioRecordingFileName(segment);
    if (!names.insert(name).second) continue;
    const std::string relativePath = kAssetsRelativePrefix + name;
    const auto location = paths.resolve(relativePath);
    if (!location || !fileSystem.exists(*location)) continue;
    const auto& input = snapshot.metadata.audioInput;
    found.push_back(AudioRecordingAsset{
        .id = Uuid::random(),
        .segmentID = segment,
        .inputID = input ? input->id : std::string(),
        .inputName = input ? input->displayName : std::string(),
        .relativePath = relativePath,
        .createdAt = snapshot.metadata.updatedAt,
        .duration = std::nullopt,
    });
  }
  return found;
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

// A snapshot of a fallback, with the microphone files its segments lead to that it does not
// name yet (a backup is one save older than the workspace document, which may have named more).
PackageSnapshot fallenBack(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                           WorkspaceAutosaveSnapshot snapshot, PackageSnapshotSource source, std::string problem) {
  for (AudioRecordingAsset& found : audioAssetsFoundByName(fileSystem, paths, snapshot)) {
    const bool named = std::any_of(snapshot.audioAssets.begin(), snapshot.audioAssets.end(),
                                   [&](const AudioRecordingAsset& a) { return a.relativePath == found.relativePath; });
    if (!named) snapshot.audioAssets.push_back(std::move(found));
  }
  snapshot.recovery.needsRecovery = true;
  snapshot.recovery.lastKnownRecordingState = snapshot.recordingState;
  return PackageSnapshot{.snapshot = std::move(snapshot), .source = source, .workspaceProblem = std::move(problem)};
}

}  // namespace

std::optional<PackageSnapshot> loadPackageSnapshot(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                                   const WorkspaceDocumentReader& readWorkspace) {
  ReadFailure workspace{"is missing", nullptr};
  if (fileSystem.exists(paths.workspaceJSON)) {
    if (auto snapshot = readIfUsable([&] { return readWorkspace(paths.workspaceJSON); }, &workspace))
      return PackageSnapshot{
          .snapshot = std::move(*snapshot), .source = PackageSnapshotSource::workspace, .workspaceProblem = {}};
  }
  // The backup is read whenever there is one: a workspace.json that went missing is no less
  // lost than a damaged one.
  ReadFailure backup;
  if (fileSystem.exists(paths.workspaceBackupJSON)) {
    if (auto snapshot = readIfUsable([&] { return readWorkspace(paths.workspaceBackupJSON); }, &backup))
      return fallenBack(fileSystem, paths, std::move(*snapshot), PackageSnapshotSource::backup,
                        std::move(workspace.text));
  }
  if (fileSystem.exists(paths.projectJSON) && fileSystem.exists(paths.timelineJSON)) {
    try {
      return fallenBack(fileSystem, paths, rebuildFromSeparateDocuments(fileSystem, paths),
                        PackageSnapshotSource::separateDocuments, std::move(workspace.text));
    } catch (const std::bad_alloc&) {
      json::throwOutOfMemory();
    }
  }
  // Workspace documents that are there but do not read are no empty package.
  if (workspace.failure) std::rethrow_exception(workspace.failure);
  if (backup.failure) std::rethrow_exception(backup.failure);
  return std::nullopt;
}

std::string packageFallbackText(const PackageSnapshot& loaded) {
  const std::string unread = "Its workspace document " + loaded.workspaceProblem + "; ";
  switch (loaded.source) {
    case PackageSnapshotSource::workspace:
      break;
    case PackageSnapshotSource::backup:
      return unread + "it was opened from its backup.";
    case PackageSnapshotSource::separateDocuments:
      return unread + "it was opened from its project, timeline and asset documents.";
  }
  return {};
}

}  // namespace vorna
