#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "PackageFixtures.hpp"
#include "document/PackageDocumentTexts.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// A recorded snapshot whose timeline holds every kind of action, with awkward numbers.
WorkspaceAutosaveSnapshot snapshotWithEveryAction() {
  auto s = test::recordedSnapshot("Caf\xC3\xA9 \"live\"", Date(1767225600));
  CompositionState composition = CompositionState::defaultState();
  composition.isInverted = true;
  composition.framing(SourceID::source2).position = {0.30000000000000004, -1e-7};
  const PopupState popup{SourceID::source2, SourceID::source1};
  const TimelineActionType types[] = {
      TimelineActionType::layout(composition),
      TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty),
      TimelineActionType::framing(SourceID::source2, composition.framing(SourceID::source2)),
      TimelineActionType::popup(popup),
      TimelineActionType::popup(std::nullopt),
      TimelineActionType::visibility(SourceID::source1, false),
  };
  s.timeline.actions.clear();
  for (int i = 0; i < 60; ++i)
    s.timeline.actions.push_back({Uuid::random(), i * 0.1, types[static_cast<std::size_t>(i) % std::size(types)]});
  return s;
}

TEST(PackageDocumentTexts, AreExactlyTheDocumentsEncodings) {
  const struct {
    const char* what;
    WorkspaceAutosaveSnapshot snapshot;
  } cases[] = {
      {"every kind of action", snapshotWithEveryAction()},
      {"no actions", test::emptySnapshot("Empty", Date(1767225600))},
      {"the fixture", test::recordedSnapshot("Plain", Date(1767225600))},
  };
  for (const auto& c : cases) {
    const std::string timeline = timelineDocumentText(c.snapshot.timeline);
    EXPECT_EQ(timeline, json::encodeDocument(c.snapshot.timeline)) << c.what;
    EXPECT_EQ(workspaceDocumentText(c.snapshot, json::encodeValue(c.snapshot.metadata), timeline,
                                    json::encodeValue(c.snapshot.rawAssets)),
              json::encodeDocument(c.snapshot))
        << c.what;
  }
}

TEST(PackageDocumentTexts, ANonFiniteActionTimeCannotBeWritten) {
  auto snapshot = snapshotWithEveryAction();
  snapshot.timeline.actions[37].timestamp = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(timelineDocumentText(snapshot.timeline), json::EncodingError);
}

TEST(PackageDocumentTexts, ASavedPackageLoadsAsItWasSaved) {
  test::TempDir dir;
  ProjectStorageManager storage(dir / "P.vorna", std::make_shared<PosixFileSystem>());
  const auto snapshot = snapshotWithEveryAction();
  storage.save(snapshot);
  storage.save(snapshot);  // the second save rotates the first one's text into the backup
  EXPECT_EQ(storage.load(), snapshot);
  const PosixFileSystem files;
  EXPECT_EQ(json::decodeDocument<WorkspaceAutosaveSnapshot>(files.readFile(storage.paths().workspaceBackupJSON)),
            snapshot);
  EXPECT_EQ(json::decodeDocument<TimelineProject>(files.readFile(storage.paths().timelineJSON)), snapshot.timeline);
}

}  // namespace
}  // namespace vorna
