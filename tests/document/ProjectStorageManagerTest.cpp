/*
 * Tests how a project package is saved, loaded, renamed and deleted on disk, and how it places
 * microphone, camera and watermark files. A save copies the previous workspace document to a
 * backup and then writes five JSON documents in a fixed order. A load takes workspace.json if it
 * can be read, then the backup, then a rebuild from the separate documents, and marks the last two
 * for recovery. The tests work in a temporary folder through a file system that can be told to
 * fail a chosen operation, and they damage files directly between calls. The snapshots first and
 * second differ, so the content on disk shows which save it came from.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjectingFileSystem.hpp"
#include "PackageFixtures.hpp"
#include "document/EarlierTakeFileError.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using test::FaultInjectingFileSystem;
using test::FileOperation;
using test::readFile;
using test::writeFile;

// The text ends after the colon, so the parser runs out of input before it finds a value.
constexpr std::string_view kCorrupt = "{\"metadata\": ";

// The members are built from top to bottom, each from those above it: package needs dir, storage
// needs package and files, and paths refers to what storage returns. Changing their order would
// use a member before it exists.
class ProjectStorage : public test::TempDirTest {
 protected:
  // The vectors are static so that records which merely refer to them stay valid after the return.
  static ProjectAssetRecords noAssets() {
    static const std::vector<RawRecordingAsset> raw;
    static const std::vector<AudioRecordingAsset> audio;
    return {raw, audio};
  }

  std::shared_ptr<FaultInjectingFileSystem> files = std::make_shared<FaultInjectingFileSystem>();
  fs::path package = dir / "Library" / "Projects" / "Demo.vorna";
  ProjectStorageManager storage{package, files};
  const ProjectPackagePaths& paths = storage.paths();

  // The two snapshots are dated an hour apart (1767229200 - 1767225600 = 3600) and in whole
  // seconds, so they still compare equal after being written and read.
  WorkspaceAutosaveSnapshot first = test::recordedSnapshot("First", Date(1767225600));
  WorkspaceAutosaveSnapshot second = test::recordedSnapshot("Second", Date(1767229200));

  // Reads a document straight from the disk and not through load, so that no fallback can hide
  // what was written.
  template <class T>
  T decode(const fs::path& path) {
    return json::decodeDocument<T>(readFile(path));
  }
};

TEST_F(ProjectStorage, FirstSaveCreatesTheFolderAndFiveDocumentsButNoBackup) {
  storage.save(first);

  // workspace.backup.json is missing from the list because the first save finds no earlier
  // workspace document to copy.
  EXPECT_EQ(test::entryNames(package), (std::vector<std::string>{"assets.json", "project.json", "recovery.json",
                                                                 "timeline.json", "workspace.json"}));
  EXPECT_EQ(decode<ProjectMetadata>(paths.projectJSON), first.metadata);
  EXPECT_EQ(decode<TimelineProject>(paths.timelineJSON), first.timeline);
  EXPECT_EQ(decode<std::vector<RawRecordingAsset>>(paths.assetsJSON), first.rawAssets);
  EXPECT_EQ(decode<ProjectRecoveryMetadata>(paths.recoveryJSON), first.recovery);
  // A fallback would have set needsRecovery, so this equality also shows that workspace.json
  // itself was used.
  EXPECT_EQ(storage.load(), first);
}

TEST_F(ProjectStorage, TheWorkspaceDocumentIsTheSnapshotsOwnEncoding) {
  // Texts that look like the printer's own lines must stay texts.
  first.metadata.projectName = "Line\n  \"timeline\": null\n\t\"quoted\" \u00e9";
  // Two kinds of action and a segment with empty optionals make the timeline part of the document
  // more varied before its bytes are compared.
  first.timeline.actions.push_back({Uuid::random(), 0.5, TimelineActionType::layout(CompositionState::defaultState())});
  first.timeline.actions.push_back(
      {Uuid::random(), 0.75, TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty)});
  first.timeline.segments.push_back({Uuid::random(), std::nullopt, 1, std::nullopt, 0.25});
  storage.save(first);
  // The bytes are compared, not the decoded values, so indentation and line breaks have to match
  // the encoder's output too.
  EXPECT_EQ(readFile(paths.workspaceJSON), json::encodeDocument(first));
  EXPECT_EQ(readFile(paths.timelineJSON), json::encodeDocument(first.timeline));

  // An empty timeline prints on lines of its own as well.
  second.timeline = TimelineProject();
  second.rawAssets.clear();
  storage.save(second);
  EXPECT_EQ(readFile(paths.workspaceJSON), json::encodeDocument(second));
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), json::encodeDocument(first));
}

TEST_F(ProjectStorage, AWorkspaceDocumentChangedSinceTheLastSaveIsCheckedBeforeItIsBackedUp) {
  storage.save(first);
  storage.save(second);
  // After two saves the backup holds the first snapshot. The damaged document must not take its
  // place.
  const std::string goodBackup = readFile(paths.workspaceBackupJSON);
  // Same length as what was written, but no longer a document: its last brace is gone.
  std::string damaged = readFile(paths.workspaceJSON);
  // The next line relies on this: if the text ended in a line break, the closing brace would
  // survive and the document would still be valid.
  ASSERT_EQ(damaged.back(), '}');
  damaged.back() = ' ';
  writeFile(paths.workspaceJSON, damaged);

  storage.save(first);
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), goodBackup);
  // The damage keeps the old document out of the backup, but it does not stop the new one from
  // being written.
  EXPECT_EQ(readFile(paths.workspaceJSON), json::encodeDocument(first));
}

TEST_F(ProjectStorage, EachSaveBacksUpThePreviousWorkspaceDocument) {
  storage.save(first);
  const std::string firstWorkspace = readFile(paths.workspaceJSON);
  storage.save(second);

  EXPECT_EQ(readFile(paths.workspaceBackupJSON), firstWorkspace);
  EXPECT_EQ(storage.load(), second);
  // Documents are written under hidden names first, so a finished save must leave no such file
  // behind.
  EXPECT_TRUE(test::hiddenEntries(package).empty());
}

TEST_F(ProjectStorage, AnUnreadableWorkspaceNeverReplacesAGoodBackup) {
  storage.save(first);
  storage.save(second);
  const std::string goodBackup = readFile(paths.workspaceBackupJSON);
  writeFile(paths.workspaceJSON, kCorrupt);

  WorkspaceAutosaveSnapshot third = test::recordedSnapshot("Third", Date(1767232800));
  storage.save(third);

  // The backup still holds the first snapshot, although the second was saved after it. The backup
  // may fall behind by more than one save, but it stays readable.
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), goodBackup);
  EXPECT_EQ(decode<ProjectMetadata>(paths.projectJSON), third.metadata);
  EXPECT_EQ(decode<WorkspaceAutosaveSnapshot>(paths.workspaceJSON), third);
  EXPECT_EQ(decode<ProjectRecoveryMetadata>(paths.recoveryJSON), third.recovery);
}

TEST_F(ProjectStorage, DatesAreWrittenInWholeSeconds) {
  first.metadata.updatedAt = Date(1772360130.75);  // 2026-03-01T10:15:30.75Z
  storage.save(first);
  // The fraction is cut off and not rounded: 30.75 seconds become 30, where rounding would give
  // 31.
  EXPECT_NE(readFile(paths.projectJSON).find("\"updatedAt\": \"2026-03-01T10:15:30Z\""), std::string::npos);
  EXPECT_EQ(storage.load()->metadata.updatedAt, Date(1772360130));
}

// ---- Load and its fallbacks ----

TEST_F(ProjectStorage, AReadableWorkspaceIsReturnedAsStoredWhateverElseThePackageHolds) {
  storage.save(first);
  storage.save(second);
  writeFile(paths.projectJSON, kCorrupt);
  writeFile(paths.workspaceBackupJSON, kCorrupt);
  // Once workspace.json can be read, neither the damaged project document nor the damaged backup
  // has an influence on the result.
  EXPECT_EQ(storage.load(), second);
}

TEST_F(ProjectStorage, ADamagedWorkspaceFallsBackToTheBackupMarkedForRecovery) {
  storage.save(first);  // paused, needsRecovery false
  storage.save(second);
  writeFile(paths.workspaceJSON, kCorrupt);

  // Saving the second snapshot moved the first into the backup, so the first is what the fallback
  // can offer. Apart from the recovery record it comes back unchanged, and its paused state is
  // kept, whereas a rebuild would turn paused into playback.
  const auto loaded = storage.load();
  ASSERT_TRUE(loaded);
  WorkspaceAutosaveSnapshot expected = first;
  expected.recovery.needsRecovery = true;
  expected.recovery.lastKnownRecordingState = RecordingState::paused;
  EXPECT_EQ(*loaded, expected);
  EXPECT_EQ(loaded->recordingState, RecordingState::paused);
}

TEST_F(ProjectStorage, AnUnreadableWorkspaceFallsBackToTheBackupToo) {
  storage.save(first);
  storage.save(second);
  // The file itself is whole and it is the reading that fails. The pattern does not match
  // workspace.backup.json, because ".backup" stands between the two halves of the name, so the
  // backup can still be read.
  files->failOn(FileOperation::readFile, FaultInjectingFileSystem::nameContains("workspace.json"));
  EXPECT_EQ(storage.load()->metadata, first.metadata);
}

TEST_F(ProjectStorage, BothWorkspaceDocumentsDamagedRebuildsFromTheSeparateDocuments) {
  storage.save(first);
  storage.save(second);
  writeFile(paths.workspaceJSON, kCorrupt);
  writeFile(paths.workspaceBackupJSON, kCorrupt);

  const auto loaded = storage.load();
  ASSERT_TRUE(loaded);
  // The separate documents are written by each save, so a rebuild gives the second snapshot, which
  // is newer than what the lost backup held.
  EXPECT_EQ(loaded->metadata, second.metadata);
  EXPECT_EQ(loaded->timeline, second.timeline);
  ProjectRecoveryMetadata record = second.recovery;  // recovery.json was readable
  record.needsRecovery = true;                       // and the fallback says so
  record.lastKnownRecordingState = RecordingState::playback;
  EXPECT_EQ(loaded->recovery, record);
  EXPECT_EQ(loaded->recordingState, RecordingState::playback);
}

TEST_F(ProjectStorage, AMissingWorkspaceWithoutBackupRebuildsMarkedForRecovery) {
  // After a single save there is no backup, so a missing workspace document leads straight to the
  // rebuild.
  storage.save(second);
  fs::remove(paths.workspaceJSON);
  fs::remove(paths.recoveryJSON);
  writeFile(paths.assetsJSON, kCorrupt);

  const auto loaded = storage.loadPackage();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->source, PackageSnapshotSource::separateDocuments);
  // Starting from a default snapshot makes the comparison strict: whatever is not assigned below
  // has to come out of the rebuild with its default value.
  WorkspaceAutosaveSnapshot expected;
  expected.metadata = second.metadata;
  expected.timeline = second.timeline;
  expected.recordingState = RecordingState::playback;
  // The elapsed time is stored in neither remaining document, so the rebuild takes the length of
  // the timeline.
  expected.elapsedTime = second.timeline.duration;
  expected.compositionState = second.metadata.compositionState;
  // recovery.json is gone as well, so the record is put together from the project and timeline
  // documents. The final true is needsRecovery.
  expected.recovery = {second.metadata.id,       second.metadata.projectName, second.metadata.updatedAt,
                       second.timeline.duration, RecordingState::playback,    true};
  // No audio assets (no microphone file is there), no selection, no edit range, cursor at 0,
  // view toggles on, an undecodable asset list read as empty.
  EXPECT_EQ(loaded->snapshot, expected);
}

TEST_F(ProjectStorage, TheRebuiltStateFollowsTheRecoveryRecordAndIsMarkedForRecovery) {
  struct Case {
    RecordingState recorded;
    RecordingState expected;
  };
  // A recorded state of recording is kept, while paused and idle both become playback.
  for (const Case c :
       {Case{RecordingState::recording, RecordingState::recording},
        Case{RecordingState::paused, RecordingState::playback}, Case{RecordingState::idle, RecordingState::playback}}) {
    second.recovery.lastKnownRecordingState = c.recorded;
    storage.save(second);
    // This removal also keeps the next round free of a backup: its save finds no workspace
    // document to copy, so each round goes through the rebuild.
    fs::remove(paths.workspaceJSON);
    const auto loaded = storage.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->recordingState, c.expected);
    ProjectRecoveryMetadata record = second.recovery;
    record.needsRecovery = true;
    record.lastKnownRecordingState = c.expected;
    EXPECT_EQ(loaded->recovery, record);
    EXPECT_EQ(loaded->rawAssets, second.rawAssets);
    // The second snapshot has audio assets, but no microphone file lies in the package, so the
    // rebuild lists none.
    EXPECT_TRUE(loaded->audioAssets.empty());
  }
}

// Whatever keeps workspace.json from being read, the project opens from the backup whenever
// there is one, else from the separate documents with its microphone file found again by its
// name, and it says that it fell back and why. A microphone file of no segment it names stays
// unnamed (and on disk).
TEST_F(ProjectStorage, AWorkspaceDocumentThatCannotBeReadFallsBackKeepingTheMicrophone) {
  struct Case {
    const char* what;
    // Runs after workspace.json has been removed and puts something else in its place, or leaves
    // it missing.
    std::function<void(const fs::path&)> replace;
    bool backup;
    PackageSnapshotSource source;
    std::string problem;
  };
  // A plain open of a FIFO without a writer would block, and /dev/zero has no end. The load has to
  // recognise both by their file type, or the test would hang.
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false,
       PackageSnapshotSource::separateDocuments, "is not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false,
       PackageSnapshotSource::separateDocuments, "is a symbolic link, which is not followed"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false, PackageSnapshotSource::separateDocuments,
       "is a folder"},
      {"truncated, without a backup",
       [](const fs::path& p) {
         // workspace.json is already gone at this point, so the text comes from the whole copy
         // that the loop keeps beside it.
         const std::string text = readFile(p.parent_path() / "workspace.json.whole");
         writeFile(p, text.substr(0, text.size() / 2));
       },
       false, PackageSnapshotSource::separateDocuments, "is damaged"},
      {"missing beside a valid backup", [](const fs::path&) {}, true, PackageSnapshotSource::backup, "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder or link left by the previous case would get in the way of the next save.
    fs::remove_all(package);
    storage.save(first);
    storage.save(second);  // the first is now the backup
    // The content is not real audio: the file is found by its name, and the test does not need it
    // to be playable.
    writeFile(package / second.audioAssets[0].relativePath, "microphone");
    writeFile(package / "Assets" / "audio-0BADF00D.m4a", "a take no document names");
    writeFile(package / "workspace.json.whole", readFile(paths.workspaceJSON));
    fs::remove(paths.workspaceJSON);
    if (!c.backup) fs::remove(paths.workspaceBackupJSON);
    c.replace(paths.workspaceJSON);

    const auto loaded = storage.loadPackage();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, c.source);
    EXPECT_EQ(loaded->workspaceProblem, c.problem);
    const WorkspaceAutosaveSnapshot& opened = loaded->snapshot;
    EXPECT_TRUE(opened.recovery.needsRecovery);
    if (c.backup) {
      // The backup is used as stored, so its audio assets are the first snapshot's and the files
      // on disk add nothing to them.
      EXPECT_EQ(opened.audioAssets, first.audioAssets);
      EXPECT_EQ(packageFallbackText(*loaded), "Its workspace document is missing; it was opened from its backup.");
    } else {
      // There are two microphone files in the package. A count of one shows that the file matching
      // no segment was left out of the list.
      ASSERT_EQ(opened.audioAssets.size(), 1u);
      EXPECT_EQ(opened.audioAssets[0].relativePath, second.audioAssets[0].relativePath);
      // The asset list on disk covers the raw recordings alone, so the segment of a microphone
      // file has to be worked out from the file's name.
      EXPECT_EQ(opened.audioAssets[0].segmentID, second.audioAssets[0].segmentID);
      EXPECT_EQ(opened.timeline, second.timeline);
      EXPECT_EQ(packageFallbackText(*loaded), "Its workspace document " + c.problem +
                                                  "; it was opened from its project, timeline and asset documents.");
    }
    EXPECT_TRUE(fs::exists(package / "Assets" / "audio-0BADF00D.m4a"));
  }
}

// The workspace's own switches live in the workspace documents alone. A fallback keeps what the
// damaged workspace.json still holds of them (it is newer than its backup), else what a damaged
// backup still holds, and only else the defaults of a rebuild.
TEST_F(ProjectStorage, AFallbackKeepsTheSwitchesThatTheDamagedDocumentsStillHold) {
  // Half of the text no longer parses as a document, but the switches are still expected to be
  // found in the part that remains.
  const auto cutShort = [](const fs::path& p) {
    const std::string whole = readFile(p);
    writeFile(p, whole.substr(0, whole.size() / 2));
  };
  const auto garbled = [](const fs::path& p) { writeFile(p, "{\"isRecordCountdownEnabled\": nul"); };
  // The four values tell where they came from: false, false, false, true is the last save; true,
  // false, true, false is the save before it; true, true, true, false are the defaults of a
  // rebuild. Safe zones alone separates the earlier save from the defaults.
  struct Switches {
    bool countdown, safeZones, preview, muted;
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> workspace;  // none: the last save's stays whole
    std::function<void(const fs::path&)> backup;     // none: no backup
    PackageSnapshotSource source;
    Switches expected;
  } cases[] = {
      {"workspace cut short, no backup",
       cutShort,
       nullptr,
       PackageSnapshotSource::separateDocuments,
       {false, false, false, true}},
      {"workspace cut short, a whole backup of before",
       cutShort,
       [](const fs::path&) {},
       PackageSnapshotSource::backup,
       {false, false, false, true}},
      {"workspace garbled, backup cut short",
       garbled,
       cutShort,
       PackageSnapshotSource::separateDocuments,
       {true, false, true, false}},
      {"workspace a folder, no backup",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       nullptr,
       PackageSnapshotSource::separateDocuments,
       {true, true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(package);
    // Before: safe zones off, the rest at their defaults. Then the last save: everything turned.
    WorkspaceAutosaveSnapshot before = first;
    before.isRecordCountdownEnabled = true;
    before.isSafeZonesVisible = false;
    before.isTransitionPreviewVisible = true;
    before.isAudioMuted = false;
    WorkspaceAutosaveSnapshot last = second;
    last.isRecordCountdownEnabled = false;
    last.isSafeZonesVisible = false;
    last.isTransitionPreviewVisible = false;
    last.isAudioMuted = true;
    storage.save(before);
    storage.save(last);
    if (c.backup) {
      // The case with a whole backup passes a function that does nothing, because an empty one
      // asks for the backup to be removed.
      c.backup(paths.workspaceBackupJSON);
    } else {
      fs::remove(paths.workspaceBackupJSON);
    }
    c.workspace(paths.workspaceJSON);

    const auto loaded = storage.loadPackage();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, c.source);
    const WorkspaceAutosaveSnapshot& opened = loaded->snapshot;
    // In the second case the snapshot comes from the backup, but the switches are still those of
    // the last save, picked out of the shortened workspace document.
    EXPECT_EQ(opened.isRecordCountdownEnabled, c.expected.countdown);
    EXPECT_EQ(opened.isSafeZonesVisible, c.expected.safeZones);
    EXPECT_EQ(opened.isTransitionPreviewVisible, c.expected.preview);
    EXPECT_EQ(opened.isAudioMuted, c.expected.muted);
  }
}

TEST_F(ProjectStorage, ANumberBeyondTheRangeOfADoubleIsADamagedDocument) {
  storage.save(first);
  storage.save(second);
  const std::string goodBackup = readFile(paths.workspaceBackupJSON);
  // Such a number is well-formed JSON, and nlohmann::json reports it as out_of_range and not as a
  // parse_error. Both have to count as damage, or the exception would escape from the load.
  writeFile(paths.workspaceJSON, test::withNumberOutOfRange(readFile(paths.workspaceJSON)));

  // The load falls back to the backup.
  const auto loaded = storage.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->metadata, first.metadata);
  EXPECT_TRUE(loaded->recovery.needsRecovery);

  // Both workspace documents: rebuilt from the separate documents.
  writeFile(paths.workspaceBackupJSON, test::withNumberOutOfRange(goodBackup));
  // Neither workspace document can be read now, so the timeline comes from timeline.json, which
  // the second save wrote.
  const auto rebuilt = storage.load();
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->timeline, second.timeline);

  // Saving over it keeps the backup it cannot read from being replaced, and writes all.
  writeFile(paths.workspaceBackupJSON, goodBackup);
  WorkspaceAutosaveSnapshot third = test::recordedSnapshot("Third", Date(1767232800));
  EXPECT_NO_THROW(storage.save(third));
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), goodBackup);
  EXPECT_EQ(storage.load(), third);

  // A separate document: the same decoding error as any other damage.
  fs::remove(paths.workspaceJSON);
  fs::remove(paths.workspaceBackupJSON);
  writeFile(paths.projectJSON, test::withNumberOutOfRange(readFile(paths.projectJSON)));
  // With both workspace documents gone the rebuild depends on project.json, and there is nothing
  // left to fall back to.
  EXPECT_THROW(storage.load(), json::DecodingError);
}

TEST_F(ProjectStorage, APackageWithoutDocumentsLoadsAsNothingButAnUnreadableOneFails) {
  EXPECT_EQ(storage.load(), std::nullopt);  // no folder at all
  fs::create_directories(package);
  EXPECT_EQ(storage.load(), std::nullopt);  // an empty folder
  // There is no timeline document beside it, so a rebuild is not possible. This counts as no
  // project and not as damage.
  writeFile(paths.projectJSON, json::encodeDocument(first.metadata));
  EXPECT_EQ(storage.load(), std::nullopt);  // a project document alone
  // A damaged workspace with nothing to fall back to is no empty package: opened as one, the
  // first save would write over it.
  writeFile(paths.workspaceJSON, kCorrupt);
  EXPECT_THROW((void)storage.load(), json::DecodingError);
  // The same damaged text now stands as the backup and workspace.json is missing, which must not
  // be taken for an empty package either.
  fs::rename(paths.workspaceJSON, paths.workspaceBackupJSON);
  EXPECT_THROW((void)storage.load(), json::DecodingError) << "a damaged backup alone";
  // The failed loads have neither created nor removed a file.
  EXPECT_EQ(test::entryNames(package), (std::vector<std::string>{"project.json", "workspace.backup.json"}));
}

TEST_F(ProjectStorage, ADamagedProjectDocumentWithoutWorkspaceFailsTheLoad) {
  // A single save leaves no backup, so removing workspace.json makes the load depend on the
  // separate documents.
  storage.save(first);
  fs::remove(paths.workspaceJSON);
  writeFile(paths.projectJSON, kCorrupt);
  EXPECT_THROW(storage.load(), json::DecodingError);

  // This save writes a good project.json again and still makes no backup, since it finds no
  // workspace document. The failure that follows is one of reading, so it arrives as a
  // system_error and not as a DecodingError.
  storage.save(first);
  fs::remove(paths.workspaceJSON);
  files->failOn(FileOperation::readFile, "timeline.json");
  EXPECT_THROW(storage.load(), std::system_error);
}

// ---- Failures while saving ----

const char* const kDocuments[] = {"project.json", "timeline.json", "assets.json", "workspace.json", "recovery.json"};

// Which save a document on disk comes from.
class SaveFailures : public ProjectStorage {
 protected:
  void SetUp() override {
    storage.save(first);
    storage.save(first);  // a backup exists, so the rotation writes too
    // Kept so that a test can show that the rotation did not run at all.
    backupBefore = readFile(paths.workspaceBackupJSON);
  }

  // Compares the bytes with a fresh encoding of each snapshot. "other" means a damaged or mixed
  // document. The first snapshot is tried first, so the second is not encoded when the first
  // already matches.
  std::string origin(const std::string& document) {
    const std::string text = readFile(package / document);
    if (text == readFileOf(first, document)) return "first";
    if (text == readFileOf(second, document)) return "second";
    return "other";
  }

  // The last return serves recovery.json, the one name in kDocuments that is not tested for.
  static std::string readFileOf(const WorkspaceAutosaveSnapshot& s, const std::string& document) {
    if (document == "project.json") return json::encodeDocument(s.metadata);
    if (document == "timeline.json") return json::encodeDocument(s.timeline);
    if (document == "assets.json") return json::encodeDocument(s.rawAssets);
    if (document == "workspace.json") return json::encodeDocument(s);
    return json::encodeDocument(s.recovery);
  }

  // Expects documents before `failed` from the second save, after it from the first, and
  // the failed one from `failedOrigin`.
  void expectStoppedAt(int failed, const std::string& failedOrigin) {
    // The index follows the order in which a save writes its documents, as listed in kDocuments.
    // With failed at 2, documents 0 and 1 are from the second save and 3 and 4 from the first. -1
    // expects the first save throughout, and 5 expects the second, as after a save that ran to its
    // end.
    for (int i = 0; i < 5; ++i) {
      const std::string expected = i < failed ? "second" : i == failed ? failedOrigin : "first";
      EXPECT_EQ(origin(kDocuments[i]), expected) << kDocuments[i];
    }
    EXPECT_TRUE(test::hiddenEntries(package).empty());
  }

  std::string backupBefore;
};

TEST_F(SaveFailures, AFailedStepStopsTheSaveAndKeepsEachDocumentWhole) {
  for (int step = 0; step < 5; ++step) {
    for (const FileOperation operation : {FileOperation::writeNewFile, FileOperation::replaceFile}) {
      SCOPED_TRACE(std::string(kDocuments[step]) + (operation == FileOperation::writeNewFile ? " write" : " rename"));
      // Puts the five documents back to the first snapshot, so the state checked below comes from
      // this round alone.
      storage.save(first);
      // The pattern, for example ".assets.json.", matches the hidden file that is written before
      // the rename. For the workspace document it does not match ".workspace.backup.json.", so the
      // backup rotation is not hit by mistake.
      files->failOn(operation, FaultInjectingFileSystem::nameContains(std::string(".") + kDocuments[step] + "."));
      EXPECT_THROW(storage.save(second), std::system_error);
      // The failure would otherwise hit the save at the start of the next round.
      files->clearFailures();
      expectStoppedAt(step, "first");
    }
  }
}

TEST_F(SaveFailures, AFailedFolderSyncIsReportedAfterTheDocumentWasReplaced) {
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(kDocuments[step]);
    storage.save(first);
    // The rotation's backup write syncs the folder first.
    files->failOn(FileOperation::syncDirectory, FaultInjectingFileSystem::anyPath(), step + 1);
    // The skipped syncs belong to the backup and to the documents before the failing one. For step
    // 2 those of the backup, project.json and timeline.json pass, and the one after assets.json
    // fails.
    EXPECT_THROW(storage.save(second), std::system_error);
    files->clearFailures();
    // The rename comes before the sync, so the failing document already has its new content
    // although the save reports an error. The documents after it are not reached.
    expectStoppedAt(step, "second");
  }
}

TEST_F(SaveFailures, AFolderThatCannotBeCreatedWritesNothing) {
  files->failOn(FileOperation::createDirectories, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(storage.save(second), std::system_error);
  expectStoppedAt(-1, "");
  // The folder is created before the rotation, so the backup is untouched too.
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), backupBefore);
}

TEST_F(SaveFailures, AnEncodingFailureStopsAtItsDocument) {
  // JSON cannot express NaN. project.json does not contain this duration and is written before the
  // timeline fails, which shows that the documents are not all encoded up front.
  second.timeline.duration = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(storage.save(second), json::EncodingError);
  // The check works although the second timeline cannot be encoded: origin finds that
  // timeline.json matches the first snapshot and stops there.
  expectStoppedAt(1, "first");

  // The disk is not reset in between. With a valid duration the timeline is written this time, and
  // the save stops one document later.
  second.timeline.duration = 12.5;
  second.rawAssets.front().duration = std::numeric_limits<double>::infinity();
  EXPECT_THROW(storage.save(second), json::EncodingError);
  expectStoppedAt(2, "first");
}

TEST_F(SaveFailures, BackupRotationFailuresNeverFailTheSave) {
  // Each operation around the backup fails in turn: reading the old workspace document, removing
  // the old backup, and writing and renaming the new one. The names with a leading dot match the
  // hidden file.
  for (const auto& [operation, name] :
       std::vector<std::pair<FileOperation, std::string>>{{FileOperation::readFile, "workspace.json"},
                                                          {FileOperation::removeItem, "workspace.backup.json"},
                                                          {FileOperation::writeNewFile, ".workspace.backup.json."},
                                                          {FileOperation::replaceFile, ".workspace.backup.json."}}) {
    storage.save(first);
    files->failOn(operation, name);
    EXPECT_NO_THROW(storage.save(second));
    files->clearFailures();
    // 5 lies past the last document, so the five are expected from the second save. The helper
    // also checks that the failed rotation left no hidden file.
    expectStoppedAt(5, "");
  }
}

TEST(AtomicFileWrite, NewContentGoesThroughAHiddenFileBesideTheTarget) {
  test::TempDir dir;
  auto files = std::make_shared<FaultInjectingFileSystem>();
  ProjectStorageManager storage(dir / "P.vorna", files);
  const auto snapshot = test::recordedSnapshot("Old", Date(1767225600));
  storage.save(snapshot);

  // The new content goes to a hidden file beside the target before it replaces it.
  files->calls.clear();
  // The package already exists, so this save replaces documents and also writes the backup.
  // Clearing the calls before it keeps the first save out of the record.
  storage.save(test::recordedSnapshot("New", Date(1767229200)));
  bool sawHiddenWrite = false;
  for (const auto& [operation, path] : files->calls) {
    if (operation != FileOperation::writeNewFile) continue;
    // The hidden file has to be in the target's own folder: a rename replaces a file in one step
    // only within one file system.
    EXPECT_EQ(path.parent_path(), dir / "P.vorna");
    EXPECT_EQ(path.filename().string().front(), '.');
    sawHiddenWrite = true;
  }
  // Without this flag the test would pass if the loop had met no write at all.
  EXPECT_TRUE(sawHiddenWrite);
}

// ---- Rename, delete ----

TEST_F(ProjectStorage, RenameSetsBothNamesAndDatesAndBacksUpTheOldWorkspace) {
  storage.save(first);
  const std::string before = readFile(paths.workspaceJSON);
  // The rename acts as a load, a change of name and date in both the metadata and the recovery
  // record, and a save. This is why the old workspace document ends up as the backup.
  storage.updateProjectName("Renamed", Date(1767240000));

  const auto loaded = storage.load();
  EXPECT_EQ(loaded->metadata.projectName, "Renamed");
  EXPECT_EQ(loaded->recovery.projectName, "Renamed");
  EXPECT_EQ(loaded->metadata.updatedAt, Date(1767240000));
  EXPECT_EQ(loaded->recovery.updatedAt, Date(1767240000));
  EXPECT_EQ(loaded->timeline, first.timeline);
  EXPECT_EQ(readFile(paths.workspaceBackupJSON), before);
}

TEST_F(ProjectStorage, RenamingAFallbackSavesItStillMarkedForRecovery) {
  storage.save(first);
  storage.save(second);
  writeFile(paths.workspaceJSON, kCorrupt);
  storage.updateProjectName("Renamed", Date(1767240000));
  const auto loaded = storage.load();
  // The id shows that the renamed project is the one from the backup and not the second snapshot,
  // whose workspace document was damaged.
  EXPECT_EQ(loaded->metadata.id, first.metadata.id);
  // The rename has written a whole workspace.json again, so the mark is read from the document and
  // does not come from another fallback.
  EXPECT_TRUE(loaded->recovery.needsRecovery);
}

TEST_F(ProjectStorage, RenamingAPackageWithoutProjectWritesNothing) {
  EXPECT_NO_THROW(storage.updateProjectName("Renamed", Date(1767240000)));
  // With nothing to load there is nothing to save, so not even the folder is created.
  EXPECT_FALSE(fs::exists(package));
}

TEST_F(ProjectStorage, DeleteRemovesThePackageAndAMissingOneIsNoError) {
  storage.save(first);
  // Media that the storage did not write itself has to go with the package.
  writeFile(paths.assetsDirectory / "clip.mov", "media");
  storage.deletePackage();
  EXPECT_FALSE(fs::exists(package));
  EXPECT_NO_THROW(storage.deletePackage());

  storage.save(first);
  // A missing package is accepted, but a deletion that fails has to be reported, since the files
  // are still there.
  files->failOn(FileOperation::removeAll, FaultInjectingFileSystem::anyPath());
  EXPECT_THROW(storage.deletePackage(), std::system_error);
}

// ---- Microphone files ----

TEST_F(ProjectStorage, AudioLocationsAreNamedBySegmentAndFreedBeforeRecording) {
  // The name takes the first eight digits of the segment's UUID in upper case: 1a2b3c4d becomes
  // audio-1A2B3C4D.m4a.
  const auto segmented = storage.audioRecordingURL(Uuid::parse("1a2b3c4d-0000-4000-8000-000000000001"), noAssets());
  EXPECT_EQ(segmented.relativePath, "Assets/audio-1A2B3C4D.m4a");
  EXPECT_EQ(segmented.url, package / "Assets" / "audio-1A2B3C4D.m4a");
  // Asking for a location also creates the folder, so that a recorder can write there at once.
  EXPECT_TRUE(fs::is_directory(paths.assetsDirectory));

  const auto unsegmented = storage.audioRecordingURL(std::nullopt, noAssets());
  EXPECT_EQ(unsegmented.relativePath, "Assets/audio-unsegmented.m4a");

  writeFile(unsegmented.url, "an old take");
  // The location is the same as before. No record names the old take, so it is removed and not
  // avoided with a new name.
  EXPECT_EQ(storage.audioRecordingURL(std::nullopt, noAssets()), unsegmented);
  EXPECT_FALSE(fs::exists(unsegmented.url));
}

// A location is freed for a new take only when no asset record names the file there: the media
// of an earlier take is never removed, whoever asks for the location.
TEST_F(ProjectStorage, RecordingLocationsNeverRemoveAFileAnAssetNames) {
  const RawRecordingAsset raw{.id = Uuid::random(),
                              .sourceID = SourceID::source2,
                              .segmentID = std::nullopt,
                              .kind = SourceKind::cameraCapture,
                              .relativePath = "Assets/unsegmented-source2-cameraCapture.mov",
                              .createdAt = Date::now(),
                              .duration = 1.0,
                              .sourceAspectRatio = std::nullopt};
  // The path is spelled with an extra "./". A plain text comparison would not match it with the
  // location's name and would free a file that belongs to an asset.
  const AudioRecordingAsset audio{.id = Uuid::random(),
                                  .segmentID = std::nullopt,
                                  .inputID = "mic",
                                  .inputName = "Mic",
                                  .relativePath = "Assets/./audio-unsegmented.m4a",
                                  .createdAt = Date::now(),
                                  .duration = 1.0};
  const std::vector<RawRecordingAsset> raws{raw};
  const std::vector<AudioRecordingAsset> audios{audio};
  struct Case {
    const char* what;
    bool microphone;
    bool named;
  };
  for (const Case& c :
       {Case{"an unnamed microphone file is freed", true, false}, Case{"a named microphone file stays", true, true},
        Case{"an unnamed slot file is freed", false, false}, Case{"a named slot file stays", false, true}}) {
    SCOPED_TRACE(c.what);
    const ProjectAssetRecords records = c.named ? ProjectAssetRecords{raws, audios} : noAssets();
    // The lambda puts off the call, so that the same request can run inside the try block or as a
    // plain call.
    const auto locate = [&] {
      return c.microphone
                 ? storage.audioRecordingURL(std::nullopt, records)
                 : storage.rawRecordingURL(std::nullopt, SourceID::source2, SourceKind::cameraCapture, records);
    };
    const fs::path file =
        paths.assetsDirectory / (c.microphone ? "audio-unsegmented.m4a" : "unsegmented-source2-cameraCapture.mov");
    writeFile(file, "an earlier take");
    if (c.named) {
      try {
        locate();
        // Reached when no exception was thrown. EXPECT_THROW would not do here, because the
        // error's text and file are examined as well.
        ADD_FAILURE() << "the location was freed";
      } catch (const EarlierTakeFileError& error) {
        EXPECT_EQ(error.errorDescription(), "A file of an earlier take is in the way.");
        EXPECT_EQ(error.file(), file);
      }
      EXPECT_EQ(readFile(file), "an earlier take");
    } else {
      const RecordingFileLocation location = locate();
      EXPECT_EQ(location.url, file);
      EXPECT_EQ(location.relativePath, "Assets/" + file.filename().string());
      EXPECT_FALSE(fs::exists(file));
    }
    // The next case starts without the folder and so without the file of this one.
    fs::remove_all(paths.assetsDirectory);
  }
}

TEST_F(ProjectStorage, AudioLocationFailuresAreThrown) {
  // A plain file with the folder's name makes it impossible to create the folder.
  writeFile(paths.assetsDirectory, "a file where the folder belongs");
  EXPECT_THROW(storage.audioRecordingURL(std::nullopt, noAssets()), std::system_error);

  fs::remove(paths.assetsDirectory);
  writeFile(paths.assetsDirectory / "audio-unsegmented.m4a", "an old take");
  // If the old take cannot be removed, the caller must get an error and not a location that is
  // still occupied.
  files->failOn(FileOperation::removeItem, "audio-unsegmented.m4a");
  EXPECT_THROW(storage.audioRecordingURL(std::nullopt, noAssets()), std::system_error);
}

// ---- Custom watermark ----

class Watermarks : public ProjectStorage {
 protected:
  // A missing folder counts as an empty list, so the tests can ask before the first import and
  // after a removal.
  std::vector<std::string> stored() {
    return fs::exists(paths.watermarkAssetsDirectory) ? test::entryNames(paths.watermarkAssetsDirectory)
                                                      : std::vector<std::string>{};
  }
};

TEST_F(Watermarks, ImportCopiesTheImageUnderANewNameWithALowerCaseExtension) {
  const fs::path source = dir / "Pictures" / "Logo.PNG";
  writeFile(source, "png bytes");

  const std::string relative = storage.importCustomWatermark(source);
  // 36 is the length of a UUID as text and 4 that of ".png".
  ASSERT_EQ(relative.size(), std::string("Assets/Watermarks/custom-watermark-").size() + 36 + 4);
  EXPECT_EQ(relative.rfind("Assets/Watermarks/custom-watermark-", 0), 0u);
  // The prefix is 35 characters long, so the UUID takes positions 35 to 70 and the extension
  // starts at 71.
  EXPECT_TRUE(Uuid::parse(relative.substr(35, 36)));
  EXPECT_EQ(relative.substr(71), ".png");
  EXPECT_EQ(readFile(package / relative), "png bytes");
  EXPECT_EQ(readFile(source), "png bytes");
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(Watermarks, ANewImportReplacesEveryEarlierFile) {
  writeFile(dir / "mark", "no extension");
  writeFile(dir / "other.jpg", "jpg");
  storage.importCustomWatermark(dir / "other.jpg");
  writeFile(paths.watermarkAssetsDirectory / ".hidden", "stray");

  const std::string relative = storage.importCustomWatermark(dir / "mark");
  // A source without an extension is stored as .png.
  EXPECT_EQ(relative.substr(relative.size() - 4), ".png");
  // The new file stands alone: the earlier .jpg and the hidden stray are both gone.
  EXPECT_EQ(stored(), (std::vector<std::string>{fs::path(relative).filename().string()}));
}

TEST_F(Watermarks, ReimportingTheCurrentImageKeepsIt) {
  writeFile(dir / "logo.png", "logo");
  const std::string current = storage.importCustomWatermark(dir / "logo.png");
  // The source is the very file that the import replaces, so its content has to be copied before
  // the earlier files are removed.
  const std::string again = storage.importCustomWatermark(package / current);
  EXPECT_EQ(readFile(package / again), "logo");
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(Watermarks, AFailedImportLeavesTheCurrentImageInPlace) {
  writeFile(dir / "logo.png", "logo");
  const std::string current = storage.importCustomWatermark(dir / "logo.png");
  const auto before = stored();

  // A source that cannot be read, a copy that cannot be written or renamed, a folder that
  // cannot be listed once the copy is made.
  EXPECT_THROW(storage.importCustomWatermark(dir / "missing.png"), std::system_error);
  // The failed listing comes when the new copy already has its final name, so the import has to
  // take that copy away again for the folder to look as before.
  for (const FileOperation operation :
       {FileOperation::writeNewFile, FileOperation::replaceFile, FileOperation::listDirectory}) {
    files->failOn(operation, FaultInjectingFileSystem::anyPath());
    EXPECT_THROW(storage.importCustomWatermark(dir / "logo.png"), std::system_error);
    files->clearFailures();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(readFile(package / current), "logo");
  }
}

TEST_F(Watermarks, RemovalDeletesEveryEntryAndAMissingFolderIsNoError) {
  EXPECT_NO_THROW(storage.removeCustomWatermarks());
  // Removing watermarks from a package that does not exist must not create it.
  EXPECT_FALSE(fs::exists(package));

  writeFile(dir / "logo.png", "logo");
  storage.importCustomWatermark(dir / "logo.png");
  writeFile(paths.watermarkAssetsDirectory / ".hidden", "stray");
  storage.removeCustomWatermarks();
  EXPECT_TRUE(stored().empty());
  // The entries are removed but the folder itself stays.
  EXPECT_TRUE(fs::is_directory(paths.watermarkAssetsDirectory));
}

}  // namespace
}  // namespace vorna
