#include "document/ProjectStorageManager.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "document/AssetFileReferences.hpp"
#include "document/AtomicFileWrite.hpp"
#include "document/EarlierTakeFileError.hpp"
#include "document/PackageDocumentTexts.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordedMediaFiles.hpp"
#include "document/RecordingFileNames.hpp"
#include "document/WorkspaceSwitchSalvage.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWatermarksFolder = "Assets/Watermarks/";

std::string lowercasedAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Threads besides the calling one that write a long timeline's actions during a save: up to
// three, where the machine has the cores.
std::size_t actionWriterThreads() {
  return std::min<std::size_t>(3, std::max(1u, std::thread::hardware_concurrency()) - 1);
}

}  // namespace

ProjectStorageManager::ProjectStorageManager(fs::path packageURL, std::shared_ptr<FileSystem> fileManager)
    : fileManager_(std::move(fileManager)), paths_(std::move(packageURL)) {}

void ProjectStorageManager::write(const fs::path& target, const std::string& contents) {
  writeFileAtomically(*fileManager_, target, contents);
}

void ProjectStorageManager::save(const WorkspaceAutosaveSnapshot& snapshot) {
  SaveBuffers& b = buffers_;
  // The timeline's text, by far the longest, is written on threads of its own while the folder
  // is made, the backup rotated and project.json written; a failure to encode it is thrown at
  // its turn, as if it had been encoded there. Every path out of here joins the writer first.
  if (b.actionRanges.empty()) b.actionRanges.resize(actionWriterThreads());
  std::exception_ptr timelineFailure;
  const auto writeTimeline = [&snapshot, &b, &timelineFailure] {
    try {
      writeTimelineDocumentText(snapshot.timeline, b.timeline, b.actionRanges);
    } catch (...) {
      timelineFailure = std::current_exception();
    }
  };
  std::jthread timelineWriter;
  try {
    timelineWriter = std::jthread(writeTimeline);
  } catch (const std::system_error&) {
    writeTimeline();  // no thread to be had: written here, before the others
  }
  fileManager_->createDirectories(paths_.packageURL);
  rotateWorkspaceBackup();
  json::Json metadata = json::encodeValue(snapshot.metadata);
  json::dump(metadata, b.metadata);
  write(paths_.projectJSON, b.metadata);
  if (timelineWriter.joinable()) timelineWriter.join();
  if (timelineFailure) std::rethrow_exception(timelineFailure);
  write(paths_.timelineJSON, b.timeline);
  json::Json rawAssets = json::encodeValue(snapshot.rawAssets);
  json::dump(rawAssets, b.rawAssets);
  write(paths_.assetsJSON, b.rawAssets);
  writeWorkspaceDocumentText(snapshot, std::move(metadata), b.timeline, std::move(rawAssets), b.spareWorkspace,
                             b.workspaceShell);
  // Unknown while it is written: a failed write may leave either text in place.
  workspaceTextWritten_ = false;
  std::swap(b.workspace, b.spareWorkspace);
  write(paths_.workspaceJSON, b.workspace);
  workspaceTextWritten_ = true;
  json::dump(json::encodeValue(snapshot.recovery), b.recovery);
  write(paths_.recoveryJSON, b.recovery);
}

void ProjectStorageManager::rotateWorkspaceBackup() {
  FileSystem& fileSystem = *fileManager_;
  if (!fileSystem.exists(paths_.workspaceJSON)) return;
  std::string& contents = buffers_.spareWorkspace;
  try {
    fileSystem.readFileInto(paths_.workspaceJSON, contents);
    // What this manager wrote last decoded when it was written; anything else is checked.
    if (!workspaceTextWritten_ || contents != buffers_.workspace)
      (void)json::decodeDocument<WorkspaceAutosaveSnapshot>(contents);
  } catch (const std::system_error&) {
    return;
  } catch (const json::DecodingError&) {
    return;
  }
  try {
    if (fileSystem.exists(paths_.workspaceBackupJSON)) fileSystem.removeItem(paths_.workspaceBackupJSON);
  } catch (const std::system_error&) {
    // The copy below replaces it anyway.
  }
  try {
    // A copy of the bytes just checked, written like every other document.
    write(paths_.workspaceBackupJSON, contents);
  } catch (const std::system_error&) {
    // The backup is a convenience; the save itself goes on.
  }
}

std::optional<WorkspaceAutosaveSnapshot> ProjectStorageManager::load() const {
  auto loaded = loadPackage();
  if (!loaded) return std::nullopt;
  return std::move(loaded->snapshot);
}

