/*
 * Starts from a valid workspace document, replaces one value in it and checks that the full
 * decoder and the summary decoder take or refuse the result alike. The in-memory tests probe both
 * sides of each bound, the exact error text and the cutting of long names. The fixture tests then
 * repeat this on disk, saving or renaming through the storage manager and the store and reading
 * the package back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackageFixtures.hpp"
#include "document/DocumentBounds.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/WorkspaceSummaryDocument.hpp"
#include "support/TempDir.hpp"

// Values far beyond anything the app writes are a damaged document, with a text that says
// which value and why, wherever the document is read: opening, the list, a summary.

namespace vorna {
namespace {

namespace fs = std::filesystem;

// The length is given in characters, not bytes: 4096 times the two bytes "\xC3\xA9" makes 8192
// bytes.
std::string utf8Name(std::size_t characters, const std::string& character) {
  std::string name;
  for (std::size_t i = 0; i < characters; ++i) name += character;
  return name;
}

// Built once and shared by the tests, so a test that changes a value has to work on a copy.
const WorkspaceAutosaveSnapshot& sample() {
  static const WorkspaceAutosaveSnapshot snapshot = test::recordedSnapshot("Demo", Date(1767225600));
  return snapshot;
}

// The workspace document of `sample()` with the member at `pointer` set to `value`.
std::string workspaceWith(const std::string& pointer, const json::Json& value) {
  json::Json document = json::Json::parse(json::encodeDocument(sample()));
  // A pointer to a member that does not exist adds it instead of failing, so a misspelt one would
  // turn an accepted case into a test of an unknown member.
  document[json::Json::json_pointer(pointer)] = value;
  return document.dump();
}

TEST(DocumentBounds, ValuesFarBeyondWhatTheAppWritesAreADecodingError) {
  struct Case {
    const char* what;
    std::string pointer;
    json::Json value;
    bool accepted;
  };
  // The duration bound is inclusive: 604800 passes and 604801 does not. The shifted value,
  // 1099511627776, is written without a decimal point, so integers are held to the bound too.
  // Names are measured in characters: 4096 of four bytes each (16384 bytes) pass, while 4097 bytes
  // of "a" are refused.
  const std::vector<Case> cases = {
      {"a week of timeline", "/timeline/duration", kMaximumTimelineSeconds, true},
      {"a negative duration (judged by its readers)", "/timeline/duration", -5.0, true},
      {"a week and a second", "/timeline/duration", kMaximumTimelineSeconds + 1, false},
      {"1e7 seconds", "/timeline/duration", 1e7, false},
      {"1e308 seconds", "/timeline/duration", 1e308, false},
      {"an integer beyond", "/timeline/duration", std::uint64_t{1} << 40, false},
      {"the recovery record's duration", "/recovery/timelineDuration", 1e308, false},
      {"a name of the longest length in four-byte characters", "/metadata/projectName",
       utf8Name(kMaximumProjectNameCharacters, "\xF0\x9F\x8E\xAC"), true},
      {"a name one character longer", "/metadata/projectName", utf8Name(kMaximumProjectNameCharacters + 1, "a"), false},
      {"the recovery record's name", "/recovery/projectName", utf8Name(kMaximumProjectNameCharacters + 1, "\xC3\xA9"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = workspaceWith(c.pointer, c.value);
    if (c.accepted) {
      EXPECT_NO_THROW((void)json::decodeDocument<WorkspaceAutosaveSnapshot>(text));
      EXPECT_NO_THROW((void)decodeWorkspaceSummaryDocument(text));
    } else {
      EXPECT_THROW((void)json::decodeDocument<WorkspaceAutosaveSnapshot>(text), json::DecodingError);
      EXPECT_THROW((void)decodeWorkspaceSummaryDocument(text), json::DecodingError);
    }
  }
}

TEST(DocumentBounds, TheErrorSaysWhichValueAndWhy) {
  const auto message = [](const std::string& text) {
    try {
      (void)json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
    } catch (const json::DecodingError& error) {
      EXPECT_EQ(error.kind(), json::DecodingError::Kind::dataCorrupted);
      return std::string(error.what());
    }
    // Returned when nothing was thrown, so that the comparison fails and shows why.
    return std::string("decoded");
  };
  // Each enclosing reader puts its type and member in front, so the text leads from the document
  // down to the value.
  EXPECT_EQ(message(workspaceWith("/timeline/duration", 1e308)),
            "WorkspaceAutosaveSnapshot.timeline: TimelineProject.duration: A time of 1e+308 seconds is longer than "
            "any project (at most 604800 seconds, a week).");
  // The length found is reported in bytes, although the bound counts characters.
  EXPECT_EQ(message(workspaceWith("/metadata/projectName", std::string(200'000, 'x'))),
            "WorkspaceAutosaveSnapshot.metadata: ProjectMetadata.projectName: A name of 200000 bytes is longer than "
            "any project name (at most 4096 characters).");
}

TEST(DocumentBounds, NamesAreCutToTheBoundBetweenCharacters) {
  struct Case {
    std::string name;
    std::size_t bytes;
  };
  // The mixed case has 4097 characters; the cut drops the last one whole and leaves 1 + 4 * 4095 =
  // 16381 bytes. Cutting at a byte count could split a character and leave invalid UTF-8.
  const Case cases[] = {
      {"", 0},
      {"Demo", 4},
      {utf8Name(kMaximumProjectNameCharacters, "\xC3\xA9"), 2 * kMaximumProjectNameCharacters},
      {utf8Name(kMaximumProjectNameCharacters + 3, "\xC3\xA9"), 2 * kMaximumProjectNameCharacters},
      {"a" + utf8Name(kMaximumProjectNameCharacters, "\xF0\x9F\x8E\xAC"), 1 + 4 * (kMaximumProjectNameCharacters - 1)},
      // Bytes that are no UTF-8 count one each: a long run of them is cut like any name.
      {std::string(3 * kMaximumProjectNameCharacters, '\x80'), kMaximumProjectNameCharacters},
  };
  for (const Case& c : cases) EXPECT_EQ(projectNameWithinBound(c.name).size(), c.bytes) << c.name.size();
}

class BoundedPackages : public test::TempDirTest {
 protected:
  std::shared_ptr<PosixFileSystem> files = std::make_shared<PosixFileSystem>();
  // Declared after `files`, which it is initialised from; members are built in order of
  // declaration.
  ProjectLibraryStore store{files, dir / "Vorna"};
};

TEST_F(BoundedPackages, APackageOfAbsurdValuesIsNotOpenedButListedWithWhyAndKept) {
  const fs::path package = store.projectsDirectoryURL() / "absurd.vorna";
  ProjectStorageManager storage(package, files);
  // Plain `auto` copies, which leaves the shared sample as it was.
  auto snapshot = sample();
  snapshot.timeline.duration = 1e308;
  snapshot.recovery.timelineDuration = 1e308;
  snapshot.elapsedTime = 1e308;
  // Saving does not check the bounds; the values are refused when they are read.
  storage.save(snapshot);
  storage.save(snapshot);  // a backup of the same

  EXPECT_THROW((void)storage.load(), json::DecodingError);
  const auto listed = store.listProjects();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].opens);
  EXPECT_NE(listed[0].problem.find("is longer than any project"), std::string::npos) << listed[0].problem;
  // The refusal must not cost the user the file: it is still there after both the failed load and
  // the listing.
  EXPECT_TRUE(fs::exists(storage.paths().workspaceJSON));
}

TEST_F(BoundedPackages, RenamingCutsALongNameSoThatThePackageStillOpens) {
  const fs::path package = store.createProject("Demo").packageURL();
  const std::string id = package.stem().string();
  // The spaces are trimmed before the cut. The other way round, the two leading ones would use up
  // part of the 4096 characters and the name would come out as 4094.
  store.renameProject(id, "  " + utf8Name(kMaximumProjectNameCharacters + 10, "\xC3\xA9") + "  ");
  const auto loaded = ProjectStorageManager(package, files).load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->metadata.projectName, utf8Name(kMaximumProjectNameCharacters, "\xC3\xA9"));
  // The name is stored in two places, and the rename has to write the same cut name to both.
  EXPECT_EQ(loaded->recovery.projectName, loaded->metadata.projectName);
}

}  // namespace
}  // namespace vorna
