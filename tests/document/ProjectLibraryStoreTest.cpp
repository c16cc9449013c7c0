/*
 * Runs ProjectLibraryStore against real packages in a temporary folder: a test saves them through
 * ProjectStorageManager, changes or damages files on disk, and then checks what the store lists,
 * deletes, renames or moves. A file system that records its calls and can be told to fail or to
 * run code inside an operation sits under both classes, and a fixed clock makes dates and default
 * names predictable. Listing is not a pure query, since it removes packages with nothing to keep,
 * so the order of listing and checking the disk matters. Some tests change the time zone or
 * environment of the whole process and put the old values back at their end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FaultInjectingFileSystem.hpp"
#include "PackageFixtures.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/WhitespaceTrimming.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using test::FaultInjectingFileSystem;
using test::FileOperation;
using test::readFile;
using test::writeFile;

// Sets the process time zone for one test and restores the old one.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied before setenv runs, because changing the environment may invalidate the
    // pointer that getenv returned. An empty optional means that TZ was not set, which differs
    // from being set to an empty text.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Unsets TZ again if it was unset before, and calls tzset so that the C library takes up the
  // restored zone for the tests that follow.
  ~ScopedTimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

constexpr Date kNow(1797066300);  // 2026-12-12T09:05:00Z

// The members are initialised in the order of their declaration, and the store is built from files
// and root, so it has to stay last. The store and the storage managers of the tests share the one
// file system object: a failure armed on it also hits a later save of the test itself until
// clearFailures is called.
class ProjectLibrary : public test::TempDirTest {
 protected:
  std::shared_ptr<FaultInjectingFileSystem> files = std::make_shared<FaultInjectingFileSystem>();
  fs::path root = dir / "Vorna";
  ProjectLibraryStore store{files, root, [] { return kNow; }};

  // Saves a snapshot as "<id>.vorna" in the projects folder.
  fs::path savePackage(const std::string& id, const WorkspaceAutosaveSnapshot& snapshot) {
    // The id is only the folder's name and need not match metadata.id. Saving a second time under
    // the same id rotates the first workspace text into the backup, which some tests rely on and
    // others must avoid.
    const fs::path package = store.projectsDirectoryURL() / (id + ".vorna");
    ProjectStorageManager(package, files).save(snapshot);
    return package;
  }

  // Goes through listProjects, so a call also deletes the packages that hold nothing to keep.
  std::vector<std::string> listedIDs() {
    std::vector<std::string> ids;
    for (const auto& summary : store.listProjects()) ids.push_back(summary.id);
    return ids;
  }
};

TEST(ProjectLibraryRoot, DefaultsToVornaInTheUserDataFolder) {
  auto files = std::make_shared<FaultInjectingFileSystem>();
  files->dataDirectory = "/home/someone/.local/share";
  const ProjectLibraryStore store(files, std::nullopt);
  EXPECT_EQ(store.libraryRootURL(), fs::path("/home/someone/.local/share/Vorna"));
  EXPECT_EQ(store.projectsDirectoryURL(), fs::path("/home/someone/.local/share/Vorna/Projects"));
  EXPECT_EQ(store.legacyAutosavePackageURL(), fs::path("/home/someone/.local/share/Vorna/Autosave/Current.vorna"));
  // Building a store and asking for its paths must not touch the disk; folders are made by the
  // operations that need them.
  EXPECT_TRUE(files->calls.empty());

  // Without a data folder there is nothing to derive a root from, and the constructor throws
  // instead of leaving a store with an empty path. A root given by the caller would not need the
  // data folder.
  files->dataDirectory.reset();
  try {
    ProjectLibraryStore failing(files, std::nullopt);
    ADD_FAILURE() << "a store without a root came into being";
  } catch (const ProjectLibraryError& error) {
    EXPECT_EQ(error.code(), ProjectLibraryError::Code::applicationSupportUnavailable);
  }
}

TEST(ProjectLibraryRoot, TheRealUserDataFolderFollowsTheEnvironment) {
  struct Case {
    const char* dataHome;  // nullptr: unset
    const char* home;
    std::optional<fs::path> expected;
  };
  // Only an absolute XDG_DATA_HOME counts. An empty or relative one is treated like an unset one
  // and gives way to .local/share below HOME, and with neither variable there is no folder at all.
  const Case cases[] = {
      {"/data/home", "/home/a", fs::path("/data/home")},
      {"", "/home/a", fs::path("/home/a/.local/share")},
      {"relative/data", "/home/a", fs::path("/home/a/.local/share")},
      {nullptr, "/home/a", fs::path("/home/a/.local/share")},
      {nullptr, nullptr, std::nullopt},
  };
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  // Serves both to set up a case and to put the old state back: a missing value unsets the
  // variable, which setting it to an empty text would not do.
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  };
  const auto oldDataHome = keep("XDG_DATA_HOME");
  const auto oldHome = keep("HOME");
  for (const Case& c : cases) {
    restore("XDG_DATA_HOME", c.dataHome ? std::optional<std::string>(c.dataHome) : std::nullopt);
    restore("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
    // A non-fatal check on purpose of the lines after the loop: a fatal one would return from the
    // test here and leave the changed XDG_DATA_HOME and HOME to the tests that follow.
    EXPECT_EQ(PosixFileSystem().userDataDirectory(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
  }
  restore("XDG_DATA_HOME", oldDataHome);
  restore("HOME", oldHome);
}

// ---- Creating ----

TEST_F(ProjectLibrary, CreatingWritesANewPackageWithEveryDefault) {
  // The blanks around the name are stored as given. Trimming belongs to renameProject, so the name
  // and the recovery record below still expect "  Demo  ".
  const ProjectStorageManager created = store.createProject("  Demo  ");
  const auto snapshot = created.load();
  ASSERT_TRUE(snapshot);
  const ProjectMetadata& metadata = snapshot->metadata;

  EXPECT_EQ(created.packageURL(), store.projectsDirectoryURL() / (metadata.id.toString() + ".vorna"));
  EXPECT_EQ(
      test::entryNames(created.packageURL()),
      (std::vector<std::string>{"assets.json", "project.json", "recovery.json", "timeline.json", "workspace.json"}));
  EXPECT_EQ(metadata.projectName, "  Demo  ");
  EXPECT_EQ(metadata.createdAt, kNow);
  EXPECT_EQ(metadata.updatedAt, kNow);
  EXPECT_EQ(metadata.exportSettings, ExportSettings::defaultState());
  EXPECT_EQ(metadata.watermarkSettings, WatermarkSettings{});
  EXPECT_EQ(metadata.source1, SourceDefinition::placeholder(SourceID::source1));
  EXPECT_EQ(metadata.source2, SourceDefinition::placeholder(SourceID::source2));
  EXPECT_EQ(metadata.audioInput, std::nullopt);
  EXPECT_EQ(metadata.compositionState, CompositionState::defaultState());

  WorkspaceAutosaveSnapshot expected;
  expected.metadata = metadata;
  // This comparison, id included, can hold because the empty timeline is the same one for the
  // whole run. Its dates are cut to whole seconds, as the loaded snapshot went through a document
  // that keeps no fractions.
  expected.timeline = TimelineProject::empty();
  expected.timeline.createdAt = expected.timeline.createdAt.wholeSeconds();
  expected.timeline.updatedAt = expected.timeline.updatedAt.wholeSeconds();
  expected.recovery = {metadata.id, "  Demo  ", kNow, 0, RecordingState::idle, false};
  EXPECT_EQ(*snapshot, expected);
}

TEST_F(ProjectLibrary, ProjectsCreatedInOneRunShareTheEmptyTimeline) {
  const auto a = store.createProject("A").load();
  const auto b = store.createProject("B").load();
  EXPECT_NE(a->metadata.id, b->metadata.id);
  // The project id tells two new projects apart; the timeline id does not, so it must not be used
  // as a key for a project.
  EXPECT_EQ(a->timeline.id, b->timeline.id);
}

TEST_F(ProjectLibrary, CreationFailuresAreThrown) {
  files->failOn(FileOperation::createDirectories, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(store.createProject("A"), std::system_error);
  files->clearFailures();
  // Matches the hidden temporary file that is written before it takes the place of workspace.json.
  // The first half of the test fails earlier, when the folders are made; in both cases the caller
  // has to get the error.
  files->failOn(FileOperation::writeNewFile, ".workspace.json.");
  EXPECT_THROW(store.createProject("A"), std::system_error);
}

// ---- Listing ----

TEST_F(ProjectLibrary, ListsNewestFirstAndRemovesPackagesWithNothingToKeep) {
  const auto older = savePackage("older", test::recordedSnapshot("Older", Date(1767225600)));
  const auto newer = savePackage("newer", test::recordedSnapshot("Newer", Date(1767229200)));
  const auto pending = savePackage("pending", test::emptySnapshot("Pending", Date(1767222000), true));
  // This one carries a later date than the three that stay, and the freshly created one the date
  // kNow, so they would lead the list if they were kept. "Pending" holds as little as they do, but
  // its recovery flag keeps it; being the oldest, it comes last.
  const auto empty = savePackage("empty", test::emptySnapshot("Empty", Date(1767240000)));
  const fs::path fresh = store.createProject("Never recorded").packageURL();

  const auto summaries = store.listProjects();
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0].id, "newer");
  EXPECT_EQ(summaries[1].id, "older");
  EXPECT_EQ(summaries[2].id, "pending");
  EXPECT_TRUE(summaries[2].needsRecovery);
  EXPECT_FALSE(summaries[0].needsRecovery);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(pending));
}

// A listing on a thread of its own that is stopped while it reads a package (a read held
// here, as a document of hundreds of megabytes or a stalled disk would hold it) ends at its
// next file operation: once the read goes on it touches no further file, of that package or
// any other, and deletes nothing (the package it reads holds nothing to keep). What waits for
// a stopped listing (a quitting application) waits for the read under way alone.
TEST_F(ProjectLibrary, AListingStoppedInsideAPackageEndsAtItsNextFileOperation) {
  for (int i = 0; i < 3; ++i) savePackage("kept" + std::to_string(i), test::recordedSnapshot("Kept", kNow));
  const fs::path empty = savePackage("empty", test::emptySnapshot("Empty", kNow));
  std::atomic<bool> reading = false, released = false;
  // Armed before the thread starts, as the wait below ends only when the listing reads a document
  // of the empty package. The action runs inside that read and holds it until released is set.
  files->raiseOn(
      FileOperation::readFile, [&](const fs::path& p) { return p.parent_path() == empty; },
      [&] {
        reading = true;
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      });
  std::stop_source stop;
  std::thread listing([&] { static_cast<void>(store.listProjects(stop.get_token())); });
  while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  stop.request_stop();
  // Counted while the listing thread is held in its read, so no call is being recorded at the same
  // moment. The stop has been requested by now, and release comes after the count; otherwise
  // operations that follow the read could slip into it.
  const std::size_t before = files->calls.size();
  released = true;
  // Only after the join may the record of calls be read again, since until then the other thread
  // can still add to it.
  listing.join();
  const std::size_t after = files->calls.size() - before;
  std::cout << "file operations of a stopped listing after the read it was stopped in: " << after << "\n";
  EXPECT_EQ(after, 0u);
  EXPECT_TRUE(fs::exists(empty)) << "a stopped listing deleted a package";
}

TEST_F(ProjectLibrary, ASummaryDescribesThePackage) {
  auto snapshot = test::recordedSnapshot("Demo", Date(1767225600));
  snapshot.recovery.needsRecovery = true;
  // Present, missing, and a path that leads out of the package to a file that exists.
  snapshot.rawAssets.push_back(snapshot.rawAssets.front());
  snapshot.rawAssets.push_back(snapshot.rawAssets.front());
  snapshot.rawAssets[1].relativePath = "Assets/missing.mov";
  snapshot.rawAssets[2].relativePath = "../outside.mov";
  const fs::path package = savePackage("demo", snapshot);
  writeFile(package / snapshot.rawAssets[0].relativePath, "media");
  writeFile(store.projectsDirectoryURL() / "outside.mov", "media");
  // Microphone files are not counted, present or not.

  const auto summaries = store.listProjects();
  ASSERT_EQ(summaries.size(), 1u);
  // The missing count of 2 comes from three records: the first has its file, "Assets/missing.mov"
  // has none, and "../outside.mov" leads to an existing file beside the package but counts as
  // missing because it lies outside.
  EXPECT_EQ(summaries[0],
            (SavedProjectSummary{"demo", snapshot.metadata.id, "Demo", Date(1767225600), 12.5, true, 2, ""}));
}

TEST_F(ProjectLibrary, WithoutAWorkspaceTheSeparateDocumentsAreSummarised) {
  // Saved only once, so there is no backup to fall back on. The missing count is 0 although no
  // media exists, because the list that named the asset is deleted with assets.json.
  auto snapshot = test::recordedSnapshot("Demo", Date(1767225600));
  const fs::path package = savePackage("demo", snapshot);
  writeFile(package / "workspace.json", "damaged");
  fs::remove(package / "recovery.json");
  fs::remove(package / "assets.json");
  // Opened, it is rebuilt with a record that needs recovery: the list says so too.
  EXPECT_EQ(
      store.listProjects(),
      (std::vector<SavedProjectSummary>{{"demo", snapshot.metadata.id, "Demo", Date(1767225600), 12.5, true, 0, ""}}));
}

TEST_F(ProjectLibrary, APackageIsListedExactlyAsItOpens) {
  // Each package opens through the fallbacks of its documents; the list shows what opens.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    bool needsRecovery;  // what opening says
  };
  const auto remove = [](const char* name) { return [name](const fs::path& p) { fs::remove(p / name); }; };
  const auto damage = [](const char* name, const char* text) {
    return [name, text](const fs::path& p) { writeFile(p / name, text); };
  };
  const std::vector<Case> cases = {
      {"no workspace, a damaged recovery record",
       [&](const fs::path& p) { remove("workspace.json")(p), damage("recovery.json", "[]")(p); }, true},
      {"no workspace, a damaged asset list",
       [&](const fs::path& p) { remove("workspace.json")(p), damage("assets.json", "{\"damaged\"")(p); }, true},
      {"no workspace, both damaged",
       [&](const fs::path& p) {
         remove("workspace.json")(p), damage("assets.json", "1")(p), damage("recovery.json", "")(p);
       },
       true},
      {"no workspace, a recovery record of another shape",
       [&](const fs::path& p) { remove("workspace.json")(p), damage("recovery.json", "{\"needsRecovery\": 1}")(p); },
       true},
      {"a damaged workspace and project document, a good backup",
       [&](const fs::path& p) { damage("workspace.json", "{")(p), damage("project.json", "")(p); }, true},
      {"an empty timeline, no workspace, a damaged recovery record",
       [&](const fs::path& p) {
         // Replaces the recorded content by an empty timeline. What opens is marked as needing
         // recovery, because the record cannot be read, and so the listing must show the package
         // instead of removing it as one with nothing to keep.
         ProjectStorageManager(p, files).save(test::emptySnapshot("Empty", kNow));
         remove("workspace.json")(p), damage("recovery.json", "null")(p);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.projectsDirectoryURL());
    const auto snapshot = test::recordedSnapshot("Demo", Date(1767225600));
    const fs::path package = savePackage("demo", snapshot);
    savePackage("demo", snapshot);  // a backup
    c.damage(package);

    const auto opened = ProjectStorageManager(package, files).load();
    ASSERT_TRUE(opened) << "the package opens";
    const auto summaries = store.listProjects();
    ASSERT_EQ(summaries.size(), 1u);
    // The missing count is copied from the summary itself, so this line compares only the other
    // fields; the count has its own check below.
    EXPECT_EQ(summaries[0], (SavedProjectSummary{"demo", opened->metadata.id, opened->metadata.projectName,
                                                 opened->metadata.updatedAt, opened->timeline.duration,
                                                 opened->recovery.needsRecovery, summaries[0].missingAssetCount, ""}));
    EXPECT_EQ(summaries[0].needsRecovery, c.needsRecovery);
    // No media file was written for these packages, so each raw asset that opening still knows of
    // is missing. The number follows from whatever list the fallbacks ended up with.
    EXPECT_EQ(summaries[0].missingAssetCount, static_cast<int>(opened->rawAssets.size()));
  }
}

// A package that does not open is listed last, by its id, with why, and left as it is: its
// documents and media are not lost from sight. A folder with nothing in it is passed over.
TEST_F(ProjectLibrary, PackagesThatDoNotOpenAreListedWithTheirProblemAndKept) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* problem;  // a part of the row's problem
  };
  const auto withMember = [](const char* member) {
    return [member](const fs::path& p) {
      std::string text = readFile(p / "workspace.json");
      // Puts the member right after the first brace, so {"a": 1} becomes {"nan": NaN,"a": 1}. The
      // separate timeline document is then removed, since the package could otherwise be rebuilt
      // without the workspace.
      text.insert(text.find('{') + 1, std::string(member) + ",");
      writeFile(p / "workspace.json", text);
      fs::remove(p / "timeline.json");
    };
  };
  const std::vector<Case> cases = {
      {"a damaged timeline, no workspace",
       [](const fs::path& p) { fs::remove(p / "workspace.json"), writeFile(p / "timeline.json", "{}"); },
       "No value associated with key"},
      {"an empty project document, no workspace",
       [](const fs::path& p) { fs::remove(p / "workspace.json"), writeFile(p / "project.json", ""); },
       "The given data was not valid JSON."},
      {"every document empty",
       [](const fs::path& p) {
         for (const char* name : {"workspace.json", "project.json", "timeline.json", "assets.json", "recovery.json"})
           writeFile(p / name, "");
       },
       "The given data was not valid JSON."},
      {"numbers beyond a double",
       [](const fs::path& p) {
         // Both documents get the number: with a readable timeline.json the package would still
         // open through its separate documents.
         for (const char* name : {"workspace.json", "timeline.json"})
           writeFile(p / name, test::withNumberOutOfRange(readFile(p / name)));
       },
       "The given data was not valid JSON."},
      {"a NaN", withMember("\"nan\": NaN"), "The given data was not valid JSON."},
      {"a name over 4,096 characters",
       [](const fs::path& p) {
         std::string text = readFile(p / "workspace.json");
         const std::string name = "\"projectName\": \"Demo\"";
         // Stops the case if the encoder ever writes this member with other spacing; replacing at
         // npos would throw instead of making the long name.
         ASSERT_NE(text.find(name), std::string::npos);
         text.replace(text.find(name), name.size(), "\"projectName\": \"" + std::string(5000, 'x') + "\"");
         writeFile(p / "workspace.json", text);
         fs::remove(p / "project.json");
       },
       "A name of 5000 bytes is longer than any project name"},
      {"only the asset list and recovery record",
       [](const fs::path& p) {
         for (const char* name : {"workspace.json", "timeline.json", "project.json"}) fs::remove(p / name);
       },
       "No such file or directory"},
      {"only media",
       [](const fs::path& p) {
         for (const char* name : {"workspace.json", "timeline.json", "project.json", "assets.json", "recovery.json"})
           fs::remove(p / name);
       },
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.projectsDirectoryURL());
    savePackage("good", test::recordedSnapshot("Good", Date(1767225600)));
    // Dated an hour after the good package, so by date alone it would come first. The checks below
    // therefore show that a package that does not open goes behind those that do. It is saved once
    // only, which leaves no backup that could open in its place.
    const auto bad = savePackage("bad", test::recordedSnapshot("Demo", Date(1767229200)));
    writeFile(bad / "Assets" / "take.mov", "media");
    fs::create_directories(store.projectsDirectoryURL() / "nothing.vorna");
    c.damage(bad);

    const auto listed = store.listProjects();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "good");
    EXPECT_TRUE(listed[0].opens);
    EXPECT_EQ(listed[1].id, "bad");
    // The stored name "Demo" is not used for a package that does not open; the folder's id stands
    // in for it, also in cases where a document with the name is still readable.
    EXPECT_EQ(listed[1].name, "bad");
    EXPECT_FALSE(listed[1].opens);
    EXPECT_TRUE(listed[1].problem.starts_with("Does not open: ")) << listed[1].problem;
    EXPECT_NE(listed[1].problem.find(c.problem), std::string::npos) << listed[1].problem;
    EXPECT_EQ(readFile(bad / "Assets" / "take.mov"), "media");
    EXPECT_TRUE(fs::exists(store.projectsDirectoryURL() / "nothing.vorna"));
  }
}

TEST_F(ProjectLibrary, AnyFailureOfOnePackageLeavesTheOthersListed) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"out of memory", [] { throw std::bad_alloc(); }, "Does not open: There is not enough memory to read it."},
      {"a string too long", [] { throw std::length_error("basic_string::_M_create"); },
       "Does not open: basic_string::_M_create"},
      {"any other error", [] { throw std::runtime_error("something else"); }, "Does not open: something else"},
  };
  savePackage("good", test::recordedSnapshot("Good", Date(1767225600)));
  const auto bad = savePackage("bad", test::recordedSnapshot("Bad", Date(1767229200)));
  // Matches paths directly inside bad.vorna: its documents, and the "Assets" folder itself when
  // that is listed. The good package and the listing of the projects folder stay unaffected.
  const auto inBad = [](const fs::path& p) { return p.parent_path().filename() == "bad.vorna"; };
  for (const Case& c : cases) {
    for (const FileOperation operation : {FileOperation::readFile, FileOperation::listDirectory}) {
      SCOPED_TRACE(c.what);
      fs::create_directories(bad / "Assets");  // listed only for a package without content
      // Has to come before the save below, or the error armed in the round before could strike
      // while this round is being set up.
      files->clearFailures();
      files->raiseOn(operation, inBad, c.raise);
      if (operation == FileOperation::listDirectory) {
        // The media folder is looked at only when the snapshot holds no recorded content, so the
        // listing error can occur only with an empty one. The later read rounds may keep this
        // snapshot, because they fail before its content matters.
        ProjectStorageManager(bad, files).save(test::emptySnapshot("Bad", Date(1767229200)));
        writeFile(bad / "Assets" / "take.mov", "media");
      }
      const auto listed = store.listProjects();
      ASSERT_EQ(listed.size(), 2u);
      EXPECT_EQ(listed[0].id, "good");
      EXPECT_EQ(listed[1].id, "bad");
      EXPECT_FALSE(listed[1].opens);
      // A read fails for every workspace document alike; the folder listing of the media check
      // fails after the documents were read.
      if (operation == FileOperation::listDirectory) {
        EXPECT_EQ(listed[1].problem, c.problem);
      }
      // A check that failed does not prove that there is nothing to keep, so the package must not
      // be deleted.
      EXPECT_TRUE(fs::exists(bad / "project.json"));
    }
  }
}

TEST_F(ProjectLibrary, OnlyAPackageWithNothingToKeepIsDeletedAndBadValuesAreNamed) {
  // Bad values are a damaged project, not an empty one, listed with what is wrong; a file in
  // "Assets" is media a take wrote, also when no record names it any more (a take the restore
  // dropped after a crash).
  struct Case {
    const char* what;
    std::function<void(WorkspaceAutosaveSnapshot&, const fs::path&)> make;
    bool kept;
    const char* problem = "";
  };
  const auto media = [](const char* name) {
    return [name](WorkspaceAutosaveSnapshot&, const fs::path& p) { writeFile(p / "Assets" / name, "recorded"); };
  };
  const std::vector<Case> cases = {
      {"a negative duration",
       [](WorkspaceAutosaveSnapshot& s, const fs::path&) {
         s.timeline.duration = -5;
         s.timeline.segments = {{Uuid::random(), std::nullopt, 0, 4, 0}};
       },
       true, "Length is negative."},
      {"a segment that ends before it starts",
       [](WorkspaceAutosaveSnapshot& s, const fs::path&) {
         s.timeline.duration = 10;
         s.timeline.segments = {{Uuid::random(), std::nullopt, 6, 2, 0}};
       },
       true, "Segment ends before it starts."},
      {"an open segment that starts after the end",
       [](WorkspaceAutosaveSnapshot& s, const fs::path&) {
         // An open segment is measured up to the timeline's duration: it starts at 5, the duration
         // is 3, and so it ends before it starts, with the same message as the closed one from 6
         // to 2.
         s.timeline.duration = 3;
         s.timeline.segments = {{Uuid::random(), std::nullopt, 5, std::nullopt, 0}};
       },
       true, "Segment ends before it starts."},
      {"a segment that starts before 0",
       [](WorkspaceAutosaveSnapshot& s, const fs::path&) {
         s.timeline.duration = 0;
         s.timeline.segments = {{Uuid::random(), std::nullopt, -1, 0, 0}};
       },
       true, "Segment starts before 00:00."},
      {"the media of a dropped take", media("A1B2C3D4-source1-displayCapture.mov"), true},
      {"a microphone file alone", media("audio-A1B2C3D4.m4a"), true},
      {"a hidden file", media(".partial"), true},
      {"nothing recorded", [](WorkspaceAutosaveSnapshot&, const fs::path&) {}, false},
      {"an empty media folder",
       [](WorkspaceAutosaveSnapshot&, const fs::path& p) { fs::create_directories(p / "Assets"); }, false},
      {"a watermark image alone",
       [](WorkspaceAutosaveSnapshot&, const fs::path& p) {
         // The image lies in a folder below "Assets" and is something the user picked, not
         // something recorded, so it does not keep the package.
         writeFile(p / "Assets" / "Watermarks" / "custom-watermark-X.png", "png");
       },
       false},
      {"a segment of no length",
       [](WorkspaceAutosaveSnapshot& s, const fs::path&) {
         s.timeline.segments = {{Uuid::random(), std::nullopt, 0, 0, 0}};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.projectsDirectoryURL());
    // Starts without content and without the recovery flag, so that only the change made by the
    // case can decide whether the package is kept. The change runs before the save, on the
    // snapshot and on the folder the save then writes into.
    auto snapshot = test::emptySnapshot("Take", Date(1767225600));
    const fs::path package = store.projectsDirectoryURL() / "take.vorna";
    c.make(snapshot, package);
    savePackage("take", snapshot);
    // Has to run before the check of the folder, because the listing is what deletes the package.
    EXPECT_EQ(listedIDs(), c.kept ? std::vector<std::string>{"take"} : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(package), c.kept);
    if (c.kept) {
      const SavedProjectSummary listed = store.listProjects().at(0);
      EXPECT_EQ(listed.duration, snapshot.timeline.duration);
      EXPECT_EQ(listed.problem, c.problem);
      EXPECT_EQ(store.makeSummary(package).problem, c.problem);
    }
  }
}

TEST_F(ProjectLibrary, OnlyVisibleFoldersWithTheExactExtensionAreListed) {
  const auto snapshot = test::recordedSnapshot("Demo", Date(1767225600));
  savePackage("listed", snapshot);
  const auto capitals = store.projectsDirectoryURL() / "capitals.VORNA";
  ProjectStorageManager(capitals, files).save(snapshot);
  savePackage(".hidden", snapshot);
  const auto plainFile = store.projectsDirectoryURL() / "file.vorna";
  writeFile(plainFile, "not a folder");
  const auto link = store.projectsDirectoryURL() / "link.vorna";
  fs::create_directory_symlink(store.projectsDirectoryURL() / "listed.vorna", link);

  // One name fits. The others differ by the case of the extension, a leading dot, being a plain
  // file, or being a link, which would show the same package twice. Being passed over must not
  // mean being deleted, as the checks below make sure.
  EXPECT_EQ(listedIDs(), (std::vector<std::string>{"listed"}));
  EXPECT_TRUE(fs::exists(capitals / "workspace.json"));
  EXPECT_TRUE(fs::exists(store.projectsDirectoryURL() / ".hidden.vorna" / "workspace.json"));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(ProjectLibrary, EqualDatesKeepTheFolderOrder) {
  for (const char* id : {"a", "b", "c", "d"}) savePackage(id, test::recordedSnapshot(id, Date(1767225600)));
  for (const bool reversed : {false, true}) {
    // Turns round the order in which the file system hands out entries. The expected order is read
    // from the same object, so the test holds for whatever order the disk gives, and a sort that
    // shuffles equal dates fails.
    files->reverseListings = reversed;
    std::vector<std::string> folderOrder;
    for (const auto& entry : files->listDirectory(store.projectsDirectoryURL()))
      folderOrder.push_back(entry.path.stem().string());
    EXPECT_EQ(listedIDs(), folderOrder);
  }
}

TEST_F(ProjectLibrary, ListingFailuresAndIgnoredFailures) {
  EXPECT_TRUE(store.listProjects().empty());  // creates the folder
  EXPECT_TRUE(fs::is_directory(store.projectsDirectoryURL()));

  const auto empty = savePackage("empty", test::emptySnapshot("Empty", Date(1767225600)));
  // Removing an empty package is only tidying up: if it fails, the package stays on disk but is
  // still left out of the list.
  files->failOn(FileOperation::removeAll, FaultInjectingFileSystem::anyPath());
  EXPECT_TRUE(store.listProjects().empty());  // a failed removal is ignored
  EXPECT_TRUE(fs::exists(empty));
  files->clearFailures();

  // Failing to read the projects folder itself is an error of the whole listing, unlike a failure
  // inside one package, which becomes that package's problem.
  files->failOn(FileOperation::listDirectory, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(store.listProjects(), std::system_error);
  files->clearFailures();

  fs::remove_all(root);
  writeFile(root, "a file where the library belongs");
  EXPECT_THROW(store.listProjects(), std::system_error);
}

// ---- Renaming and deleting ----

TEST_F(ProjectLibrary, RenamingStoresTheTrimmedNameOrTheDefaultName) {
  // The default name is made from the local time, so the zone is pinned to let kNow give 09_05 on
  // any machine.
  const ScopedTimeZone utc("UTC0");
  const auto snapshot = test::recordedSnapshot("Old", Date(1767225600));
  const auto package = savePackage("demo", snapshot);
  struct Case {
    std::string given;
    std::string stored;
  };
  for (const Case& c : {Case{"  New name \n", "New name"}, Case{" \t\n ", "vorna_2026_12_12_09_05"},
                        Case{"", "vorna_2026_12_12_09_05"}, Case{"\u3000Wide\u00A0", "Wide"}}) {
    // The same package is renamed in each round. A name that is empty after trimming, such as
    // blanks with a line break, becomes the default name. The new name has to reach both the
    // metadata and the recovery record, and the change date moves to the clock's time.
    store.renameProject("demo", c.given);
    const auto loaded = ProjectStorageManager(package, files).load();
    EXPECT_EQ(loaded->metadata.projectName, c.stored);
    EXPECT_EQ(loaded->recovery.projectName, c.stored);
    EXPECT_EQ(loaded->metadata.updatedAt, kNow);
  }
}

TEST_F(ProjectLibrary, RenamingAMissingProjectCreatesNothing) {
  EXPECT_NO_THROW(store.renameProject("nothing", "Name"));
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(ProjectLibrary, DeletingRemovesTheGivenPackagesAndPassesOverMissingOnes) {
  const auto a = savePackage("a", test::recordedSnapshot("A", Date(1767225600)));
  const auto b = savePackage("b", test::recordedSnapshot("B", Date(1767225600)));
  const auto c = savePackage("c", test::recordedSnapshot("C", Date(1767225600)));
  // The unknown id stands between two real ones, to show that it neither throws nor ends the run
  // before "c" is reached.
  store.deleteProjects({"a", "missing", "c"});
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(c));

  // A removal that was asked for reports its failure, whereas the one a listing does by itself is
  // ignored.
  files->failOn(FileOperation::removeAll, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(store.deleteProjects({"b"}), std::system_error);
}

TEST_F(ProjectLibrary, IDsThatAreNotOnePlainNameAreRefusedBeforeAnythingIsTouched) {
  const auto kept = savePackage("kept", test::recordedSnapshot("Kept", Date(1767225600)));
  // This is where "../Autosave" would lead once the extension is added and the path is resolved
  // from the projects folder.
  writeFile(root / "Autosave.vorna" / "x", "outside the projects folder");
  for (const std::string& id :
       std::vector<std::string>{"", ".", "..", "../Autosave", "a/b", "/tmp", std::string("a\0b", 3)}) {
    SCOPED_TRACE(id);
    // True only for the error with this one code. An exception of another type is not caught and
    // fails the test.
    const auto refused = [](const auto& operation) {
      try {
        operation();
      } catch (const ProjectLibraryError& error) {
        return error.code() == ProjectLibraryError::Code::invalidProjectID;
      }
      return false;
    };
    files->calls.clear();
    // The valid id comes first: the whole list must be checked before the first deletion, or
    // "kept" would be gone by the time the bad id is refused.
    EXPECT_TRUE(refused([&] { store.deleteProjects({"kept", id}); }));
    EXPECT_TRUE(refused([&] { store.renameProject(id, "Name"); }));
    EXPECT_TRUE(refused([&] { (void)store.packageURL(id); }));
    EXPECT_TRUE(files->calls.empty());
  }
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(root / "Autosave.vorna" / "x"));
  // A leading dot is still one plain name, so the id is accepted here, although a listing does not
  // show hidden folders.
  EXPECT_EQ(store.packageURL(".hidden"), store.projectsDirectoryURL() / ".hidden.vorna");
}

// ---- Migration of the old single-autosave package ----

TEST_F(ProjectLibrary, MigrationMovesTheLegacyPackageUnderItsProjectID) {
  EXPECT_NO_THROW(store.migrateLegacyAutosave());
  EXPECT_FALSE(fs::exists(root));  // nothing to move: not even the projects folder is made

  const auto snapshot = test::recordedSnapshot("Legacy", Date(1767225600));
  ProjectStorageManager(store.legacyAutosavePackageURL(), files).save(snapshot);
  store.migrateLegacyAutosave();

  EXPECT_FALSE(fs::exists(store.legacyAutosavePackageURL()));
  // Only Current.vorna is moved; the folder that held it stays behind.
  EXPECT_TRUE(fs::is_directory(root / "Autosave"));
  const auto summaries = store.listProjects();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].id, snapshot.metadata.id.toString());
  EXPECT_EQ(summaries[0].name, "Legacy");
}

TEST_F(ProjectLibrary, MigrationUnderATakenNameUsesAFreshID) {
  const auto snapshot = test::recordedSnapshot("Legacy", Date(1767225600));
  // Occupies the folder name that the migration would choose, the project id of the legacy
  // package. The move must not replace it, so the library ends up with two packages of the same
  // project, told apart by folder name alone.
  const auto existing = savePackage(snapshot.metadata.id.toString(), snapshot);
  ProjectStorageManager(store.legacyAutosavePackageURL(), files).save(snapshot);
  store.migrateLegacyAutosave();

  const auto summaries = store.listProjects();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_TRUE(fs::exists(existing));
  int fresh = 0;
  for (const auto& summary : summaries) {
    EXPECT_EQ(summary.projectID, snapshot.metadata.id);
    if (summary.id != summary.projectID.toString()) {
      ++fresh;
      EXPECT_TRUE(Uuid::parse(summary.id));
    }
  }
  EXPECT_EQ(fresh, 1);
}

TEST_F(ProjectLibrary, AnUnreadableLegacyPackageMovesUnderAFreshIDAndAFailedMoveIsThrown) {
  writeFile(store.legacyAutosavePackageURL() / "timeline.json", "damaged");
  store.migrateLegacyAutosave();
  const auto moved = test::entryNames(store.projectsDirectoryURL());
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(Uuid::parse(fs::path(moved[0]).stem().string()));
  EXPECT_EQ(readFile(store.projectsDirectoryURL() / moved[0] / "timeline.json"), "damaged");

  const auto snapshot = test::recordedSnapshot("Legacy", Date(1767225600));
  ProjectStorageManager(store.legacyAutosavePackageURL(), files).save(snapshot);
  // Makes both documents that carry the project's metadata unreadable, so there is no id to name
  // the folder after. The package must still move, under a fresh id next to the one moved above.
  for (const char* document : {"workspace.json", "project.json"}) {
    const fs::path path = store.legacyAutosavePackageURL() / document;
    writeFile(path, test::withNumberOutOfRange(readFile(path)));
  }
  store.migrateLegacyAutosave();
  EXPECT_FALSE(fs::exists(store.legacyAutosavePackageURL()));
  EXPECT_EQ(test::entryNames(store.projectsDirectoryURL()).size(), 2u);

  writeFile(store.legacyAutosavePackageURL() / "timeline.json", "damaged");
  // With the move failing, the error reaches the caller and the old package stays complete at its
  // old place, so that a later migration can try again.
  files->failOn(FileOperation::moveItem, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(store.migrateLegacyAutosave(), std::system_error);
  EXPECT_TRUE(fs::exists(store.legacyAutosavePackageURL() / "timeline.json"));
}

// A listing's thread moves the old autosave into the library first. Once the listing is
// stopped (an Open or a Create that must not find the library changing under it) it moves
// nothing, also when the stop comes while it reads the package to name it.
TEST_F(ProjectLibrary, AStoppedListingDoesNotMoveTheLegacyPackage) {
  const fs::path legacy = store.legacyAutosavePackageURL();
  ProjectStorageManager(legacy, files).save(test::recordedSnapshot("Legacy", Date(1767225600)));
  const struct {
    const char* what;
    bool stopWhileReading;
  } cases[] = {{"stopped before", false}, {"stopped while it reads the package", true}};
  // Both rounds use the same legacy package, which works only because neither of them may move it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListingStop stop;
    files->clearFailures();
    if (c.stopWhileReading) {
      // The action throws nothing: it only requests the stop, and the read then goes on and
      // succeeds. The migration therefore has to look at the stop again between reading the
      // package and moving it.
      files->raiseOn(
          FileOperation::readFile, [&](const fs::path& p) { return p.parent_path() == legacy; },
          [&] { stop.requestStop(); });
    } else {
      stop.requestStop();
    }
    store.migrateLegacyAutosave(stop);
    EXPECT_TRUE(fs::exists(legacy / "project.json")) << "a stopped listing moved the package";
    EXPECT_TRUE(!fs::exists(store.projectsDirectoryURL()) || test::entryNames(store.projectsDirectoryURL()).empty());
  }
  // Needed before the last run: the armed action refers to the stop object of the loop's round,
  // which no longer exists.
  files->clearFailures();
  ListingStop running;
  store.migrateLegacyAutosave(running);
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_EQ(test::entryNames(store.projectsDirectoryURL()).size(), 1u);
}

// ---- Names ----

TEST(DefaultProjectName, FormatsTheLocalMinute) {
  {
    const ScopedTimeZone utc("UTC0");
    EXPECT_EQ(ProjectLibraryStore::defaultProjectName(kNow), "vorna_2026_12_12_09_05");
  }
  {
    const ScopedTimeZone ahead("XYZ-02");  // two hours ahead of UTC
    // This is 07:05:59.9 UTC, so 09:05:59.9 in the zone. The fraction must be cut off: rounding to
    // the next second would give 09_06.
    EXPECT_EQ(ProjectLibraryStore::defaultProjectName(Date(1797059159.9)), "vorna_2026_12_12_09_05");
  }
}

TEST(WhitespaceTrimming, TrimsWhiteSpaceAndLineBreaksAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The malformed case starts with the first two bytes of U+3000, which is E3 80 80 in UTF-8, and
  // ends with its first byte alone. Neither may be taken for the wide space, and the blank inside
  // is not at an end, so nothing is trimmed.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\u00A0\u2003name\u2028\u3000", "name"},
      {"\u200Bname", "\u200Bname"},  // a zero-width space is no white space
      {"caf\u00E9 ", "caf\u00E9"},
      {"\xE3\x80 x\xE3", "\xE3\x80 x\xE3"},  // malformed bytes stay
  };
  for (const Case& c : cases) EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.expected) << c.text;
}

TEST(PosixFileSystem, MovesNeverReplaceAndFoldersCannotBeCreatedOverFiles) {
  test::TempDir dir;
  PosixFileSystem files;
  writeFile(dir / "from" / "a", "a");
  writeFile(dir / "to" / "b", "b");
  EXPECT_THROW(files.moveItem(dir / "from", dir / "to"), std::system_error);
  // An empty target is the harder case: a plain POSIX rename would silently replace an empty
  // folder, while it already refuses one with entries.
  fs::create_directory(dir / "empty");
  EXPECT_THROW(files.moveItem(dir / "from", dir / "empty"), std::system_error);
  EXPECT_EQ(readFile(dir / "from" / "a"), "a");

  writeFile(dir / "file", "x");
  EXPECT_THROW(files.createDirectories(dir / "file"), std::system_error);
  EXPECT_THROW(files.createDirectories(dir / "file" / "below"), std::system_error);
  EXPECT_THROW(files.writeNewFile(dir / "file", "y"), std::system_error);
  EXPECT_EQ(readFile(dir / "file"), "x");
}

}  // namespace
}  // namespace vorna