std::optional<PackageSnapshot> ProjectStorageManager::loadPackage() const {
  const FileSystem& fileSystem = *fileManager_;
  // What the workspace documents that do not decode still hold of the switches, in the order
  // they were read: workspace.json, then its backup.
  std::vector<WorkspaceSwitches> salvaged;
  std::optional<PackageSnapshot> loaded =
      loadPackageSnapshot(fileSystem, paths_, [&fileSystem, &salvaged](const fs::path& path) {
        const std::string text = fileSystem.readFile(path);
        try {
          return json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
        } catch (const json::DecodingError&) {
          salvaged.push_back(salvageWorkspaceSwitches(text));
          throw;
        }
      });
  // A fallback keeps the switches the newer, damaged documents hold over the older backup's
  // and over the defaults of a rebuild.
  if (loaded && loaded->source != PackageSnapshotSource::workspace) applySalvagedSwitches(loaded->snapshot, salvaged);
  return loaded;
}

bool ProjectStorageManager::holdsRecordedMedia() const { return packageHoldsRecordedMedia(*fileManager_, paths_); }

void ProjectStorageManager::updateProjectName(const std::string& name, Date updatedAt) {
  auto snapshot = load();
  if (!snapshot) return;
  snapshot->metadata.projectName = name;
  snapshot->recovery.projectName = name;
  snapshot->metadata.updatedAt = updatedAt;
  snapshot->recovery.updatedAt = updatedAt;
  save(*snapshot);
}

void ProjectStorageManager::deletePackage() {
  if (fileManager_->exists(paths_.packageURL)) fileManager_->removeAll(paths_.packageURL);
}

RecordingFileLocation ProjectStorageManager::audioRecordingURL(std::optional<Uuid> segmentID,
                                                               const ProjectAssetRecords& assets) {
  return freeRecordingLocation(audioRecordingFileName(segmentID), assets);
}

RecordingFileLocation ProjectStorageManager::rawRecordingURL(std::optional<Uuid> segmentID, SourceID slot,
                                                             SourceKind kind, const ProjectAssetRecords& assets) {
  return freeRecordingLocation(rawRecordingFileName(segmentID, slot, kind), assets);
}

RecordingFileLocation ProjectStorageManager::freeRecordingLocation(const std::string& fileName,
                                                                   const ProjectAssetRecords& assets) {
  fileManager_->createDirectories(paths_.assetsDirectory);
  const fs::path url = paths_.assetsDirectory / fileName;
  if (fileManager_->exists(url)) {
    if (isReferencedByAssets(url, paths_, assets.rawAssets, assets.audioAssets)) throw EarlierTakeFileError(url);
    fileManager_->removeItem(url);
  }
  return {url, kAssetsRelativePrefix + fileName};
}

std::string ProjectStorageManager::importCustomWatermark(const fs::path& source) {
  FileSystem& fileSystem = *fileManager_;
  fileSystem.createDirectories(paths_.watermarkAssetsDirectory);
  std::string extension = lowercasedAscii(source.extension().string());
  if (extension.size() <= 1) extension = ".png";  // no extension, or a name ending in "."
  const std::string fileName = "custom-watermark-" + Uuid::random().toString() + extension;
  const fs::path copy = paths_.watermarkAssetsDirectory / fileName;
  write(copy, fileSystem.readPickedFile(source));

  std::vector<DirectoryEntry> entries;
  try {
    entries = fileSystem.listDirectory(paths_.watermarkAssetsDirectory);
  } catch (const std::system_error&) {
    // Undo the copy so that the package is left as it was.
    try {
      fileSystem.removeItem(copy);
    } catch (const std::system_error&) {
    }
    throw;
  }
  for (const auto& entry : entries) {
    if (entry.path.filename() == fileName) continue;
    try {
      fileSystem.removeAll(entry.path);
    } catch (const std::system_error&) {
    }
  }
  return std::string(kWatermarksFolder) + fileName;
}

void ProjectStorageManager::removeCustomWatermarks() {
  FileSystem& fileSystem = *fileManager_;
  if (!fileSystem.exists(paths_.watermarkAssetsDirectory)) return;
  for (const auto& entry : fileSystem.listDirectory(paths_.watermarkAssetsDirectory)) {
    try {
      fileSystem.removeAll(entry.path);
    } catch (const std::system_error&) {
    }
  }
}

}  // namespace vorna
