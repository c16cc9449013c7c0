/*
 * Keeps saved projects as package folders and answers questions about them by reading those
 * folders again. Ids become paths through packageURL, which refuses any that is not a plain name.
 * Reading goes from readSnapshot through summarize to the private summary, which returns a row or
 * deletes a package with nothing to keep; listProjects catches its failures and has
 * unreadableSummary make the row. A stop travels in two forms: a file system that ends reading,
 * and a ListingStop that guards deletion and the move of the old autosave. Migration has to run
 * before a listing for the old autosave to appear in it.
 */
#include "document/ProjectLibraryStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "document/DocumentBounds.hpp"
#include "document/ExportSettings.hpp"
#include "document/PackageSnapshotLoading.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordedMediaFiles.hpp"
#include "document/TimelineProject.hpp"
#include "document/WhitespaceTrimming.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "document/WorkspaceSummaryDocument.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// Includes the dot, as path::extension() does, so one constant serves both to build package names
// and to filter the folder.
constexpr std::string_view kPackageExtension = ".vorna";

// The id becomes part of a path: "../x" would give "Projects/../x.vorna", outside the projects
// folder, and a NUL would cut the name short in system calls.
bool isPlainComponent(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

// The snapshot the package opens with (see `loadPackageSnapshot`), workspace documents read
// without their timeline's actions (a summary shows none of them). A package that holds no
// project throws: it is neither listed nor deleted.
WorkspaceAutosaveSnapshot readSnapshot(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                                       WorkspaceSummaryReader& reader) {
  auto snapshot = loadPackageSnapshot(
      fileSystem, paths, [&fileSystem, &reader](const fs::path& path) { return reader.decodeFile(fileSystem, path); });
  // An empty result becomes an exception so that callers have a single failure path; in a listing,
  // unreadableSummary then decides whether the folder deserves a row.
  if (!snapshot)
    throw fs::filesystem_error("The package holds no project", paths.packageURL,
                               std::make_error_code(std::errc::no_such_file_or_directory));
  return std::move(snapshot->snapshot);
}

// What is wrong with the timeline's values, for the project list; empty when they are ones the
// app writes: a duration that is not negative and segments that start at or after 0 and end at
// or after their start. A package whose values are not is damaged rather than empty, and is kept.
std::string valueProblem(const TimelineProject& timeline) {
  // The tests are negated comparisons on purpose: a NaN compares false with everything, so it is
  // reported as a problem too, which `duration < 0` would let through.
  if (!(timeline.duration >= 0)) return "Length is negative.";
  for (const auto& segment : timeline.segments) {
    if (!(segment.startTime >= 0)) return "Segment starts before 00:00.";
    // A segment from 5 to 5 passes, one from 5 to 3 is reported. Only the first problem found is
    // returned.
    if (!(segment.effectiveEnd(timeline.duration) >= segment.startTime)) return "Segment ends before it starts.";
  }
  return {};
}

// Reads the disk only to look for the assets; everything else comes from the snapshot. It changes
// nothing, so callers may use it on packages they must not touch.
SavedProjectSummary summarize(const FileSystem& fileSystem, const ProjectPackagePaths& paths,
                              const WorkspaceAutosaveSnapshot& snapshot) {
  int missing = 0;
  ProjectPackagePathResolver resolver(paths);
  for (const auto& asset : snapshot.rawAssets) {
    const auto location = resolver.resolve(asset.relativePath);
    // A path the resolver refuses counts like an absent file: of "Assets/a.mov" (present),
    // "Assets/b.mov" (deleted) and "../c.mov", two are missing.
    if (!location || !fileSystem.exists(*location)) ++missing;
  }
  // `id` is the folder's name without its extension and is what packageURL takes back; `projectID`
  // comes from the documents. The two can differ, for instance after a migration whose target name
  // was taken, so they must not be swapped.
  return SavedProjectSummary{
      .id = paths.packageURL.stem().string(),
      .projectID = snapshot.metadata.id,
      .name = snapshot.metadata.projectName,
      .updatedAt = snapshot.metadata.updatedAt,
      .duration = snapshot.timeline.duration,
      .needsRecovery = snapshot.recovery.needsRecovery,
      .missingAssetCount = missing,
      .problem = valueProblem(snapshot.timeline),
  };
}

// The row of a package that does not open, or none when it holds neither a document nor a
// recorded file (a folder with nothing to show).
std::optional<SavedProjectSummary> unreadableSummary(const FileSystem& fileSystem, const fs::path& packageURL,
                                                     std::exception_ptr failure) {
  const ProjectPackagePaths paths(packageURL);
  std::string reason;
  try {
    // Rethrown only to sort the failure by type. The handlers go from specific to general:
    // std::system_error derives from std::exception and would never be reached after it.
    std::rethrow_exception(failure);
  } catch (const std::system_error& error) {
    // The code's message alone, since what() of a filesystem_error can also carry the paths
    // involved.
    reason = error.code().message();
  } catch (const std::bad_alloc&) {
    reason = "There is not enough memory to read it.";
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
  }
  // These checks touch the disk again and may fail as well, or be stopped. The package then gets
  // no row, and the failure does not escape into the listing, which calls this from inside a catch
  // block.
  try {
    bool holdsDocument = false;
    for (const fs::path* document : {&paths.workspaceJSON, &paths.workspaceBackupJSON, &paths.projectJSON,
                                     &paths.timelineJSON, &paths.assetsJSON, &paths.recoveryJSON})
      holdsDocument = holdsDocument || fileSystem.exists(*document);
    // Media without any document still earns a row, so recordings whose documents were lost stay
    // visible to the user.
    if (!holdsDocument && !packageHoldsRecordedMedia(fileSystem, paths)) return std::nullopt;
    SavedProjectSummary listed;
    listed.id = packageURL.stem().string();
    // The stored name cannot be read, so the folder's name stands in for it. `updatedAt` keeps its
    // default value.
    listed.name = listed.id;
    listed.problem = "Does not open: " + (reason.empty() ? std::string("unknown error") : reason);
    listed.opens = false;
    return listed;
  } catch (...) {
    return std::nullopt;
  }
}

// Pads with zeros on the left: 7 at width 2 gives "07". A value wider than `width` is written
// whole, never cut. The buffer has room for any 32-bit int with its sign (11 characters), so the
// error result can be ignored.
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
  // A given root wins, and the file system is asked for the user data folder only without one.
  if (rootURL) {
    libraryRootURL_ = std::move(*rootURL);
  } else {
    const auto dataDirectory = fileManager_->userDataDirectory();
    if (!dataDirectory) throw ProjectLibraryError(ProjectLibraryError::Code::applicationSupportUnavailable);
    libraryRootURL_ = *dataDirectory / "Vorna";
  }
  projectsDirectoryURL_ = libraryRootURL_ / "Projects";
  // Lies beside the projects folder, not in it, so no listing sees this package until
  // migrateLegacyAutosave has moved it.
  legacyAutosavePackageURL_ = libraryRootURL_ / "Autosave" / "Current.vorna";
}

