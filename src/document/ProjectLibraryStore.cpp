#include "document/ProjectLibraryStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <system_error>
#include <utility>

#include "document/ExportSettings.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/TimelineProject.hpp"
#include "document/WhitespaceTrimming.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "document/WorkspaceSummaryDocument.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPackageExtension = ".vorna";

bool isPlainComponent(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

template <class T>
T readDocument(const FileSystem& fileSystem, const fs::path& path) {
  return json::decodeDocument<T>(fileSystem.readFile(path));
}

// "workspace.json" when it can be read and decoded, without its timeline's actions (a
// summary shows none of them); any failure just means none.
std::optional<WorkspaceAutosaveSnapshot> readSnapshot(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                                      WorkspaceSummaryReader& reader) {
  try {
    return reader.decodeFile(fileSystem, paths.workspaceJSON);
  } catch (const std::system_error&) {
  } catch (const json::DecodingError&) {
  }
  return std::nullopt;
}

// A package's recovery record: the snapshot's, else "recovery.json" when it exists (its
// failures thrown), else none.
std::optional<ProjectRecoveryMetadata> readRecovery(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                                    const std::optional<WorkspaceAutosaveSnapshot>& snapshot) {
  if (snapshot) return snapshot->recovery;
  if (!fileSystem.exists(paths.recoveryJSON)) return std::nullopt;
  return readDocument<ProjectRecoveryMetadata>(fileSystem, paths.recoveryJSON);
}

SavedProjectSummary summarize(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                              const std::optional<WorkspaceAutosaveSnapshot>& snapshot) {
  const ProjectMetadata metadata =
      snapshot ? snapshot->metadata : readDocument<ProjectMetadata>(fileSystem, paths.projectJSON);
  const double duration =
      snapshot ? snapshot->timeline.duration : readDocument<TimelineProject>(fileSystem, paths.timelineJSON).duration;
  std::vector<RawRecordingAsset> rawAssets;
  if (snapshot)
    rawAssets = snapshot->rawAssets;
  else if (fileSystem.exists(paths.assetsJSON))
    rawAssets = readDocument<std::vector<RawRecordingAsset>>(fileSystem, paths.assetsJSON);
  const auto recovery = readRecovery(fileSystem, paths, snapshot);

  int missing = 0;
  ProjectPackagePathResolver resolver(paths);
  for (const auto& asset : rawAssets) {
    const auto location = resolver.resolve(asset.relativePath);
    if (!location || !fileSystem.exists(*location)) ++missing;
  }
  return SavedProjectSummary{
      .id = paths.packageURL.stem().string(),
      .projectID = metadata.id,
      .name = metadata.projectName,
      .updatedAt = metadata.updatedAt,
      .duration = duration,
      .needsRecovery = recovery && recovery->needsRecovery,
      .missingAssetCount = missing,
  };
}

void appendPadded(std::string& out, int value, int width) {
  char buffer[16];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  for (auto length = static_cast<int>(end - buffer); length < width; ++length) out.push_back('0');
  out.append(buffer, end);
}

}  // namespace

ProjectLibraryStore::ProjectLibraryStore(std::shared_ptr<FileSystem> fileManager, std::optional<fs::path> rootURL,
                                         Clock clock)
    : fileManager_(std::move(fileManager)), clock_(std::move(clock)) {
  if (rootURL) {
    libraryRootURL_ = std::move(*rootURL);
  } else {
    const auto dataDirectory = fileManager_->userDataDirectory();
    if (!dataDirectory) throw ProjectLibraryError(ProjectLibraryError::Code::applicationSupportUnavailable);
    libraryRootURL_ = *dataDirectory / "Vorna";
  }
  projectsDirectoryURL_ = libraryRootURL_ / "Projects";
  legacyAutosavePackageURL_ = libraryRootURL_ / "Autosave" / "Current.vorna";
}

fs::path ProjectLibraryStore::packageURL(std::string_view id) const {
  if (!isPlainComponent(id)) throw ProjectLibraryError(ProjectLibraryError::Code::invalidProjectID);
  return projectsDirectoryURL_ / (std::string(id) + std::string(kPackageExtension));
}

ProjectStorageManager ProjectLibraryStore::storageManager(std::string_view id) const {
  return ProjectStorageManager(packageURL(id), fileManager_);
}

void ProjectLibraryStore::ensureProjectsDirectory() { fileManager_->createDirectories(projectsDirectoryURL_); }

std::vector<SavedProjectSummary> ProjectLibraryStore::listProjects() {
  ensureProjectsDirectory();
  std::vector<SavedProjectSummary> summaries;
  WorkspaceSummaryReader reader;  // one for every package of the pass
  for (const auto& entry : fileManager_->listDirectory(projectsDirectoryURL_)) {
    const std::string name = entry.path.filename().string();
    if (name.empty() || name.front() == '.') continue;
    if (entry.path.extension() != kPackageExtension || entry.isDirectory != true) continue;
    try {
      if (auto found = summary(entry.path, reader)) summaries.push_back(std::move(*found));
    } catch (const std::system_error&) {
      // One broken package never fails the listing; it stays on disk.
    } catch (const json::DecodingError&) {
    }
  }
  std::stable_sort(summaries.begin(), summaries.end(), [](const SavedProjectSummary& a, const SavedProjectSummary& b) {
    return a.updatedAt > b.updatedAt;
  });
  return summaries;
}

