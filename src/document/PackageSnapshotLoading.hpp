#pragma once

// The order in which a package's documents are tried when it is opened, shared by opening
// (`ProjectStorageManager::load`) and the project list, so that the list shows exactly the
// packages that open, each as it opens.

#include <filesystem>
#include <functional>
#include <optional>

#include "document/FileSystem.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// Reads and decodes workspace.json or its backup; throws the file system's or the JSON
// layer's errors.
using WorkspaceDocumentReader = std::function<WorkspaceAutosaveSnapshot(const std::filesystem::path&)>;

// Reads with fallbacks and never writes:
// 1. a readable workspace.json, exactly as stored;
// 2. when workspace.json exists but fails: a readable backup, marked as needing recovery
//    with `lastKnownRecordingState` = its own `recordingState`;
// 3. when project.json and timeline.json both exist: a snapshot rebuilt from the separate
//    documents (their failures are thrown; a missing or damaged assets.json reads as no
//    assets, a missing or damaged recovery.json as a record that needs recovery);
// 4. otherwise none, which is no error.
// A document that cannot be read for any reason of the file system (not there, not a regular
// file, too large) counts as unreadable.
std::optional<WorkspaceAutosaveSnapshot> loadPackageSnapshot(const FileSystem& fileSystem,
                                                             const ProjectPackagePaths& paths,
                                                             const WorkspaceDocumentReader& readWorkspace);

}  // namespace vorna