// Renaming, deleting, creating and migrating all get their paths here, so the id check cannot be
// bypassed by one of them.
fs::path ProjectLibraryStore::packageURL(std::string_view id) const {
  if (!isPlainComponent(id)) throw ProjectLibraryError(ProjectLibraryError::Code::invalidProjectID);
  return projectsDirectoryURL_ / (std::string(id) + std::string(kPackageExtension));
}

ProjectStorageManager ProjectLibraryStore::storageManager(std::string_view id) const {
  return ProjectStorageManager(packageURL(id), fileManager_);
}

void ProjectLibraryStore::ensureProjectsDirectory() { fileManager_->createDirectories(projectsDirectoryURL_); }

std::vector<SavedProjectSummary> ProjectLibraryStore::listProjects(std::stop_token stop) {
  return listProjects(std::move(stop), nullptr);
}

// The same stop is passed twice: its token ends the reading, the object itself decides whether a
// deletion may still happen.
std::vector<SavedProjectSummary> ProjectLibraryStore::listProjects(ListingStop& stop) {
  return listProjects(stop.token(), &stop);
}

std::vector<SavedProjectSummary> ProjectLibraryStore::listProjects(std::stop_token stop, ListingStop* deletions) {
  // Creates the folder first, so a library that has never been used lists as empty instead of
  // failing on a missing folder.
  ensureProjectsDirectory();
  // Reads stop at the next file operation once a stop is requested.
  const std::shared_ptr<FileSystem> files = stoppingAt(stop, fileManager_);
  std::vector<SavedProjectSummary> summaries;
  WorkspaceSummaryReader reader;  // one for every package of the pass
  reader.stopAt(stop);
  // Runs outside the try block below: a projects folder that cannot be listed fails the whole
  // call, unlike a single bad package.
  for (const auto& entry : fileManager_->listDirectory(projectsDirectoryURL_)) {
    if (stop.stop_requested()) break;
    const std::string name = entry.path.filename().string();
    if (name.empty() || name.front() == '.') continue;
    if (entry.path.extension() != kPackageExtension || entry.isDirectory != true) continue;
    try {
      if (auto found = summary(entry.path, reader, *files, deletions)) summaries.push_back(std::move(*found));
    } catch (const ListingStopped&) {
      // Ends the pass but keeps the rows already gathered. This handler must stay ahead of the
      // catch-all, or a stop would be listed as a damaged package.
      break;
    } catch (...) {
      // One broken package never fails the listing, whatever broke it (a file system error,
      // a damaged document, memory): it stays on disk, listed with what is wrong unless there
      // is nothing in it at all, and the others are listed.
      if (auto unreadable = unreadableSummary(*files, entry.path, std::current_exception()))
        summaries.push_back(std::move(*unreadable));
    }
  }
  // Also reached after a stop, so partial results are ordered too. The comparison must stay
  // strict: with `>=`, equal dates would break the ordering std::stable_sort requires.
  std::stable_sort(summaries.begin(), summaries.end(), [](const SavedProjectSummary& a, const SavedProjectSummary& b) {
    return a.updatedAt > b.updatedAt;
  });
  return summaries;
}

