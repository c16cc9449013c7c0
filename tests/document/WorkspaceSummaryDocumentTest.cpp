/*
 * Checks the reader that gives a workspace snapshot without its timeline actions, mostly by
 * holding it against the reader of the whole snapshot. Documents are made by encoding a fixture
 * and then editing the text, and both readers have to agree on the value or on the error kind. The
 * one allowed difference lies inside the actions array, whose elements the summary reader does not
 * examine. The last test adds reuse: one reader object goes through documents of different length
 * and condition and must match a fresh read each time.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>

#include "DecodingErrorKind.hpp"
#include "PackageFixtures.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/WorkspaceSummaryDocument.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using Kind = json::DecodingError::Kind;

// Replaces the first `from` in `text` with `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Without this check, a change in how documents are written would leave the text undamaged and
  // the case would test nothing. EXPECT is used because ASSERT cannot return from a function that
  // gives a value.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Builds the expected result. The snapshot is taken by value, so the caller's one keeps its
// actions.
WorkspaceAutosaveSnapshot withoutActions(WorkspaceAutosaveSnapshot snapshot) {
  snapshot.timeline.actions.clear();
  return snapshot;
}

TEST(WorkspaceSummaryDocument, ReadsTheSnapshotWithoutItsActions) {
  // The quotes, the line break and the non-ASCII letter make the summary reader handle escaped and
  // multi-byte text.
  WorkspaceAutosaveSnapshot snapshot = test::recordedSnapshot("Summary \"quoted\"\n\u00e9", Date(1767225600));
  snapshot.metadata.exportSettings.framesPerSecond = -3;  // a negative integer stays one
  const std::string text = json::encodeDocument(snapshot);
  EXPECT_EQ(decodeWorkspaceSummaryDocument(text), withoutActions(snapshot));
  EXPECT_EQ(decodeWorkspaceSummaryDocument(text),
            withoutActions(json::decodeDocument<WorkspaceAutosaveSnapshot>(text)));
}

TEST(WorkspaceSummaryDocument, ActionsAreOnlyCheckedToBeAnArray) {
  const WorkspaceAutosaveSnapshot snapshot = test::recordedSnapshot("Summary", Date(1767225600));
  const std::string text = json::encodeDocument(snapshot);
  const std::size_t actions = text.find("\"actions\": [");
  ASSERT_NE(actions, std::string::npos);
  // An action the full reader refuses does not matter here.
  std::string damagedAction = text;
  // The inserted object ends in a comma and becomes the first element. The array must therefore
  // already hold an action, or the comma would make the text invalid JSON.
  damagedAction.insert(actions + std::string("\"actions\": [").size(), "{\"unknown\": 1},");
  EXPECT_EQ(decodeWorkspaceSummaryDocument(damagedAction), withoutActions(snapshot));
  // Actions that are no array fail as they would in the whole snapshot.
  const std::string notAnArray = replaced(text, "\"actions\": [", "\"actions\": 5, \"other\": [");
  EXPECT_EQ(test::decodingErrorKind([&] { decodeWorkspaceSummaryDocument(notAnArray); }), Kind::typeMismatch);
  EXPECT_EQ(test::decodingErrorKind([&] { json::decodeDocument<WorkspaceAutosaveSnapshot>(notAnArray); }),
            Kind::typeMismatch);
}

TEST(WorkspaceSummaryDocument, FailsLikeTheWholeSnapshotOutsideTheActions) {
  const std::string text = json::encodeDocument(test::recordedSnapshot("Summary", Date(1767225600)));
  struct Case {
    const char* what;
    std::string text;
    Kind kind;
  };
  // A member is removed by renaming its key, which leaves the syntax intact. Half a document and
  // an empty one are no JSON and give dataCorrupted, while [] parses well and fails on its type.
  const Case cases[] = {
      {"not JSON", text.substr(0, text.size() / 2), Kind::dataCorrupted},
      {"no document", "", Kind::dataCorrupted},
      {"an array", "[]", Kind::typeMismatch},
      {"no recovery record", replaced(text, "\"recovery\":", "\"recoveryRecord\":"), Kind::keyNotFound},
      {"a null recording state", replaced(text, "\"recordingState\": \"paused\"", "\"recordingState\": null"),
       Kind::valueNotFound},
      {"a text for a number", replaced(text, "\"elapsedTime\": 12.5", "\"elapsedTime\": \"12.5\""), Kind::typeMismatch},
      {"no timeline", replaced(text, "\"timeline\":", "\"timelines\":"), Kind::keyNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::decodingErrorKind([&] { decodeWorkspaceSummaryDocument(c.text); }), c.kind);
    EXPECT_EQ(test::decodingErrorKind([&] { json::decodeDocument<WorkspaceAutosaveSnapshot>(c.text); }), c.kind);
  }
}

TEST(WorkspaceSummaryDocument, NumbersBeyondSixtyFourBitsAreReadAsTheWholeReaderReadsThem) {
  // The number has 30 digits, while the largest unsigned 64-bit integer has 20. It cannot be held
  // as an integer, and both readers must arrive at the same floating-point value.
  const std::string text = replaced(json::encodeDocument(test::recordedSnapshot("Summary", Date(1767225600))),
                                    "\"elapsedTime\": 12.5", "\"elapsedTime\": 123456789012345678901234567890");
  const auto whole = json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
  EXPECT_EQ(decodeWorkspaceSummaryDocument(text), withoutActions(whole));
}

// A listing reads every package with one reader: what it gives for each document must not
// depend on what it read before, longer or shorter, readable or not.
TEST(WorkspaceSummaryDocument, OneReaderForManyDocumentsReadsEachAsAFreshOne) {
  // The 200 extra segments make this text far longer than the short one, so anything left over
  // from it would show in the next read.
  WorkspaceAutosaveSnapshot longer = test::recordedSnapshot("Longer", Date(1767225600));
  for (int i = 0; i < 200; ++i)
    longer.timeline.segments.push_back({Uuid::random(), std::nullopt, 20.0 + i, 20.5 + i, 0});
  const std::string longText = json::encodeDocument(longer);
  const std::string shortText = json::encodeDocument(test::recordedSnapshot("Short", Date(1767229200)));
  // The order matters: the short text follows the long one and then a broken one, and the long one
  // returns after two failures. Leftover data and leftover errors would both be seen.
  const std::string texts[] = {
      longText,
      shortText,
      longText.substr(0, longText.size() - 40),  // cut short: not JSON
      shortText,
      replaced(shortText, "\"elapsedTime\": 12.5", "\"elapsedTime\": 123456789012345678901234567890"),
      "",
      "[]",
      longText,
  };
  test::TempDir dir;
  const PosixFileSystem files;
  // Declared outside the loop on purpose, since its reuse is what is being tested.
  WorkspaceSummaryReader reader;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(i);
    const std::string& text = texts[i];
    // Exactly one of the two is set after the try block: `fresh` is assigned only if decoding
    // returns, `freshFailure` only if it throws.
    std::optional<WorkspaceAutosaveSnapshot> fresh;
    std::optional<Kind> freshFailure;
    try {
      fresh = decodeWorkspaceSummaryDocument(text);
    } catch (const json::DecodingError& e) {
      freshFailure = e.kind();
    }
    // Takes the read as a callable, not a result, so that an expected exception is raised inside
    // decodingErrorKind.
    const auto expectSame = [&](auto read) {
      if (fresh) {
        EXPECT_EQ(read(), *fresh);
      } else {
        EXPECT_EQ(test::decodingErrorKind([&] { read(); }), *freshFailure);
      }
    };
    expectSame([&] { return reader.decode(text); });
    // The same path is overwritten in each round, so a result remembered by file name would be
    // wrong from the second round on.
    test::writeFile(dir / "workspace.json", text);
    expectSame([&] { return reader.decodeFile(files, dir / "workspace.json"); });
  }
  // A file that cannot be opened is a system error, not a DecodingError, so a caller can tell it
  // from a damaged document.
  EXPECT_THROW(reader.decodeFile(files, dir / "missing.json"), std::system_error);
}

}  // namespace
}  // namespace vorna
