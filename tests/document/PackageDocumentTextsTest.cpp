/*
 * Compares the texts that the package writers build for the timeline and workspace documents, byte
 * for byte, with what json::encodeDocument gives for the same values. snapshotWithEveryAction
 * supplies the input; the tests go from single texts, through timelines written in ranges with
 * reused buffers and non-finite times that must throw, to packages that ProjectStorageManager
 * saves and that are read back from disk. The general encoder is the yardstick, so a change of
 * format has to reach both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PackageFixtures.hpp"
#include "document/PackageDocumentTexts.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// A recorded snapshot whose timeline holds every kind of action, with awkward numbers.
WorkspaceAutosaveSnapshot snapshotWithEveryAction(int actions = 60) {
  auto s = test::recordedSnapshot("Caf\xC3\xA9 \"live\"", Date(1767225600));
  CompositionState composition = CompositionState::defaultState();
  composition.isInverted = true;
  // 0.30000000000000004 is the double that 0.1 + 0.2 gives and needs all 17 digits to be read back
  // as itself; -1e-7 adds a sign and a size at which number writers tend to switch to an exponent.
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
  // Drops the two actions of recordedSnapshot, so that a count of 0 leaves an empty list. The
  // duration stays 12.5 even when 5000 actions run to 499.9.
  s.timeline.actions.clear();
  for (int i = 0; i < actions; ++i)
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
    // The workspace writer gets the timeline as finished text, with metadata and raw assets
    // encoded beforehand, and must place these pieces so that the result equals encoding the whole
    // snapshot in one go.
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

// Long timelines are written in ranges on several threads, into buffers a save keeps: each
// text must be exactly its encoding whatever the buffers held before, longer or shorter.
TEST(PackageDocumentTexts, ALongTimelineWrittenInRangesIsExactlyItsEncoding) {
  const struct {
    const char* what;
    int actions;
    std::size_t extraThreads;
  } cases[] = {
      {"many ranges", 5000, 3},
      {"fewer actions after more", 2048, 3},
      {"just under two ranges", 2047, 3},
      {"one action", 1, 3},
      {"none", 0, 3},
      {"an odd split", 4097, 3},
      {"no extra thread", 3000, 0},
      {"one extra thread", 3000, 1},
      {"more threads than ranges", 1500, 3},
  };
  std::string text;
  std::vector<std::string> rangeBuffers;
  for (const auto& c : cases) {
    const auto snapshot = snapshotWithEveryAction(c.actions);
    // The number of buffers sets how many extra threads may write. resize keeps the strings that
    // remain, so a text of another length still lies in them; going 3, 0, 1, 3 also drops buffers
    // and adds empty ones.
    rangeBuffers.resize(c.extraThreads);
    writeTimelineDocumentText(snapshot.timeline, text, rangeBuffers);
    EXPECT_EQ(text, json::encodeDocument(snapshot.timeline)) << c.what;
  }
}

TEST(PackageDocumentTexts, ANonFiniteActionTimeInAnyRangeCannotBeWritten) {
  std::string text;
  std::vector<std::string> rangeBuffers(3);
  // The first action, one inside and the last, so that the bad number falls into different ranges.
  // The error has to reach the caller: an exception that leaves a std::thread's function ends the
  // process.
  for (const std::size_t at : {std::size_t{0}, std::size_t{1300}, std::size_t{4999}}) {
    auto snapshot = snapshotWithEveryAction(5000);
    snapshot.timeline.actions[at].timestamp = std::numeric_limits<double>::infinity();
    EXPECT_THROW(writeTimelineDocumentText(snapshot.timeline, text, rangeBuffers), json::EncodingError) << at;
  }
  // The same buffers still give a whole document afterwards.
  const auto good = snapshotWithEveryAction(3000);
  writeTimelineDocumentText(good.timeline, text, rangeBuffers);
  EXPECT_EQ(text, json::encodeDocument(good.timeline));
}

TEST(PackageDocumentTexts, SavesOfLongTimelinesStoreTheirEncodingsAndBackUpThePreviousOne) {
  test::TempDir dir;
  ProjectStorageManager storage(dir / "P.vorna", std::make_shared<PosixFileSystem>());
  const PosixFileSystem files;
  std::string previous;
  for (const int actions : {5000, 2100, 60, 4500}) {
    SCOPED_TRACE(actions);
    const auto snapshot = snapshotWithEveryAction(actions);
    storage.save(snapshot);
    EXPECT_EQ(files.readFile(storage.paths().timelineJSON), json::encodeDocument(snapshot.timeline));
    EXPECT_EQ(files.readFile(storage.paths().workspaceJSON), json::encodeDocument(snapshot));
    // The first save has nothing to rotate, so the backup is compared from the second on: after
    // the save of 2100 actions it must hold the text with 5000.
    if (!previous.empty()) {
      EXPECT_EQ(files.readFile(storage.paths().workspaceBackupJSON), previous);
    }
    previous = json::encodeDocument(snapshot);
  }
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