// May delete the package, as a listing does, and no stop can prevent it; makeSummary is the call
// that only reads.
std::optional<SavedProjectSummary> ProjectLibraryStore::summary(const fs::path& packageURL) {
  WorkspaceSummaryReader reader;
  return summary(packageURL, reader, *fileManager_, nullptr);
}

std::optional<SavedProjectSummary> ProjectLibraryStore::summary(const fs::path& packageURL,
                                                                WorkspaceSummaryReader& reader, const FileSystem& files,
                                                                ListingStop* deletions) {
  const ProjectPackagePaths paths(packageURL);
  // Throws before any decision about deletion, so a package that cannot be read is never removed
  // here.
  const WorkspaceAutosaveSnapshot snapshot = readSnapshot(files, paths, reader);
  SavedProjectSummary listed = summarize(files, paths, snapshot);
  // All four conditions must hold. A timeline without content but with a duration of -1 has a
  // problem text and is kept, and so is one whose only trace is a recorded file. The folder scan
  // comes last and is skipped once an earlier condition fails.
  const bool nothingToKeep = !snapshot.timeline.hasRecordedContent() && !snapshot.recovery.needsRecovery &&
                             listed.problem.empty() && !packageHoldsRecordedMedia(files, paths);
  if (nothingToKeep) {
    // A failed removal is swallowed and the package still gets no row; it stays on disk and the
    // next listing judges it again.
    const auto remove = [&] {
      try {
        fileManager_->removeAll(packageURL);
      } catch (const std::system_error&) {
      }
    };
    if (!deletions) {
      remove();
    } else if (!deletions->unlessStopped(remove)) {
      // A stopped listing leaves the package to whoever stopped it (it may be opening it).
      throw ListingStopped();
    }
    return std::nullopt;
  }
  return listed;
}

// Shares the reading steps with summary but skips the check for nothing to keep, so it always
// yields a row or throws.
SavedProjectSummary ProjectLibraryStore::makeSummary(const fs::path& packageURL) const {
  const ProjectPackagePaths paths(packageURL);
  WorkspaceSummaryReader reader;
  return summarize(*fileManager_, paths, readSnapshot(*fileManager_, paths, reader));
}

