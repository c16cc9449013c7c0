#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DecodingErrorKind.hpp"
#include "PackageFixtures.hpp"
#include "document/WorkspaceSummaryDocument.hpp"

namespace vorna {
namespace {

using Kind = json::DecodingError::Kind;

// Replaces the first `from` in `text` with `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

WorkspaceAutosaveSnapshot withoutActions(WorkspaceAutosaveSnapshot snapshot) {
  snapshot.timeline.actions.clear();
  return snapshot;
}

TEST(WorkspaceSummaryDocument, ReadsTheSnapshotWithoutItsActions) {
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
  const std::string text = replaced(json::encodeDocument(test::recordedSnapshot("Summary", Date(1767225600))),
                                    "\"elapsedTime\": 12.5", "\"elapsedTime\": 123456789012345678901234567890");
  const auto whole = json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
  EXPECT_EQ(decodeWorkspaceSummaryDocument(text), withoutActions(whole));
}

}  // namespace
}  // namespace vorna
