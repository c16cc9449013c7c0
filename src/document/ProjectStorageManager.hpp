#pragma once

// Reads and writes one project package: a folder of JSON documents beside an "Assets" folder
// of recorded media and the custom watermark image.
//
//   project.json           the snapshot's metadata
//   timeline.json          the snapshot's timeline
//   assets.json            the snapshot's raw assets (an array)
//   workspace.json         the whole snapshot (the only home of audio assets and workspace state)
//   workspace.backup.json  the last readable workspace.json found at the start of a save
//   recovery.json          the snapshot's recovery record
//   Assets/                recorder output and microphone files "audio-<name>.m4a"
//   Assets/Watermarks/     at most one "custom-watermark-<UUID>.<ext>"
//
// Every operation is synchronous and does its file access through the given `FileSystem` on
// the calling thread (a save encodes a long timeline's actions on a few threads of its own and
// joins them before it writes). Saves run on one thread at a time, which need not be the main
// thread (a workspace writes its autosaves on a thread of its own); the other operations run
// on the main thread, and may run while a save is under way on another: they share nothing
// with a save but the file system. The owner does not delete the package or rename the
// project while a save of it is under way. The manager holds its package location
// and file system and caches no document for reading. It keeps the texts of its last save,
// with their memory, for the next one: writing megabytes into fresh memory costs more than
// encoding them, and the workspace.json it wrote last is then known by its bytes, so that the
// next save's backup check need not decode its own output again. Failures are the file
// system's `std::system_error`s and the JSON layer's `json::DecodingError` /
// `json::EncodingError`, passed on unchanged.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/Date.hpp"
#include "document/FileSystem.hpp"
#include "document/PackageSnapshotLoading.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/SourceID.hpp"
#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// Where a new recording's file goes.
struct RecordingFileLocation {
  std::filesystem::path url;  // absolute location of the file
  std::string relativePath;   // "Assets/<file name>", what the asset records

  friend bool operator==(const RecordingFileLocation&, const RecordingFileLocation&) = default;
};
using AudioRecordingLocation = RecordingFileLocation;

// The asset records of the project as the caller holds them: every file they name is media of
// an earlier take, which a new recording never removes.
struct ProjectAssetRecords {
  const std::vector<RawRecordingAsset>& rawAssets;
  const std::vector<AudioRecordingAsset>& audioAssets;
};

class ProjectStorageManager {
 public:
  // Touches nothing on disk.
  ProjectStorageManager(std::filesystem::path packageURL, std::shared_ptr<FileSystem> fileManager);

  const std::filesystem::path& packageURL() const { return paths_.packageURL; }
  const ProjectPackagePaths& paths() const { return paths_; }
  const std::shared_ptr<FileSystem>& fileManager() const { return fileManager_; }

  // Writes the package in this order, each document atomically: creates the package folder
  // (with its parents), rotates the backup (never fails), then project.json, timeline.json,
  // assets.json, workspace.json and recovery.json, each encoded just before it is written.
  // The first failure is thrown at once: documents written before it hold the new content,
  // the rest their old content. The "Assets" folders are not created.
  void save(const WorkspaceAutosaveSnapshot& snapshot);

  // Reads the package with fallbacks and never writes (see `loadPackageSnapshot`):
  // 1. a readable workspace.json, exactly as stored;
  // 2. otherwise a readable backup;
  // 3. otherwise, when project.json and timeline.json both exist: a snapshot rebuilt from the
  //    separate documents (their decoding failures are thrown; assets.json and recovery.json
  //    have defaults; microphone files are found by their names);
  // 4. otherwise the failure of a workspace document that is there but does not read;
  // 5. otherwise none, which is no error.
  // A snapshot from a fallback is marked as needing recovery, and keeps the workspace's
  // switches that the damaged workspace documents still hold (see WorkspaceSwitchSalvage.hpp).
  std::optional<WorkspaceAutosaveSnapshot> load() const;
  // The same, with where the snapshot came from and why workspace.json was passed over.
  std::optional<PackageSnapshot> loadPackage() const;

  // Whether recorded media may be in the package (see `packageHoldsRecordedMedia`): such a
  // package is never deleted for want of content.
  bool holdsRecordedMedia() const;

  // Loads; when there is a snapshot, sets both names and both `updatedAt`s (metadata and
  // recovery record) and saves it. A snapshot from a fallback is saved in that form.
  void updateProjectName(const std::string& name, Date updatedAt);

  // Removes the package folder with everything in it; a missing folder is no error.
  void deletePackage();

  // Creates "Assets" and frees the location of the microphone file of a segment:
  // "audio-" + the first 8 characters of the segment's upper-case UUID (or "unsegmented") +
  // ".m4a". A file already there is deleted now, unless one of `assets` names it: then
  // nothing is deleted and `EarlierTakeFileError` is thrown. The recorder creates the new file.
  RecordingFileLocation audioRecordingURL(std::optional<Uuid> segmentID, const ProjectAssetRecords& assets);
  // The same for the video file of a slot's take (see `rawRecordingFileName`).
  RecordingFileLocation rawRecordingURL(std::optional<Uuid> segmentID, SourceID slot, SourceKind kind,
                                        const ProjectAssetRecords& assets);

  // Copies the image at `source` into "Assets/Watermarks" as
  // "custom-watermark-<new UUID>.<source extension, lower-cased, or png>" and returns
  // "Assets/Watermarks/<that name>". The copy is made first, and only then every other entry
  // of the folder is deleted (deletion failures ignored), so a failed import leaves the
  // current image in place. The source is left where it is.
  std::string importCustomWatermark(const std::filesystem::path& source);

  // Deletes every entry of "Assets/Watermarks" (hidden ones too, ignoring deletion
  // failures); a failure to list it is thrown, a missing folder is no error.
  void removeCustomWatermarks();

 private:
  // Save step 2: copies a readable workspace.json over the backup (the text this manager
  // wrote last counts as readable without being decoded again). Swallows every failure; an
  // unreadable workspace.json leaves the backup untouched.
  void rotateWorkspaceBackup();
  RecordingFileLocation freeRecordingLocation(const std::string& fileName, const ProjectAssetRecords& assets);
  void write(const std::filesystem::path& target, const std::string& contents);

  // The texts a save writes, kept with their capacity for the next save.
  struct SaveBuffers {
    std::string metadata;
    std::string timeline;
    std::string rawAssets;
    std::string workspace;       // what workspace.json was last written with (see below)
    std::string spareWorkspace;  // the workspace.json read for the backup, then the new text
    std::string workspaceShell;
    std::string recovery;
    std::vector<std::string> actionRanges;  // one per extra thread that writes actions
  };

  std::shared_ptr<FileSystem> fileManager_;
  ProjectPackagePaths paths_;
  SaveBuffers buffers_;
  // Whether `buffers_.workspace` is the text this manager wrote last to workspace.json, that
  // write having succeeded; false before the first save and while a write is under way.
  bool workspaceTextWritten_ = false;
};

}  // namespace vorna