ProjectStorageManager ProjectLibraryStore::createProject(const std::string& name) {
  ensureProjectsDirectory();
  // Read once, so the creation date, the update date and the recovery date of a new project are
  // identical.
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
  // The snapshot repeats values the metadata holds (composition, id, name, date). Taking them from
  // the same variables keeps the copies in agreement from the first save.
  snapshot.compositionState = metadata.compositionState;
  snapshot.recovery = ProjectRecoveryMetadata{
      .projectID = metadata.id,
      .projectName = name,
      .updatedAt = now,
      .timelineDuration = snapshot.timeline.duration,
      .lastKnownRecordingState = RecordingState::idle,
      .needsRecovery = false,
  };

  // The folder is named by the project's own UUID, so a new package starts with its list id equal
  // to its project id.
  ProjectStorageManager manager(packageURL(metadata.id.toString()), fileManager_);
  manager.save(snapshot);
  return manager;
}

void ProjectLibraryStore::renameProject(std::string_view id, std::string_view newName) {
  ProjectStorageManager manager = storageManager(id);
  const Date now = clock_();
  // Trimmed before it is cut, so leading blanks do not use up the allowed length. A name of blanks
  // only ends up empty and takes the default below.
  std::string name = projectNameWithinBound(trimmingWhitespaceAndNewlines(newName));
  if (name.empty()) name = defaultProjectName(now);
  manager.updateProjectName(name, now);
}

void ProjectLibraryStore::deleteProjects(const std::vector<std::string>& ids) {
  std::vector<fs::path> packages;
  packages.reserve(ids.size());
  // Building every path first makes a bad id throw early: with "a" and "b/c", the second fails
  // while package "a" is still on disk.
  for (const auto& id : ids) packages.push_back(packageURL(id));
  // The existence check also covers an id given twice, whose package is already gone the second
  // time.
  for (const auto& package : packages)
    if (fileManager_->exists(package)) fileManager_->removeAll(package);
}

void ProjectLibraryStore::migrateLegacyAutosave() { migrateLegacyAutosave(nullptr); }

void ProjectLibraryStore::migrateLegacyAutosave(ListingStop& stop) { migrateLegacyAutosave(&stop); }

void ProjectLibraryStore::migrateLegacyAutosave(ListingStop* stop) {
  if (stop && stop->stopRequested()) return;
  // Without an old autosave the call ends here, before the projects folder is created, so
  // repeating it after a migration is harmless.
  if (!fileManager_->exists(legacyAutosavePackageURL_)) return;
  ensureProjectsDirectory();
  Uuid identifier;
  try {
    // A stopped listing reads no further (the read throws ListingStopped).
    const std::shared_ptr<FileSystem> files = stop ? stoppingAt(stop->token(), fileManager_) : fileManager_;
    const ProjectPackagePaths paths(legacyAutosavePackageURL_);
    WorkspaceSummaryReader reader;
    if (stop) reader.stopAt(stop->token());
    identifier = summarize(*files, paths, readSnapshot(*files, paths, reader)).projectID;
  } catch (const std::exception&) {
    // A damaged autosave is moved all the same, under a fresh UUID, so that the listing can show
    // it with what is wrong.
    identifier = Uuid::random();
  }
  // Kept as a callable so that unlessStopped can run the check for a stop and the whole move
  // together.
  const auto move = [&] {
    fs::path target = packageURL(identifier.toString());
    // An existing package is not overwritten. The moved one takes a random folder name while its
    // documents keep their own project id.
    if (fileManager_->exists(target)) target = packageURL(Uuid::random().toString());
    fileManager_->moveItem(legacyAutosavePackageURL_, target);
  };
  if (!stop) {
    move();
  } else {
    // A stopped listing leaves the package where it is, to whoever stopped it.
    static_cast<void>(stop->unlessStopped(move));
  }
}

std::string ProjectLibraryStore::defaultProjectName(Date date) {
  // Rounds down before the conversion, because a plain cast rounds toward zero: -0.5 has to become
  // -1, not 0.
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::string name = "vorna_";
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024" and "03". The fixed
  // widths make default names sort by time as plain text. Two names made in the same minute are
  // equal, which does no harm since packages are named by id.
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
