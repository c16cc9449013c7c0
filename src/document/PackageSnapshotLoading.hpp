#pragma once

// The order in which a package's documents are tried when it is opened, shared by opening
// (`ProjectStorageManager::load`) and the project list, so that the list shows exactly the
// packages that open, each as it opens.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "document/FileSystem.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// Reads and decodes workspace.json or its backup; throws the file system's or the JSON
// layer's errors.
using WorkspaceDocumentReader = std::function<WorkspaceAutosaveSnapshot(const std::filesystem::path&)>;

// Which documents a package opened from.
enum class PackageSnapshotSource { workspace, backup, separateDocuments };

struct PackageSnapshot {
  WorkspaceAutosaveSnapshot snapshot;
  PackageSnapshotSource source = PackageSnapshotSource::workspace;
  // Why workspace.json was passed over when the snapshot comes from a fallback, in plain words
  // that follow "Its workspace document" ("is missing", "is damaged", "is not a regular file",
  // "could not be read (Permission denied)"); empty when it was read.
  std::string workspaceProblem;
};

// Reads with fallbacks and never writes:
// 1. a readable workspace.json, exactly as stored;
// 2. otherwise (workspace.json missing or failing): a readable backup;
// 3. otherwise, when project.json and timeline.json both exist: a snapshot rebuilt from the
//    separate documents (their failures are thrown; a missing or damaged assets.json reads as
//    no assets, a missing or damaged recovery.json as a record of a session in playback);
// 4. otherwise, when workspace.json or its backup is there but could not be read, the first
//    one's failure is thrown (such a package is damaged, not empty: opened as nothing, its
//    documents would be written over);
// 5. otherwise none, which is no error.
// A snapshot from a fallback (2 or 3) is marked as needing recovery, with
// `lastKnownRecordingState` = its own `recordingState`, so that opening it says so. Its
// microphone files, which only the workspace documents name, are found again by their names:
// an "Assets/audio-<name part>.m4a" of a segment its timeline or a raw asset names, or of no
// segment, that none of its audio assets names becomes one of that segment (microphone as in
// the metadata, date the metadata's `updatedAt`, length unknown).
// A document that cannot be read for any reason of the file system (not there, not a regular
// file, too large) counts as unreadable; so does one that there is not memory enough to read.
std::optional<PackageSnapshot> loadPackageSnapshot(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                                   const WorkspaceDocumentReader& readWorkspace);

// For the user, the sentence that tells how a package opened from a fallback ("Its workspace
// document is damaged; it was opened from its backup."); empty for one opened from
// workspace.json.
std::string packageFallbackText(const PackageSnapshot& loaded);

}  // namespace vorna