std::optional<SavedProjectSummary> ProjectLibraryStore::summary(const fs::path& packageURL) {
  WorkspaceSummaryReader reader;
  return summary(packageURL, reader);
}

std::optional<SavedProjectSummary> ProjectLibraryStore::summary(const fs::path& packageURL,
                                                                WorkspaceSummaryReader& reader) {
  const ProjectPackagePaths paths(packageURL);
  const auto snapshot = readSnapshot(*fileManager_, paths, reader);
  const bool hasContent = snapshot
                              ? snapshot->timeline.hasRecordedContent()
                              : readDocument<TimelineProject>(*fileManager_, paths.timelineJSON).hasRecordedContent();
  const auto recovery = readRecovery(*fileManager_, paths, snapshot);
  if (!hasContent && !(recovery && recovery->needsRecovery)) {
    try {
      fileManager_->removeAll(packageURL);
    } catch (const std::system_error&) {
    }
    return std::nullopt;
  }
  return summarize(*fileManager_, paths, snapshot);
}

SavedProjectSummary ProjectLibraryStore::makeSummary(const fs::path& packageURL) const {
  const ProjectPackagePaths paths(packageURL);
  WorkspaceSummaryReader reader;
  return summarize(*fileManager_, paths, readSnapshot(*fileManager_, paths, reader));
}

ProjectStorageManager ProjectLibraryStore::createProject(const std::string& name) {
  ensureProjectsDirectory();
  const Date now = clock_();

  ProjectMetadata metadata;
  metadata.id = Uuid::random();
  metadata.createdAt = now;
  metadata.updatedAt = now;
  metadata.projectName = name;
  metadata.exportSettings = ExportSettings::defaultState();
  metadata.watermarkSettings = WatermarkSettings{.isVisible = true,
                                                 .placement = WatermarkPlacement::bottomLeft,
                                                 .customImageRelativePath = std::nullopt,
                                                 .sizePercent = 15};
  metadata.source1 = SourceDefinition::placeholder(SourceID::source1);
  metadata.source2 = SourceDefinition::placeholder(SourceID::source2);
  metadata.audioInput = std::nullopt;
  metadata.compositionState = CompositionState::defaultState();

  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata = metadata;
  snapshot.timeline = TimelineProject::empty();
  snapshot.recordingState = RecordingState::idle;
  snapshot.compositionState = metadata.compositionState;
  snapshot.recovery = ProjectRecoveryMetadata{
      .projectID = metadata.id,
      .projectName = name,
      .updatedAt = now,
      .timelineDuration = snapshot.timeline.duration,
      .lastKnownRecordingState = RecordingState::idle,
      .needsRecovery = false,
  };

  ProjectStorageManager manager(packageURL(metadata.id.toString()), fileManager_);
  manager.save(snapshot);
  return manager;
}

void ProjectLibraryStore::renameProject(std::string_view id, std::string_view newName) {
  ProjectStorageManager manager = storageManager(id);
  const Date now = clock_();
  std::string name = trimmingWhitespaceAndNewlines(newName);
  if (name.empty()) name = defaultProjectName(now);
  manager.updateProjectName(name, now);
}

void ProjectLibraryStore::deleteProjects(const std::vector<std::string>& ids) {
  std::vector<fs::path> packages;
  packages.reserve(ids.size());
  for (const auto& id : ids) packages.push_back(packageURL(id));
  for (const auto& package : packages)
    if (fileManager_->exists(package)) fileManager_->removeAll(package);
}

void ProjectLibraryStore::migrateLegacyAutosave() {
  if (!fileManager_->exists(legacyAutosavePackageURL_)) return;
  ensureProjectsDirectory();
  Uuid identifier;
  try {
    identifier = makeSummary(legacyAutosavePackageURL_).projectID;
  } catch (const std::system_error&) {
    identifier = Uuid::random();
  } catch (const json::DecodingError&) {
    identifier = Uuid::random();
  }
  fs::path target = packageURL(identifier.toString());
  if (fileManager_->exists(target)) target = packageURL(Uuid::random().toString());
  fileManager_->moveItem(legacyAutosavePackageURL_, target);
}

std::string ProjectLibraryStore::defaultProjectName(Date date) {
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::string name = "vorna_";
  appendPadded(name, local.tm_year + 1900, 4);
  name.push_back('_');
  appendPadded(name, local.tm_mon + 1, 2);
  name.push_back('_');
  appendPadded(name, local.tm_mday, 2);
  name.push_back('_');
  appendPadded(name, local.tm_hour, 2);
  name.push_back('_');
  appendPadded(name, local.tm_min, 2);
  return name;
}

}  // namespace vorna
