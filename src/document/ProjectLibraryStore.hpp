#pragma once

// The library of saved projects: the folder "Projects" under the library root, holding one
// package "<id>.vorna" per project (for the layout inside a package see ProjectStorageManager.hpp).
// Lists, creates, renames and deletes projects, and moves the package of the old
// single-autosave layout ("Autosave/Current.vorna" under the root) into the library.
//
// Synchronous; nothing is cached, every listing reads the packages again. Calls are made one
// at a time; `listProjects` and `migrateLegacyAutosave` may be made on another thread than the
// rest (a screen lists off its main thread), but not while another call runs, except that a
// listing stopped through its `ListingStop` may still be ending beside the calls that follow
// (it reads only until its next file operation, and deletes nothing).
// All file access goes through the given `FileSystem`, also for the storage managers the
// store makes. Failures: `ProjectLibraryError`, the file system's `std::system_error`s and
// the JSON layer's errors, passed on unwrapped.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "document/Date.hpp"
#include "document/FileSystem.hpp"
#include "document/ListingStop.hpp"
#include "document/ProjectLibraryError.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/SavedProjectSummary.hpp"
#include "document/WorkspaceSummaryDocument.hpp"

namespace vorna {

class ProjectLibraryStore {
 public:
  using Clock = std::function<Date()>;

  // The root is `rootURL`, else "Vorna" in the file system's user data folder; without
  // either, throws `applicationSupportUnavailable`. Touches nothing on disk. `clock` gives
  // the current date for creation and renaming.
  ProjectLibraryStore(std::shared_ptr<FileSystem> fileManager, std::optional<std::filesystem::path> rootURL,
                      Clock clock = &Date::now);

  const std::filesystem::path& libraryRootURL() const { return libraryRootURL_; }
  const std::filesystem::path& projectsDirectoryURL() const { return projectsDirectoryURL_; }
  const std::filesystem::path& legacyAutosavePackageURL() const { return legacyAutosavePackageURL_; }

  // The package of a listed project: "<id>.vorna" in the projects folder. Throws
  // `invalidProjectID` unless `id` is one plain path component.
  std::filesystem::path packageURL(std::string_view id) const;
  // A storage manager for that package, on the store's file system.
  ProjectStorageManager storageManager(std::string_view id) const;

  // Creates the projects folder with its parents; an existing folder is no error.
  void ensureProjectsDirectory();

  // Every package of the projects folder (non-hidden folders named exactly "*.vorna", links
  // excluded) that opens, as it opens (its documents tried in the order of
  // `ProjectStorageManager::load`), newest `updatedAt` first; equal dates keep the folder's
  // order. A package is deleted (a failed deletion is ignored) only when there is nothing
  // to keep: no recorded content, no need of recovery, no value the app would not have
  // written (such as a negative duration), and no file in "Assets" besides the watermark
  // folder. A package that does not open, whatever the failure, is left on disk and listed
  // with `opens` false and the failure's text in `problem` (a folder holding no document and
  // no recorded file is passed over); such rows sort last.
  // Once `stop` is requested no further package is read (or deleted): the rows so far are
  // returned.
  std::vector<SavedProjectSummary> listProjects(std::stop_token stop = {});
  // The same for a listing on a thread of its own that another thread may stop at any moment
  // (see ListingStop.hpp): once `stop` is requested, the listing ends at its next file
  // operation, inside a package too, and deletes nothing, even a package it judged to hold
  // nothing to keep.
  std::vector<SavedProjectSummary> listProjects(ListingStop& stop);

  // Writes a new project with every default into "<new UUID>.vorna" and returns its storage
  // manager. The name is stored as given.
  ProjectStorageManager createProject(const std::string& name);

  // Stores the name, trimmed of white space and line breaks and cut to
  // `kMaximumProjectNameCharacters` (empty: the default name of the current date), in the
  // project's documents. Creates nothing when the package is missing.
  void renameProject(std::string_view id, std::string_view newName);

  // Removes the package of each id. Every id is checked before anything is removed; the
  // first removal failure is thrown and the packages after it are left. Ids without a
  // package are passed over.
  void deleteProjects(const std::vector<std::string>& ids);

  // Moves "Autosave/Current.vorna" into the projects folder, named by its project id (a new
  // UUID when it cannot be summarised or when that name is taken). Never deletes it.
  void migrateLegacyAutosave();
  // The same for a listing's thread (see ListingStop.hpp): once `stop` is requested nothing
  // more is read, and nothing is moved; a stop asked during the move waits for it.
  void migrateLegacyAutosave(ListingStop& stop);

  // Whether the package stays in the list: its summary, or none after deleting a package
  // with nothing to keep. Throws when the package does not open.
  std::optional<SavedProjectSummary> summary(const std::filesystem::path& packageURL);
  // The summary of a package as it opens; throws when it does not.
  SavedProjectSummary makeSummary(const std::filesystem::path& packageURL) const;

  // "vorna_" + the date in local time as "yyyy_MM_dd_HH_mm".
  static std::string defaultProjectName(Date date);

 private:
  std::vector<SavedProjectSummary> listProjects(std::stop_token stop, ListingStop* deletions);
  // `stop`: the stop the move must pass, if any.
  void migrateLegacyAutosave(ListingStop* stop);
  // `files`: the store's own, or one that stops (see `listProjects`); `deletions`: the stop a
  // deletion must pass, if any.
  std::optional<SavedProjectSummary> summary(const std::filesystem::path& packageURL, WorkspaceSummaryReader& reader,
                                             const FileSystem& files, ListingStop* deletions);

  std::shared_ptr<FileSystem> fileManager_;
  Clock clock_;
  std::filesystem::path libraryRootURL_;
  std::filesystem::path projectsDirectoryURL_;
  std::filesystem::path legacyAutosavePackageURL_;
};

}  // namespace vorna
