// Restore of an opened project from crafted packages, the media check that follows it, and the
// recovery dialog's Continue and Discard, with real files in the package and the real storage
// (failures injected through the file system).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <map>

#include "SourcesTestSupport.hpp"
#include "WorkspaceTestSupport.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "document/FaultInjectingFileSystem.hpp"
#include "document/Json.hpp"
#include "document/RecordingFileNames.hpp"
#include "media/Muxer.hpp"
#include "media/VideoFileWriter.hpp"
#include "media/VideoFrame.hpp"
#include "support/FilePermissionsEnforced.hpp"
#include "support/MediaFixtures.hpp"
#include "workspace/WorkspaceRecovery.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::FaultInjectingFileSystem;
using test::FileOperation;
using test::WorkspaceModelTest;

// Kept distinct from the 150 % level the tests also use, so the zoom found after a restore shows
// which of two zoom actions survived the cut.
constexpr ZoomLevel kZoomedIn = ZoomLevel::twoHundred;

// Each test crafts a package in the same order: media files first, then a snapshot that names
// them, then save(), then any damage done to the documents behind the store's back. Only after
// that is a model opened, because the restore starts as the model is made. The fixture's store
// also serves the later checks, by way of its document paths.
class RecoveryTest : public WorkspaceModelTest {
 protected:
  // The media helpers write straight into Assets before the first save, so the folder has to exist
  // by then. No base SetUp is called from here, so anything the base fixture needs, the store
  // included, must be ready once it is constructed.
  void SetUp() override { std::filesystem::create_directories(store->paths().assetsDirectory); }

  // A small real video (or a file of the given text) in the package's Assets folder.
  std::string video(const std::string& name, double seconds = 0.3) const {
    // At 25 pictures a second one picture lasts 0.04 s, which is the tolerance of 1.0 / 25 the
    // tests allow when they compare a kept end with a file's length. The result is the path
    // relative to the package, the form in which asset records name their files.
    test::VideoSpec spec;
    spec.width = 32;
    spec.height = 32;
    spec.fps = 25;
    spec.seconds = seconds;
    test::writeTestVideo(store->packageURL() / "Assets" / name, spec);
    return "Assets/" + name;
  }
  // A take of `frames` pictures of a small canvas as the recorders write it (fragmented), but
  // every picture a key frame and so a fragment of its own: reading how far it plays reads the
  // index of each fragment in turn, as for a long take.
  std::string manyFragments(const std::string& name, int frames) const {
    // The settings come from the recorder's own function for a 16 by 16 canvas, and only the key
    // frame interval and the thread count are changed. The frame further down takes its size from
    // these settings rather than from the canvas, so the two cannot disagree.
    VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(16, 16));
    settings.keyFrameInterval = 1;
    settings.threadCount = 1;
    VideoFileWriter writer(
        MuxerSettings{.path = store->packageURL() / "Assets" / name, .container = "mp4", .fragmented = true}, settings);
    VideoFrame frame(PixelFormat::yuv420p, settings.width, settings.height, 0);
    // Plane 0 has the full height and the two colour planes half of it, as yuv420p lays them out.
    // Rows are reached through the stride, which may be wider than the picture. The fill value
    // moves on with each picture and wraps at 256: picture 300, plane 1 gives 301 & 0xff = 45.
    for (int i = 0; i < frames; ++i) {
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? settings.height : settings.height / 2;
        for (int y = 0; y < rows; ++y)
          std::memset(frame.plane(plane) + static_cast<std::ptrdiff_t>(y) * frame.stride(plane), (i + plane) & 0xff,
                      static_cast<std::size_t>(frame.stride(plane)));
      }
      // Time stamps are in microseconds, about 1/30 s apart. For 2400 pictures the last one starts
      // at 2399 * 33,333 = 79,965,867, so the file plays for close to 80 s. The 64-bit cast comes
      // before the multiplication and so keeps the product from overflowing an int for larger
      // counts.
      writer.write(frame, static_cast<std::int64_t>(i) * 33'333);
    }
    // The file has to be complete before its path is handed out, since the caller saves a snapshot
    // naming it and opens a model on it soon after.
    writer.finish();
    return "Assets/" + name;
  }
  // Gives a file that exists and can be read but holds no media. The restore treats this
  // differently from a path with no file behind it and from a file it may not read, and the dialog
  // has separate wording for the three.
  std::string textFile(const std::string& name) const {
    test::writeFile(store->packageURL() / "Assets" / name, "not a movie");
    return "Assets/" + name;
  }
  // The id is random on each call, so two calls with the same arguments give unequal assets. A
  // test that compares the model's records with what it saved must keep the value returned here.
  // The path is taken as given and may name a file that does not exist.
  static RawRecordingAsset raw(SourceID slot, std::optional<Uuid> segment, std::string path) {
    RawRecordingAsset asset;
    asset.id = Uuid::random();
    asset.sourceID = slot;
    asset.segmentID = segment;
    asset.relativePath = std::move(path);
    return asset;
  }
  // As raw(), but a sound record has no source slot: it is tied to its take by the segment id
  // alone. The tests show that sound files do not enter the count of missing raw media, though the
  // dialog names those of the interrupted take.
  static AudioRecordingAsset audio(std::optional<Uuid> segment, std::string path) {
    AudioRecordingAsset asset;
    asset.id = Uuid::random();
    asset.segmentID = segment;
    asset.relativePath = std::move(path);
    return asset;
  }

  // A saved workspace of the project "Demo" with bound sources and a microphone.
  static WorkspaceAutosaveSnapshot snapshot(TimelineProject timeline, RecordingState state, bool needsRecovery) {
    // The values set here differ from what a fresh project has and from what most restores end
    // with, so a check can tell a restored value from a default. Safe zones and countdown are off,
    // for example, while a new project has both on.
    WorkspaceAutosaveSnapshot s;
    s.metadata = newProjectMetadata(Date(1767225600));
    s.metadata.projectName = "Demo";
    s.metadata.source1.kind = SourceKind::cameraCapture;
    s.metadata.source1.displayName = "Camera";
    s.metadata.audioInput = AudioInputDefinition{"mic", "Microphone"};
    s.timeline = std::move(timeline);
    s.recordingState = state;
    // Neither time matches where an interrupted take is cut. A test that finds 12.0 for both after
    // the restore knows they were set from the cut timeline and not copied from the snapshot.
    s.elapsedTime = 3;
    s.playbackTime = 1;
    s.isSafeZonesVisible = false;
    s.isRecordCountdownEnabled = false;
    // This id belongs to no segment of the timeline. Together with the edit range below it lets a
    // test see that the restored model starts without a selection and without a range.
    s.selectedSegmentID = Uuid::random();
    s.editRangeStart = 0.5;
    s.editRangeEnd = 1.0;
    // The duration is read from s.timeline because the parameter was moved from above. The record
    // must agree with the snapshot on id, state and duration, so it is built last, from the fields
    // already set.
    s.recovery = {s.metadata.id, "Demo", Date(1767225600), s.timeline.duration, state, needsRecovery};
    return s;
  }
  // One segment fills the whole timeline. In these initializers the third value is the start, the
  // fourth the end and the fifth the media start; an end of std::nullopt is what makes a segment
  // open, that is, an interrupted take. Tests push such a segment after this one.
  static TimelineProject closedTimeline(const Uuid& segment, double duration = 4) {
    TimelineProject t = TimelineProject::empty();
    t.duration = duration;
    t.segments.push_back({segment, std::nullopt, 0, duration, 0});
    return t;
  }

  // Writes through the real storage, so the documents are laid out as the application leaves them.
  // A second call turns the first call's workspace document into the backup, so a test that needs
  // a package without a backup must save only once.
  void save(const WorkspaceAutosaveSnapshot& s) { store->save(s); }
  // Lets the media check and the waveform loads that the restore started run to their end.
  static void settle(RecordingWorkspaceModel& model) {
    // Lets the event loop start the loads before they are polled. Without this wait the poll could
    // find no load running merely because none had begun yet, and would return at once.
    QTest::qWait(50);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // The list is asked for afresh on each poll, since the media check may drop records
          // while this waits. With no sound records the condition holds at once and only the two
          // fixed waits remain.
          for (const AudioRecordingAsset& a : model.audioAssets())
            if (model.waveforms().isLoadingAudioWaveform(a.id)) return false;
          return true;
        },
        20000));
    // The poll above looks at waveforms only, so the media check gets this fixed time to deliver
    // its result. Checks made after settle() rely on that result having arrived.
    QTest::qWait(400);
  }
};

// The package folder is there, with an empty Assets folder from SetUp, but holds no document. That
// must read as a fresh start (ready) and not as a failed load (unavailable), which is the next
// test.
TEST_F(RecoveryTest, APackageWithoutDocumentsChangesNothing) {
  auto model = makeModel();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave ready");
  EXPECT_EQ(model->timeline(), TimelineProject::empty());
  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
}

// The two documents fail in different ways: the first is not JSON at all, the second is valid JSON
// but an array. The exact bytes are compared afterwards, so even a rewrite with equal meaning
// would be noticed.
TEST_F(RecoveryTest, APackageThatCannotBeLoadedIsUnavailableAndLeftAlone) {
  test::writeFile(store->paths().projectJSON, "{ broken");
  test::writeFile(store->paths().timelineJSON, "[]");
  auto model = makeModel();
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave unavailable");
  EXPECT_EQ(model->timeline(), TimelineProject::empty());
  EXPECT_EQ(model->projectMetadata().projectName, "Untitled Vorna Project");
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(test::readFile(store->paths().projectJSON), "{ broken");
  EXPECT_FALSE(std::filesystem::exists(store->paths().workspaceJSON));
  // The ASSERT stops the test if no reason was recorded, because the next line dereferences the
  // optional.
  ASSERT_TRUE(model->restore().packageLoadFailure().has_value());
  EXPECT_FALSE(model->restore().packageLoadFailure()->empty());

  // Its documents may still hold the project: no save and no close writes over them, and the
  // close does not discard the package as an empty project.
  model->setIsAudioMuted(true);
  // The mute set just before is a real change, so this save has something to write. The close that
  // follows is run to its end before the files are read, so a write it had queued would show up in
  // the checks.
  model->autosave(false);
  ASSERT_TRUE(test::runToEnd(model->closeWorkspace()));
  EXPECT_EQ(test::readFile(store->paths().projectJSON), "{ broken");
  EXPECT_EQ(test::readFile(store->paths().timelineJSON), "[]");
  EXPECT_FALSE(std::filesystem::exists(store->paths().workspaceJSON));
}

// workspace.json, the only document that names microphone files, cannot be read and there is
// no backup: the project opens from its other documents with its microphone found again by its
// name, says that it fell back and why, and the next save names the microphone again.
TEST_F(RecoveryTest, AnUnreadableWorkspaceDocumentOpensWithItsMicrophoneAndSaysItFellBack) {
  // Saved as paused and with no need of recovery, so the recovery wording checked below comes from
  // the fallback alone and not from the saved flag.
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment, 0.3), RecordingState::paused, false);
  s.rawAssets = {raw(SourceID::source1, segment, video("take-source1.mp4"))};
  // The name is derived from the segment's id, and that is the only link left once the workspace
  // document is gone. A file with a freely chosen name could not be matched to its segment again.
  const std::string microphone = kAssetsRelativePrefix + audioRecordingFileName(segment);
  test::writeTestTone(store->packageURL() / microphone, test::ToneSpec{});
  s.audioAssets = {audio(segment, microphone)};
  save(s);
  const std::string whole = test::readFile(store->paths().workspaceJSON);
  // Half of the document is cut off, as a write that broke off would leave it. The store is
  // bypassed and save() ran only once, so there is no backup to fall back on and the other
  // documents have to serve.
  test::writeFile(store->paths().workspaceJSON, whole.substr(0, whole.size() / 2));

  auto model = makeModel();
  ASSERT_EQ(model->audioAssets().size(), 1u) << "the Audio lane stays";
  EXPECT_EQ(model->audioAssets()[0].relativePath, microphone);
  EXPECT_EQ(model->audioAssets()[0].segmentID, segment);
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered autosave");
  ASSERT_TRUE(model->restore().isRecoveryDialogPresented());
  const std::string message = model->restore().recoveryDialogMessage();
  EXPECT_TRUE(message.starts_with("Vorna found an interrupted autosave for Demo.")) << message;
  EXPECT_TRUE(message.ends_with(
      " Its workspace document is damaged; it was opened from its project, timeline and asset documents."))
      << message;
  settle(*model);

  model->restore().confirmRecovery();
  finishAutosaves();
  // The document is decoded directly instead of being loaded through the store. Loading might fall
  // back to the other documents and find the microphone by its name, which would hide a save that
  // failed to name it.
  const auto saved = json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(store->paths().workspaceJSON));
  ASSERT_EQ(saved.audioAssets.size(), 1u);
  EXPECT_EQ(saved.audioAssets[0].relativePath, microphone);
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / microphone));
}

// The open take starts at 12.0 and none of its files plays, so the timeline is cut back to 12.0.
// The entries are placed before, at and after that point to show on which side of the cut each
// falls.
TEST_F(RecoveryTest, AnInterruptedTakeIsCutOffAndOfferedForRecovery) {
  const Uuid first = Uuid::random(), open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 15.3;
  t.segments = {{first, std::nullopt, 0, 12.0, 0}, {open, std::nullopt, 12.0, std::nullopt, 0}};
  // Only the action at 5.0 survives. The one at exactly 12.0 goes with the take, because the cut
  // keeps what lies strictly before it; otherwise the discarded take's opening zoom would stay in
  // force at the new end.
  t.actions = {{Uuid::random(), 5.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)},
               {Uuid::random(), 12.0, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)},
               {Uuid::random(), 14.0, TimelineActionType::visibility(SourceID::source2, false)}};
  // The same rule as for the actions: 3.0 stays, while 12.0, which is on the cut, and 13.0 go.
  t.highlights = {{Uuid::random(), 3.0}, {Uuid::random(), 12.0}, {Uuid::random(), 13.0}};
  // Three ways a shape meets the cut. The fixed one runs from 2 to 14 and is shortened to 12. The
  // linked one is saved as ending at 3 but follows the timeline's end, so it is set to 12. The
  // late one starts at 13, after the cut, and goes.
  ShapeClip fixed, linked, late;
  fixed.id = Uuid::random(), fixed.startTime = 2, fixed.endTime = 14;
  linked.id = Uuid::random(), linked.startTime = 1, linked.endTime = 3;
  linked.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  late.id = Uuid::random(), late.startTime = 13, late.endTime = 15;
  t.shapeClips = {fixed, linked, late};
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  const RawRecordingAsset kept = raw(SourceID::source1, first, video("first-source1.mp4"));
  // None of the take's files plays: one holds text, two are missing.
  s.rawAssets = {kept, raw(SourceID::source1, open, textFile("open-source1.mp4")),
                 raw(SourceID::source2, open, "Assets/open-source2.mp4")};
  // No such file is written. The record is kept all the same, and the dialog text below does not
  // mention it: the names listed there are those of the interrupted take, and this sound belongs
  // to the closed one.
  const AudioRecordingAsset keptAudio = audio(first, "Assets/audio-first.m4a");
  s.audioAssets = {keptAudio, audio(open, "Assets/audio-open.m4a")};
  save(s);
  // Kept as raw bytes so that the end of the test can prove that opening the project, and the
  // media check after it, wrote nothing while the dialog is unanswered.
  const std::string savedWorkspace = test::readFile(store->paths().workspaceJSON);

  auto model = makeModel();
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(model->timeline().duration, 12.0);
  ASSERT_EQ(model->timeline().segments.size(), 1u);
  EXPECT_EQ(model->timeline().segments[0].id, first);
  ASSERT_EQ(model->timeline().actions.size(), 1u);
  EXPECT_EQ(model->timeline().actions[0].timestamp, 5.0);
  ASSERT_EQ(model->timeline().highlights.size(), 1u);
  EXPECT_EQ(model->timeline().highlights[0].timestamp, 3.0);
  ASSERT_EQ(model->timeline().shapeClips.size(), 2u);
  EXPECT_EQ(model->timeline().shapeClips[0].endTime, 12.0);
  EXPECT_EQ(model->timeline().shapeClips[1].endTime, 12.0);
  EXPECT_EQ(model->rawAssets(), RawRecordingAssets{kept});
  EXPECT_EQ(model->audioAssets(), AudioRecordingAssets{keptAudio});
  // No file of the take plays, so the take goes; its files stay until the dialog is answered.
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source1.mp4"));
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / kept.relativePath));
  // The playhead and the elapsed time go to the end of the cut timeline, where a continued
  // recording would join on. The saved values were 1 and 3.
  EXPECT_EQ(model->playback().playbackTime(), 12.0);
  EXPECT_EQ(model->elapsedTime(), 12.0);
  // The composition is worked out from the actions still in the timeline at the playhead. Had the
  // 150 % zoom at 12.0 survived the cut, it would show here.
  EXPECT_EQ(model->compositionState().source1Zoom, kZoomedIn);
  EXPECT_FALSE(model->editing().selectedSegmentID());
  EXPECT_FALSE(model->editing().editRangeStart());
  EXPECT_FALSE(model->isSafeZonesVisible());
  EXPECT_FALSE(model->isRecordCountdownEnabled());

  // Two raw files are counted, the text file and the absent one. The absent sound file of the take
  // is not part of this number, though the message names it.
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 2);
  EXPECT_TRUE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered autosave");
  EXPECT_TRUE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
  // The count and the file names come from different places. The first sentence about files counts
  // raw media only, while the lists at the end sort the take's files, sound included, by what was
  // found: does not play, or missing. Only files that do not play are announced as deleted by
  // Continue, as a missing one leaves nothing to delete.
  EXPECT_EQ(model->restore().recoveryDialogMessage(),
            "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
            "continue without losing timeline work. 2 raw media files were unfinished and the interrupted chunk was "
            "discarded. The file open-source1.mp4 does not play and was left out; Continue deletes the file. The "
            "files open-source2.mp4 and audio-open.m4a are missing and were left out.");

  // The bindings start afresh though the header still names them.
  EXPECT_EQ(model->source1(), SourceDefinition::placeholder(SourceID::source1));
  EXPECT_EQ(model->source2(), SourceDefinition::placeholder(SourceID::source2));
  EXPECT_FALSE(model->selectedAudioInput());
  EXPECT_EQ(model->projectMetadata().source1.displayName, "Camera");

  settle(*model);
  EXPECT_EQ(model->rawAssets(), RawRecordingAssets{kept});  // the kept take plays
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered autosave");
  EXPECT_EQ(test::readFile(store->paths().workspaceJSON), savedWorkspace);  // nothing written
}

// The open take starts at 2.0 and its files play 2.4 s and 1.6 s. The shorter decides, so the take
// ends at 2.0 + 1.6 = 3.6 and not at the saved 5.0. Up to that point both sources have pictures.
TEST_F(RecoveryTest, AnInterruptedTakeWhoseFilesPlayIsKeptUpToTheShortestOfThem) {
  const Uuid first = Uuid::random(), open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 5.0;  // saved a moment before the files stopped growing: the files decide
  t.segments = {{first, std::nullopt, 0, 2.0, 0}, {open, std::nullopt, 2.0, std::nullopt, 0}};
  // Measured against the end at 3.6: the actions at 2.0 and 3.4 stay and the one at 4.0 goes. The
  // highlight at 3.0 stays and the one at 4.5 goes.
  t.actions = {{Uuid::random(), 2.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)},
               {Uuid::random(), 3.4, TimelineActionType::visibility(SourceID::source2, false)},
               {Uuid::random(), 4.0, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)}};
  t.highlights = {{Uuid::random(), 3.0}, {Uuid::random(), 4.5}};
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  // The first take's file is missing; the open take's two files play 2.4 s and 1.6 s.
  s.rawAssets = {raw(SourceID::source1, first, "Assets/first-source1.mp4"),
                 raw(SourceID::source1, open, video("open-source1.mp4", 2.4)),
                 raw(SourceID::source2, open, video("open-source2.mp4", 1.6))};
  save(s);

  auto model = makeModel();
  ASSERT_EQ(model->timeline().segments.size(), 2u);
  const RecordingSegment& kept = model->timeline().segments[1];
  EXPECT_EQ(kept.id, open);
  EXPECT_EQ(kept.startTime, 2.0);
  ASSERT_TRUE(kept.endTime);
  // One picture of tolerance, since a file's length is a whole number of pictures and 1.6 s need
  // not be met exactly. The later checks compare with the end actually found, so they can be
  // exact.
  EXPECT_NEAR(*kept.endTime, 3.6, 1.0 / 25);
  EXPECT_EQ(model->timeline().duration, *kept.endTime);
  ASSERT_EQ(model->timeline().actions.size(), 2u) << "the actions after the kept end are cut";
  EXPECT_EQ(model->timeline().actions[1].timestamp, 3.4);
  ASSERT_EQ(model->timeline().highlights.size(), 1u);
  // Nothing is dropped at this stage, not even the record of the closed take whose file is absent.
  // It is only counted; the media check removes such records later.
  EXPECT_EQ(model->rawAssets(), s.rawAssets);
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(model->playback().playbackTime(), *kept.endTime);
  // The one missing file belongs to the first, closed take. It is therefore counted in the message
  // but not named there.
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 1);
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
  // Up to where the kept take ends on the timeline (3.6 s), not the 1.6 s of its media.
  EXPECT_EQ(model->restore().recoveryDialogMessage(),
            "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
            "continue without losing timeline work. The interrupted chunk was recovered up to 00:03. 1 raw media "
            "file was unavailable or unfinished. Playback or export may show placeholders for those segments.");
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source1.mp4"));
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
}

// A long take is read on the probe thread: the model is there at once, in the recovery state
// and without the dialog, the main thread runs on while the files are read, and nothing is
// saved until the take is kept as far as it plays, with the dialog of a take that was read at
// once.
class LongInterruptedTakeTest : public RecoveryTest {
 protected:
  // The length has to make the reading slow enough not to be done at once, as openWhileReading()
  // expects to find it still running. Lowering the number could let the restore finish before the
  // model is handed over.
  static constexpr int kFrames = 2400;  // 80 s, each picture a fragment
  // The base SetUp comes first because the take's files go into the Assets folder it makes. The
  // open segment's id is a member with an initializer, so it is already set here.
  void SetUp() override {
    RecoveryTest::SetUp();
    TimelineProject t = TimelineProject::empty();
    t.duration = 81;  // saved a moment after the files stopped growing: the files decide
    t.segments = {{open, std::nullopt, 0, std::nullopt, 0}};
    WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
    // One file plays and one holds only text, so the restored take is kept for its picture and the
    // dialog still has a file to offer for deletion. Both outcomes can then be followed through a
    // close, a drop and a discard.
    s.rawAssets = {raw(SourceID::source1, open, manyFragments("open-source1.mp4", kFrames)),
                   raw(SourceID::source2, open, textFile("open-source2.mp4"))};
    save(s);
    savedWorkspace = test::readFile(store->paths().workspaceJSON);
  }
  // The model is built directly and returned without waiting, so the caller gets it with the files
  // still being read. Tests that want the outcome call awaitRestore() themselves. The package must
  // already be saved, which SetUp sees to.
  std::unique_ptr<RecordingWorkspaceModel> openWhileReading() {
    auto model = watched(
        std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store));
    EXPECT_TRUE(model->restore().isRestoringInterruptedTake());
    return model;
  }
  // The take as the restore keeps it: up to where its picture ends, without the text file.
  static void expectRestored(const RecordingWorkspaceModel& model) {
    EXPECT_FALSE(model.restore().isRestoringInterruptedTake());
    EXPECT_EQ(model.recordingState(), RecordingState::paused);
    // An ASSERT in a helper returns from the helper only, so it guards the element accesses below
    // it but does not end the calling test.
    ASSERT_EQ(model.timeline().segments.size(), 1u);
    ASSERT_TRUE(model.timeline().segments[0].endTime);
    // 2400 pictures at 30 a second make 80 s. The time stamps are rounded down to 33,333
    // microseconds, which puts the sum slightly below that, hence the tolerance of one picture.
    EXPECT_NEAR(*model.timeline().segments[0].endTime, kFrames / 30.0, 1.0 / 30);
    EXPECT_EQ(model.timeline().duration, *model.timeline().segments[0].endTime);
    ASSERT_EQ(model.rawAssets().size(), 1u);
    EXPECT_EQ(model.rawAssets()[0].relativePath, "Assets/open-source1.mp4");
  }

  const Uuid open = Uuid::random();
  std::string savedWorkspace;
};

// Covers the state in between as well as the result. Until the reading ends the model shows the
// saved take with its open segment, refuses edits and recordings and raises no dialog, since it
// cannot yet say how much of the take is left.
TEST_F(LongInterruptedTakeTest, IsReadWhileTheMainThreadRunsOnAndThenRestoredAsBefore) {
  auto model = openWhileReading();
  EXPECT_EQ(model->recordingState(), RecordingState::recovery);
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_FALSE(model->take().canStartRecording());
  EXPECT_FALSE(model->isTimelineEditable());
  ASSERT_EQ(model->timeline().segments.size(), 1u);
  EXPECT_TRUE(model->timeline().segments[0].isOpen()) << "the take as saved until its files answer";

  // A main-thread timer keeps ticking while the files are read; a save asked for meanwhile
  // waits for the restored take.
  model->autosave(false);
  // The counters are declared before the timer and captured by reference, so the timer is
  // destroyed first and cannot fire into variables that are gone.
  int ticksWhileReading = 0;
  qint64 longestGap = 0;
  QElapsedTimer sinceTick;
  sinceTick.start();
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Ticks after the restore has ended are ignored. They would raise the count without proving
    // that the main thread ran during the reading.
    if (!model->restore().isRestoringInterruptedTake()) return;
    ++ticksWhileReading;
    // restart() returns the milliseconds since the previous tick and begins the next measurement
    // in one step. The first gap runs from sinceTick.start(), so a block right at the beginning is
    // measured too.
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  ticker.start();
  awaitRestore(*model);
  ticker.stop();
  // Two ticks are enough to show that the event loop went round while the files were read. More
  // would make the test depend on the speed of the machine.
  EXPECT_GE(ticksWhileReading, 2);
  EXPECT_LT(longestGap, 2000) << "no pause of the main thread near the reading's length";

  expectRestored(*model);
  EXPECT_TRUE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
  // The time is formatted from the model's own duration because the take ends within a picture of
  // 80 s. Slightly below, it reads 01:19, and at or above 80 it reads 01:20.
  EXPECT_EQ(model->restore().recoveryDialogMessage(),
            "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
            "continue without losing timeline work. The interrupted chunk was recovered up to " +
                minutesAndSecondsText(model->timeline().duration) +
                ". 1 raw media file was unavailable or unfinished. Playback or export may show placeholders for "
                "those segments. The file open-source2.mp4 does not play and was left out; Continue deletes the "
                "file.");
  // The save that waited waits for the answer too: until then the package asks for recovery.
  ASSERT_TRUE(test::runToEnd(model->autosaveFinished()));
  // Waiting for the autosaves first matters: the save asked for during the reading would otherwise
  // still be able to write after this comparison.
  EXPECT_EQ(test::readFile(store->paths().workspaceJSON), savedWorkspace);
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
  model->restore().confirmRecovery();
  ASSERT_TRUE(test::runToEnd(model->autosaveFinished()));
  // The package is read back from disk to show that the answered recovery is what was saved: a
  // closed segment and the flag cleared. The text file disappears only now, after Continue.
  const WorkspaceAutosaveSnapshot saved = store->loadPackage()->snapshot;
  ASSERT_EQ(saved.timeline.segments.size(), 1u);
  EXPECT_EQ(saved.timeline.segments[0].endTime, model->timeline().segments[0].endTime);
  EXPECT_FALSE(saved.recovery.needsRecovery);
  EXPECT_FALSE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
}

// Home while the take's files are read: the close waits for the reading (the probe thread
// must not hold the main thread as the model goes), then leaves the package as the
// interrupted session left it, so the next open restores the take the same way and raises the
// dialog it never showed; its Continue then deletes the file that does not play.
TEST_F(LongInterruptedTakeTest, ClosingWhileItIsReadKeepsTheRecoveryForTheNextOpen) {
  auto model = openWhileReading();
  ASSERT_TRUE(test::runToEnd(model->closeWorkspace()));
  // The first model is destroyed before the next is opened, so two models do not work on the same
  // package at once.
  model.reset();
  EXPECT_EQ(test::readFile(store->paths().workspaceJSON), savedWorkspace);

  model = openWhileReading();
  awaitRestore(*model);
  expectRestored(*model);
  EXPECT_TRUE(model->restore().isRecoveryDialogPresented()) << "the recovery is offered again";
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
  // Only the ending is compared, since the earlier part carries a time that depends on the exact
  // length found.
  EXPECT_TRUE(model->restore().recoveryDialogMessage().ends_with(
      " The file open-source2.mp4 does not play and was left out; Continue deletes the file."))
      << model->restore().recoveryDialogMessage();
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
  model->restore().confirmRecovery();
  finishAutosaves();
  EXPECT_FALSE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
  EXPECT_TRUE(std::filesystem::exists(store->packageURL() / "Assets/open-source1.mp4"));
}

// Unlike the test before it, this one destroys the model without closing the workspace. The short
// wait gives anything still queued a chance to run, so that a late write to the package would be
// caught.
TEST_F(LongInterruptedTakeTest, DroppingTheModelWhileItIsReadLeavesThePackageAlone) {
  auto model = openWhileReading();
  model.reset();
  QTest::qWait(200);
  EXPECT_EQ(test::readFile(store->paths().workspaceJSON), savedWorkspace);
}

TEST_F(LongInterruptedTakeTest, DiscardingWhileItIsReadLeavesTheNewProjectAlone) {
  auto model = openWhileReading();
  model->restore().discardRecovery();
  // The reading goes on to its end after the discard. Waiting for it here means that a result
  // wrongly applied to the new project would be visible in the checks below: as a segment, a
  // paused state, a dialog or another status.
  ASSERT_TRUE(test::runToEnd(model->restore().restoreFinished()));
  EXPECT_FALSE(model->restore().isRestoringInterruptedTake());
  EXPECT_TRUE(model->timeline().segments.empty());
  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovery discarded");
}

// The files the restore left out go only at Continue, and only a regular file inside Assets
// that nothing else names, however the take's records spell their paths.
TEST_F(RecoveryTest, ContinueRemovesOnlyTheLeftOutFilesThatNothingElseNames) {
  // The open take starts at 2 and has one file that plays for 0.6 s and one that does not. Its
  // sound records are then pointed at things that are not the take's own: another take's file, a
  // document, an image and a link.
  const Uuid first = Uuid::random(), open = Uuid::random();
  TimelineProject t = closedTimeline(first, 2);
  t.segments.push_back({open, std::nullopt, 2, std::nullopt, 0});
  t.duration = 3;
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  // The closed chunk's sound file does not play, but its record names it.
  const std::string closedSound = textFile("audio-first.m4a");
  const std::string image = "Assets/Watermarks/custom-watermark-1.png";
  test::writeFile(store->packageURL() / image, "an image");
  s.metadata.watermarkSettings.customImageRelativePath = image;
  // The link is made before the first save, so its target appears only later. It sits inside
  // Assets and has a media name, but leads to a document.
  std::filesystem::create_symlink(store->paths().workspaceJSON, store->paths().assetsDirectory / "link.mp4");
  const std::string damaged = textFile("open-source2.mp4");
  s.rawAssets = {raw(SourceID::source1, first, video("first-source1.mp4", 2)),
                 raw(SourceID::source1, open, video("open-source1.mp4", 0.6)), raw(SourceID::source2, open, damaged)};
  // Each of these records belongs to the open take and would make its file a candidate for
  // deletion if the path were taken at face value. The first spells the closed take's sound file
  // with an extra "./", so comparing the strings alone would not show that both records name the
  // same file.
  s.audioAssets = {audio(first, closedSound), audio(open, "Assets/./audio-first.m4a"),
                   audio(open, "workspace.backup.json"), audio(open, image), audio(open, "Assets/link.mp4")};
  save(s);
  save(s);  // the first save's workspace becomes the backup
  const struct {
    const char* what;
    std::string relativePath;
    bool removed;
  } files[] = {
      {"the closed chunk's file, named through \"./\"", closedSound, false},
      {"a document", "workspace.backup.json", false},
      {"the watermark's image", image, false},
      {"a link to a document", "Assets/link.mp4", false},
      {"the document behind the link", "workspace.json", false},
      {"the take's own damaged file", damaged, true},
      {"the take's file that plays", "Assets/open-source1.mp4", false},
  };
  // symlink_status looks at the link itself rather than at what it leads to, so deleting the link
  // would be noticed even with its target intact. With the error code, a path that is gone comes
  // back as not_found instead of throwing.
  const auto present = [&](const std::string& relativePath) {
    std::error_code error;
    return std::filesystem::symlink_status(store->packageURL() / relativePath, error).type() !=
           std::filesystem::file_type::not_found;
  };
  // Confirms the setup first. A file that had not been there to begin with would make the later
  // checks for removal meaningless.
  for (const auto& file : files) ASSERT_TRUE(present(file.relativePath)) << file.what;

  auto model = makeModel();
  ASSERT_EQ(model->timeline().segments.size(), 2u);
  // The closed take ends at 2 and the file that plays adds 0.6 s, so the open one ends at 2.6.
  EXPECT_NEAR(*model->timeline().segments[1].endTime, 2.6, 1.0 / 25) << "kept as far as its file that plays";
  EXPECT_EQ(model->rawAssets().size(), 2u);
  // All four sound records of the open take are left out. The closed take's record stays although
  // its file holds text, and that record is what protects the file from Continue.
  EXPECT_EQ(model->audioAssets(), AudioRecordingAssets{s.audioAssets[0]});
  for (const auto& file : files) EXPECT_TRUE(present(file.relativePath)) << file.what << ", before the answer";

  model->restore().confirmRecovery();
  finishAutosaves();
  for (const auto& file : files) EXPECT_EQ(present(file.relativePath), !file.removed) << file.what;
}

// A file of the interrupted take that could not be read says nothing of what it holds: it stays
// with the take, on disk and in the package, whatever the answer, and the dialog says so. Only
// the file that was read and holds no media is deleted, by Continue, as the dialog says.
TEST_F(RecoveryTest, AFileOfTheTakeThatCouldNotBeReadIsKeptThroughContinue) {
  // Three files with three outcomes: one plays for 1.6 s, one is longer but may not be read, one
  // is text. The end must come from the file that plays, so the unreadable one neither shortens
  // nor extends the take.
  const Uuid open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 2.0;
  t.segments = {{open, std::nullopt, 0, std::nullopt, 0}};
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  const RawRecordingAsset plays = raw(SourceID::source1, open, video("open-source1.mp4", 1.6));
  const RawRecordingAsset refused = raw(SourceID::source2, open, video("open-source2.mp4", 2.0));
  s.rawAssets = {plays, refused};
  s.audioAssets = {audio(open, textFile("audio-open.m4a"))};
  save(s);
  const std::filesystem::path refusedFile = store->packageURL() / refused.relativePath;
  // The permissions are taken away after the file was written and the package saved, so only the
  // reading by the model is refused.
  std::filesystem::permissions(refusedFile, std::filesystem::perms::none);

  // Declared outside the block because the model is used after the permission guard has ended.
  // Only the opening needs the guard, since the probe thread starts there.
  std::unique_ptr<RecordingWorkspaceModel> model;
  {
    // The model's probe thread starts here, held to the file's permissions as any user is.
    const test::FilePermissionsEnforced enforced;
    // If the guard cannot make permissions count for this process, the file would simply be read
    // and the test would prove nothing, so it stops here.
    ASSERT_TRUE(enforced.holds());
    model = makeModel();
  }
  settle(*model);
  ASSERT_EQ(model->timeline().segments.size(), 1u);
  ASSERT_TRUE(model->timeline().segments[0].endTime);
  EXPECT_NEAR(*model->timeline().segments[0].endTime, 1.6, 1.0 / 25) << "as far as the file that plays";
  EXPECT_EQ(model->rawAssets(), (RawRecordingAssets{plays, refused}));
  EXPECT_TRUE(model->audioAssets().empty());
  // Zero, because the refused file is still part of the project and sound files are not counted.
  // The message therefore has no sentence with a number of raw files.
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);
  EXPECT_EQ(model->restore().recoveryDialogMessage(),
            "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
            "continue without losing timeline work. The interrupted chunk was recovered up to 00:01. The file "
            "audio-open.m4a does not play and was left out; Continue deletes the file. The file open-source2.mp4 "
            "could not be read (Permission denied) and was kept.");

  model->restore().confirmRecovery();
  finishAutosaves();
  // Asking whether a file exists needs rights on its folder, not on the file, so this works while
  // the file itself still has no permissions.
  EXPECT_TRUE(std::filesystem::exists(refusedFile)) << "kept after Continue";
  EXPECT_FALSE(std::filesystem::exists(store->packageURL() / "Assets/audio-open.m4a"));
  const WorkspaceAutosaveSnapshot saved = store->loadPackage()->snapshot;
  EXPECT_EQ(saved.rawAssets.size(), 2u) << "and still named by the package";
}

// Home, or Quit, with the recovery dialog up: the package is left as the interrupted session
// left it, so each next open restores the take the same way and asks again, until Continue.
TEST_F(RecoveryTest, ClosingWithTheDialogUpKeepsTheRecoveryForTheNextOpen) {
  const Uuid open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 1.0;
  t.segments = {{open, std::nullopt, 0, std::nullopt, 0}};
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  s.rawAssets = {raw(SourceID::source1, open, video("open-source1.mp4", 0.8)),
                 raw(SourceID::source2, open, textFile("open-source2.mp4"))};
  save(s);
  // Both documents matter: the workspace holds the open take and the recovery record holds the
  // flag that makes the next open ask again. A close that rewrote either would lose the offer.
  const std::string savedWorkspace = test::readFile(store->paths().workspaceJSON);
  const std::string savedRecord = test::readFile(store->paths().recoveryJSON);
  // The first two rounds close without an answer and the third chooses Continue. The second round
  // shows that the offer survives repeated closes and not just one. The model is local to the loop
  // body, so it is gone before the next one opens the package.
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE(opening);
    auto model = makeModel();
    ASSERT_TRUE(model->restore().isRecoveryDialogPresented());
    EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
    EXPECT_TRUE(model->restore().recoveryDialogMessage().ends_with(
        "The file open-source2.mp4 does not play and was left out; Continue deletes the file."));
    // A source is bound so that a refusal to record cannot be put down to the want of one. With
    // the same binding, recording becomes possible in the third round as soon as Continue is
    // chosen, which leaves the open question as the reason.
    SourceDefinition camera = SourceDefinition::placeholder(SourceID::source1);
    camera.kind = SourceKind::cameraCapture;
    model->setSource1(camera);
    EXPECT_FALSE(model->take().canStartRecording()) << "no take into a project that may be discarded";
    if (opening == 3) {
      model->restore().confirmRecovery();
      EXPECT_TRUE(model->take().canStartRecording());
      finishAutosaves();
      break;
    }
    model->autosave(false);  // a save asked for meanwhile waits for the answer
    ASSERT_TRUE(test::runToEnd(model->closeWorkspace()));
    EXPECT_EQ(test::readFile(store->paths().workspaceJSON), savedWorkspace);
    EXPECT_EQ(test::readFile(store->paths().recoveryJSON), savedRecord);
  }
  EXPECT_FALSE(std::filesystem::exists(store->packageURL() / "Assets/open-source2.mp4"));
  EXPECT_FALSE(
      json::decodeDocument<ProjectRecoveryMetadata>(test::readFile(store->paths().recoveryJSON)).needsRecovery);
  // A further open after the answer: the flag is cleared on disk, so the dialog does not come
  // back.
  EXPECT_FALSE(makeModel()->restore().isRecoveryDialogPresented()) << "answered";
}

TEST_F(RecoveryTest, TheRestoredStateFollowsTheSavedOne) {
  // States that cannot be resumed fall back on what the timeline holds: exporting and recovery
  // become paused with segments and idle without. Idle, paused and playback are restored as saved.
  // None of the timelines has an open segment and none is flagged, so nothing is cut and no dialog
  // is raised, not even for a project saved as recording.
  const struct {
    const char* what;
    RecordingState saved;
    bool segments;
    RecordingState restored;
  } cases[] = {
      {"recording, no open segment", RecordingState::recording, true, RecordingState::paused},
      {"countdown", RecordingState::countdown, false, RecordingState::idle},
      {"idle", RecordingState::idle, false, RecordingState::idle},
      {"paused", RecordingState::paused, true, RecordingState::paused},
      {"playback", RecordingState::playback, true, RecordingState::playback},
      {"exporting with segments", RecordingState::exporting, true, RecordingState::paused},
      {"exporting, empty", RecordingState::exporting, false, RecordingState::idle},
      {"recovery with segments", RecordingState::recovery, true, RecordingState::paused},
      {"recovery, empty", RecordingState::recovery, false, RecordingState::idle},
  };
  for (const auto& c : cases) {
    TimelineProject t = c.segments ? closedTimeline(Uuid::random()) : TimelineProject::empty();
    // Each round saves over the package of the one before. The model is opened after the save and
    // destroyed at the end of the round.
    save(snapshot(t, c.saved, false));
    auto model = makeModel();
    EXPECT_EQ(model->recordingState(), c.restored) << c.what;
    EXPECT_EQ(model->timeline().segments, t.segments) << c.what;  // nothing cut
    EXPECT_EQ(model->timeline().duration, t.duration) << c.what;
    EXPECT_EQ(model->restore().autosaveStatus(), "Autosave loaded") << c.what;
    EXPECT_FALSE(model->restore().isRecoveryDialogPresented()) << c.what;
    EXPECT_FALSE(model->restore().hasRecoveredAutosave()) << c.what;
  }
}

// The absent file is found twice, by the restore itself and again by the media check that follows.
// The number stays at 1 before and after settle(), which shows that the second finding is not
// added to the first.
TEST_F(RecoveryTest, AMissingRawFileIsReportedAndCountedOnce) {
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment), RecordingState::paused, false);
  s.rawAssets = {raw(SourceID::source1, segment, video("take.mp4")),
                 raw(SourceID::source2, segment, "Assets/gone.mp4")};
  save(s);
  auto model = makeModel();
  const std::string message =
      "Vorna loaded Demo, but the autosave package is incomplete. 1 raw media file was unavailable or unfinished. "
      "Playback or export may show placeholders for those segments.";
  // The status has two stages: the restore reports a recovered autosave, and the media check then
  // changes it to say that media is missing. The record is dropped only by the check, so the list
  // is compared after settling.
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered autosave");
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Incomplete Project Detected");
  EXPECT_EQ(model->restore().recoveryDialogMessage(), message);
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 1);

  settle(*model);
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 1);
  EXPECT_EQ(model->restore().recoveryDialogMessage(), message);
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered with missing media");
  EXPECT_EQ(model->rawAssets().size(), 1u);
}

// One good file and three that fail for different reasons: text instead of media, a clip of about
// one picture (0.04 s at 25 a second), and a path that climbs out of the package.
TEST_F(RecoveryTest, TheMediaCheckDropsFilesThatDoNotPlay) {
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment), RecordingState::paused, false);
  const RawRecordingAsset good = raw(SourceID::source1, segment, video("good.mp4"));
  const RawRecordingAsset text = raw(SourceID::source2, segment, textFile("text.mp4"));
  const RawRecordingAsset brief = raw(SourceID::source2, Uuid::random(), video("brief.mov", 0.04));
  const RawRecordingAsset outside = raw(SourceID::source1, Uuid::random(), "../Movies/elsewhere.mp4");
  test::writeFile(dir / "Movies/elsewhere.mp4", "x");
  s.rawAssets = {good, text, brief, outside};
  save(s);
  auto model = makeModel();
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 1);  // the path leaving the package
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Incomplete Project Detected");
  // A source is bound to the text file before the check has run. When the check drops the file it
  // must also clear this path, or the source would go on pointing at media the project no longer
  // has.
  SourceDefinition bound = SourceDefinition::placeholder(SourceID::source2);
  bound.rawFilePath = text.relativePath;
  model->setSource2(bound);

  settle(*model);
  EXPECT_EQ(model->rawAssets(), RawRecordingAssets{good});
  // The restore alone had counted 1 for the path outside the package. The check adds the text file
  // and the too brief clip, giving 3, and the dialog's text is brought up to date with the new
  // number.
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 3);
  EXPECT_FALSE(model->source2().rawFilePath);
  EXPECT_TRUE(model->restore().hasRecoveredAutosave());
  EXPECT_TRUE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovered with missing media");
  EXPECT_EQ(model->restore().recoveryDialogMessage(),
            "Vorna loaded Demo, but the autosave package is incomplete. 3 raw media files were unavailable or "
            "unfinished. Playback or export may show placeholders for those segments.");
}

// The counterpart of the tests above: the result is looked at after the media check has ended, so
// neither the restore nor the check finds anything to report. The title is the one shown when
// there is nothing to recover.
TEST_F(RecoveryTest, AWholeProjectLoadsWithoutADialog) {
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment), RecordingState::paused, false);
  s.rawAssets = {raw(SourceID::source1, segment, video("take.mp4"))};
  save(s);
  auto model = makeModel();
  settle(*model);
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave loaded");
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Project");
}

TEST_F(RecoveryTest, ContinueSavesWithTheRecoveryFlagCleared) {
  const Uuid segment = Uuid::random();
  // The open take starts at 4 and has no files at all, so it is discarded and the timeline goes
  // back from 6 to 4. That is the duration the saved record must show at the end.
  TimelineProject t = closedTimeline(segment);
  t.segments.push_back({Uuid::random(), std::nullopt, 4, std::nullopt, 0});
  t.duration = 6;
  save(snapshot(t, RecordingState::recording, true));
  auto model = makeModel();
  std::vector<std::string> statuses;
  // Connected after the model was opened, so the statuses of the restore itself are not collected.
  // The list must then hold exactly two changes in this order, the confirmation first and the
  // finished save second.
  QObject::connect(&model->restore(), &WorkspaceRestore::autosaveStatusChanged,
                   [&] { statuses.push_back(model->restore().autosaveStatus()); });
  model->restore().confirmRecovery();
  finishAutosaves();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Recovery confirmed", "Autosaved"}));
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Interrupted Session");
  // Read from the recovery document itself. Besides the flag, it must carry the state and duration
  // of the restored project, not those of the interrupted session, which were recording and 6.
  const auto record = json::decodeDocument<ProjectRecoveryMetadata>(test::readFile(store->paths().recoveryJSON));
  EXPECT_FALSE(record.needsRecovery);
  EXPECT_EQ(record.lastKnownRecordingState, RecordingState::paused);
  EXPECT_EQ(record.timelineDuration, 4.0);
}

TEST_F(RecoveryTest, DiscardDeletesThePackageAndStartsANewProject) {
  // The sound is 20 s long so that its waveform is still loading when the project is discarded.
  // The ASSERT after the model is opened makes sure of that; otherwise the cancelling could not be
  // tested.
  test::writeTestTone(store->packageURL() / "Assets/audio-1.m4a", [] {
    test::ToneSpec spec;
    spec.seconds = 20;
    spec.sampleRate = 8000;
    spec.channels = 1;
    return spec;
  }());
  const Uuid segment = Uuid::random();
  TimelineProject t = closedTimeline(segment);
  t.segments.push_back({Uuid::random(), std::nullopt, 4, std::nullopt, 0});
  t.duration = 6;
  WorkspaceAutosaveSnapshot s = snapshot(t, RecordingState::recording, true);
  s.audioAssets = {audio(segment, "Assets/audio-1.m4a")};
  save(s);
  auto model = makeModel();
  ASSERT_TRUE(model->waveforms().isLoadingAudioWaveform(s.audioAssets[0].id));

  // Values the reset leaves alone, and values it puts back.
  const Uuid shape = Uuid::random();
  // The shape selection, source options, open export form, draft name and draft folder outlive a
  // discard. The rest set here (export status, progress and mode, stage and capture status, mute,
  // segment selection, undo and playback) belongs to the project and must go back to its starting
  // value. Each is set to something other than its default, so a reset that skips one is seen.
  model->editing().setSelectedShapeID(shape);
  model->sources().setSourceOptions({CaptureSourceOption{}});
  model->exports().setIsExportFormPresented(true);
  model->exports().setExportDraftName("Draft");
  model->exports().setExportStatus("Exported");
  model->exports().setExportProgress(0.5);
  model->sources().setWindowStageStatus("Staged");
  model->setCaptureStatus("Camera ready");
  model->exports().setExportDraftMode(ExportMode::chunks);
  model->setIsAudioMuted(true);
  model->editing().setSelectedSegmentIDs({segment});
  model->editing().pushUndoSnapshot();
  // Playback is running when the project is discarded, so the discard has to stop both the playing
  // state and its timer. The checks below look at each.
  model->playback().togglePlayback();
  const std::optional<std::filesystem::path> draftFolder = model->exports().exportDraftDirectory();

  // The next line looks for the package at once, without running the event loop, so the deletion
  // has to be complete when this call returns.
  model->restore().discardRecovery();
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovery discarded");
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_FALSE(model->playback().hasTimer());

  // The expected texts are taken from the function that defines a new workspace instead of being
  // repeated here, so a changed default does not break the test.
  const WorkspaceState initial = WorkspaceState::initial(Date::now(), dir / "Movies");
  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_EQ(model->timeline(), TimelineProject::empty());
  EXPECT_EQ(model->elapsedTime(), 0);
  EXPECT_EQ(model->playback().playbackTime(), 0);
  EXPECT_EQ(model->compositionState(), CompositionState::defaultState());
  // A new identity shows that this is a new project and not the old one emptied. Equal creation
  // and update times show that nothing has touched it since it was made.
  EXPECT_NE(model->projectMetadata().id, s.metadata.id);
  EXPECT_EQ(model->projectMetadata().projectName, "Untitled Vorna Project");
  EXPECT_EQ(model->projectMetadata().createdAt, model->projectMetadata().updatedAt);
  EXPECT_TRUE(model->rawAssets().empty());
  EXPECT_TRUE(model->audioAssets().empty());
  EXPECT_FALSE(model->isAudioMuted());
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  EXPECT_TRUE(model->isSafeZonesVisible());
  EXPECT_TRUE(model->isRecordCountdownEnabled());
  EXPECT_EQ(model->sources().windowStageStatus(), initial.windowStageStatus);
  EXPECT_EQ(model->captureStatus(), initial.captureStatus);
  EXPECT_EQ(model->exports().exportStatus(), initial.exportStatus);
  EXPECT_EQ(model->exports().exportProgress(), 0);
  EXPECT_EQ(model->exports().exportDraftMode(), ExportMode::full);
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Project");
  EXPECT_EQ(model->restore().recoveryDialogMessage(), "");
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_FALSE(model->waveforms().isLoadingAudioWaveform(s.audioAssets[0].id));

  EXPECT_EQ(model->editing().selectedShapeID(), shape);
  EXPECT_EQ(model->sources().sourceOptions().size(), 1u);
  EXPECT_TRUE(model->exports().isExportFormPresented());
  EXPECT_EQ(model->exports().exportDraftName(), "Draft");
  EXPECT_EQ(model->exports().exportDraftDirectory(), draftFolder);

  // The cancelled waveform read of the old project stores nothing when it ends.
  QTest::qWait(3000);
  EXPECT_TRUE(model->waveforms().audioWaveformSamples().empty());
  // Looked at again after the long wait, since a late save or waveform result could have created
  // the package folder anew.
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
}

TEST_F(RecoveryTest, ADiscardThatCannotDeleteKeepsTheProjectAndTheDialog) {
  auto files = std::make_shared<FaultInjectingFileSystem>();
  // Every recursive delete fails, whatever the path. The package is saved through the fixture's
  // ordinary store and only the model gets the failing one, so the setup is not affected.
  files->failOn(FileOperation::removeAll, FaultInjectingFileSystem::anyPath());
  auto failing = makeStore(files);
  const Uuid segment = Uuid::random();
  TimelineProject t = closedTimeline(segment);
  t.segments.push_back({Uuid::random(), std::nullopt, 4, std::nullopt, 0});
  t.duration = 6;
  save(snapshot(t, RecordingState::recording, true));
  auto model = makeModel(failing);
  // The restore leaves the playhead at the end of the timeline, so it is moved back to 1 to leave
  // something to play. The discard stops playback even though it then fails to delete.
  model->playback().seek(1);
  model->playback().togglePlayback();
  QImage picture(4, 4, QImage::Format_RGB32);
  model->previews().setSourcePreviewFrames({{SourceID::source1, LiveSourcePreviewFrame{SourceID::source1, picture}}});
  // A copy taken before the discard. A failed deletion must leave the project as it was, so the
  // timeline is compared as a whole with this.
  const TimelineProject restored = model->timeline();

  model->restore().discardRecovery();
  EXPECT_EQ(model->restore().autosaveStatus(), "Discard failed");
  EXPECT_TRUE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->timeline(), restored);
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_TRUE(std::filesystem::exists(store->paths().workspaceJSON));
  // The old preview picture is cleared in the course of events and not during the call, so this is
  // polled with a limit of five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->previews().sourcePreviewFrames().empty(); }, 5000));
}

// The text file would make the media check report a missing file and raise the dialog. The discard
// follows the opening directly, and settle() then gives the check time to end, so a result applied
// to the wrong project would show.
TEST_F(RecoveryTest, AMediaCheckThatEndsAfterADiscardLeavesTheNewProjectAlone) {
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment), RecordingState::paused, false);
  s.rawAssets = {raw(SourceID::source1, segment, textFile("text.mp4"))};
  save(s);
  auto model = makeModel();
  model->restore().discardRecovery();
  settle(*model);
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Project");
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovery discarded");
}

TEST_F(RecoveryTest, DroppingTheModelWhileTheMediaCheckAndARefreshWaitIsSafe) {
  const Uuid segment = Uuid::random();
  WorkspaceAutosaveSnapshot s = snapshot(closedTimeline(segment), RecordingState::paused, false);
  for (int i = 0; i < 4; ++i)
    s.rawAssets.push_back(raw(SourceID::source1, segment, video("take" + std::to_string(i) + ".mp4")));
  save(s);
  // Every file of the package with what it holds.
  const auto package = [&] {
    // Maps each relative path to the file's contents, so a file that was added, removed or changed
    // makes the two maps differ. The copy is taken before the first model opens.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store->packageURL()))
      if (entry.is_regular_file())
        files[std::filesystem::relative(entry.path(), store->packageURL()).string()] = test::readFile(entry.path());
    return files;
  };
  const auto saved = package();
  auto model = makeModel();
  // Starts a second piece of background work besides the media check, so that the model is
  // destroyed with both under way.
  model->playback().seek(4);  // at the end: a preview refresh starts
  model.reset();
  QTest::qWait(500);
  // What the dropped model had started ended without touching the package, which a new model
  // then loads whole.
  EXPECT_TRUE(package() == saved) << "the package changed after its model was dropped";
  // Opening again proves more than equal bytes: the package still loads, and the media check finds
  // all four files playing.
  model = makeModel();
  settle(*model);
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave loaded");
  EXPECT_EQ(model->rawAssets(), s.rawAssets);
}

TEST(RecoveryDialogMessageTest, NamesTheProjectAndTheCount) {
  // Lets a row of the table name only the kinds of file it needs. The order is that of the
  // sentences in the message: files that do not play, then missing ones, then unreadable ones with
  // their reason.
  const auto takeFiles = [](std::vector<std::string> unplayable, std::vector<std::string> missing = {},
                            std::vector<UnreadableTakeFile> unreadable = {}) {
    PlayableTake take;
    take.unplayable = std::move(unplayable);
    take.missing = std::move(missing);
    take.unreadable = std::move(unreadable);
    return take;
  };
  ProjectRecoveryMetadata record;
  record.projectName = "Demo";
  // The last two fields have defaults, so rows without a recovered length or named files can leave
  // them out. The recovered length decides the wording of the count: with it, raw files were
  // "unavailable or unfinished", without it the chunk "was discarded". Times are cut to whole
  // seconds, not rounded: 75.99 gives 01:15. File names lose their folder and are joined as "a, b
  // and c".
  const struct {
    bool needsRecovery;
    int count;
    const char* message;
    std::optional<double> recovered = std::nullopt;
    PlayableTake takeFiles = {};
  } cases[] = {
      {true, 0,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work."},
      {true, 1,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. 1 raw media file was unfinished and the interrupted chunk was "
       "discarded."},
      {false, 0, "Vorna loaded Demo, but the autosave package is incomplete."},
      {false, 12,
       "Vorna loaded Demo, but the autosave package is incomplete. 12 raw media files were unavailable or "
       "unfinished. Playback or export may show placeholders for those segments."},
      // The interrupted chunk kept, in whole minutes and seconds; other chunks' files missing.
      {true, 0,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. The interrupted chunk was recovered up to 00:10.",
       10.24},
      {true, 2,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. The interrupted chunk was recovered up to 01:15. 2 raw media files "
       "were unavailable or unfinished. Playback or export may show placeholders for those segments.",
       75.99},
      // The interrupted take's files, by name and by what became of them.
      {true, 0,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. The interrupted chunk was recovered up to 00:01. The file "
       "audio-1.m4a does not play and was left out; Continue deletes the file.",
       1.4, takeFiles({"Assets/audio-1.m4a"})},
      {true, 2,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. 2 raw media files were unfinished and the interrupted chunk was "
       "discarded. The files a.mp4 and b.mp4 do not play and were left out; Continue deletes the files.",
       std::nullopt, takeFiles({"Assets/a.mp4", "Assets/b.mp4"})},
      {true, 1,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. The interrupted chunk was recovered up to 00:04. 1 raw media file "
       "was unavailable or unfinished. Playback or export may show placeholders for those segments. The file c.mp4 "
       "is missing and was left out. The file d.mp4 could not be read (Permission denied) and was kept.",
       4.5, takeFiles({}, {"Assets/c.mp4"}, {{"Assets/d.mp4", "Permission denied"}})},
      {true, 0,
       "Vorna found an interrupted autosave for Demo. It was restored as a paused/editable session so you can "
       "continue without losing timeline work. The interrupted chunk was recovered up to 00:02. The files "
       "audio-1.m4a, e.mp4 and f.mp4 are missing and were left out. The files g.mp4 (Input/output error) and "
       "h.m4a (It is a folder) could not be read and were kept.",
       2.0,
       takeFiles({}, {"Assets/audio-1.m4a", "Assets/e.mp4", "Assets/f.mp4"},
                 {{"Assets/g.mp4", "Input/output error"}, {"Assets/h.m4a", "It is a folder"}})},
  };
  for (const auto& c : cases) {
    // One record is reused for all rows, and only the flag changes between them. The flag picks
    // the opening sentence: an interrupted session, or a package that is incomplete.
    record.needsRecovery = c.needsRecovery;
    EXPECT_EQ(recoveryDialogMessage(record, c.count, c.recovered, c.takeFiles), c.message) << c.message;
  }
}

// With only closed segments there is nothing to discard, so the timeline comes back equal to the
// one passed in.
TEST(TimelineDiscardingSegmentTest, LeavesATimelineWithoutAnOpenSegmentAlone) {
  TimelineProject t = TimelineProject::empty();
  t.duration = 3;
  t.segments.push_back({Uuid::random(), std::nullopt, 0, 3.0, 0});
  EXPECT_EQ(timelineDiscardingSegment(t, Date(1)), t);
}

// Two segments are open, and only the last in the list is discarded. It starts at 12.0, beyond the
// duration of 10, so the cut is the smaller of the two, 10. Cutting at 12.0 would have made the
// timeline longer.
TEST(TimelineDiscardingSegmentTest, CutsAtTheLastOpenSegmentHeldWithinTheDuration) {
  const Uuid keptOpen = Uuid::random(), earlier = Uuid::random(), spanning = Uuid::random(), last = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 10;
  t.segments = {{earlier, std::nullopt, 0, 4.0, 0},
                {keptOpen, std::nullopt, 1, std::nullopt, 0},  // ends at the old duration, the cut: kept
                {spanning, std::nullopt, 4.0, 8.0, 0},
                {last, std::nullopt, 12.0, std::nullopt, 0}};
  t.segmentGroups = {{Uuid::random(), {earlier, spanning}}};
  const TimelineProject cut = timelineDiscardingSegment(t, Date(5));
  EXPECT_EQ(cut.duration, 10.0);  // the open segment starts beyond the end
  ASSERT_EQ(cut.segments.size(), 3u);
  EXPECT_EQ(cut.segments[0].id, earlier);
  EXPECT_EQ(cut.segments[1].id, keptOpen);
  EXPECT_EQ(cut.segments[2].id, spanning);
  // The group names only segments that stay, so it is left as it was.
  EXPECT_EQ(cut.segmentGroups, t.segmentGroups);
  EXPECT_EQ(cut.updatedAt, Date(5));
}

TEST(TimelineClosingSegmentTest, ClosesTheOpenSegmentWhereItsMediaEndsAndCutsWhatFollows) {
  const Uuid earlier = Uuid::random(), open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 9;
  // A piece of the open take that plays its media from 0.5 s on.
  t.segments = {{earlier, std::nullopt, 0, 4.0, 0}, {open, std::nullopt, 4.0, std::nullopt, 0.5}};
  t.actions = {{Uuid::random(), 1.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)},
               {Uuid::random(), 6.5, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)}};
  ShapeClip fixed, linked;
  fixed.id = Uuid::random(), fixed.startTime = 5, fixed.endTime = 8;
  linked.id = Uuid::random(), linked.startTime = 1, linked.endTime = 2;
  linked.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  t.shapeClips = {fixed, linked};
  t.segmentGroups = {{Uuid::random(), {earlier, open}}};

  // The segment starts at 4.0 and its media is used from 0.5 s on, so a file of 3.0 s gives 3.0 -
  // 0.5 = 2.5 s of picture and an end at 4.0 + 2.5 = 6.5. Leaving out the media start would put
  // the end at 7.0, past the last picture.
  const TimelineProject closed = timelineClosingSegment(t, 3.0, Date(7));  // 2.5 s of media from 0.5 s
  EXPECT_EQ(closed.duration, 6.5);
  ASSERT_EQ(closed.segments.size(), 2u);
  EXPECT_EQ(closed.segments[1].id, open);
  EXPECT_EQ(closed.segments[1].endTime, 6.5);
  EXPECT_EQ(closed.segments[1].mediaStartTime, 0.5);
  ASSERT_EQ(closed.actions.size(), 1u) << "an action at the end is cut, as at a discarded start";
  ASSERT_EQ(closed.shapeClips.size(), 2u);
  // The fixed shape is shortened from 8 to 6.5, and the linked one, saved as ending at 2, is moved
  // to the new end. This is the same treatment as when a take is discarded.
  EXPECT_EQ(closed.shapeClips[0].endTime, 6.5);
  EXPECT_EQ(closed.shapeClips[1].endTime, 6.5);
  // The group includes the segment that was open. It survives because closing keeps the segment
  // and its id, where discarding would remove it.
  EXPECT_EQ(closed.segmentGroups, t.segmentGroups);
  EXPECT_EQ(closed.updatedAt, Date(7));
  // No media at all still leaves the segment's start in place; no open segment, no change.
  EXPECT_EQ(timelineClosingSegment(t, 0.2, Date(7)).segments[1].endTime, 4.0);
  // Once closed, the timeline has no open segment, so a second call with another length and date
  // returns it as it is. The call can therefore be repeated without shortening the take again.
  EXPECT_EQ(timelineClosingSegment(closed, 1.0, Date(8)), closed);
}

// Here the take is already closed, from 4.0 to 7.0, and is picked by its id. Its media may shorten
// it but not lengthen it: 1.5 s gives an end at 5.5, while 3.4 s would reach 7.4 and leaves 7.0 in
// place.
TEST(TimelineEndingSegmentWithItsMediaTest, EndsAClosedTakeWhereItsMediaEndOnlyWhenThatIsEarlier) {
  const Uuid earlier = Uuid::random(), take = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 7;
  t.segments = {{earlier, std::nullopt, 0, 4.0, 0}, {take, std::nullopt, 4.0, 7.0, 0}};
  // The first action sits exactly on the take's start. It stays when the take is only shortened,
  // but goes when the take is removed, because the cut is then at 4.0 and an action on the cut is
  // dropped.
  t.actions = {{Uuid::random(), 4.0, TimelineActionType::zoom(SourceID::source1, kZoomedIn)},
               {Uuid::random(), 6.0, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)}};
  const struct {
    const char* what;
    std::optional<double> mediaLength;
    double duration;
    std::size_t segments;
    std::size_t actions;
  } cases[] = {
      {"media shorter than the take: it ends with them", 1.5, 5.5, 2, 1},
      {"media as long as the take: unchanged", 3.0, 7.0, 2, 2},
      {"media longer than the take: unchanged", 3.4, 7.0, 2, 2},
      {"no media that plays: the take goes", std::nullopt, 4.0, 1, 0},
  };
  for (const auto& c : cases) {
    const TimelineProject ended = timelineEndingSegmentWithItsMedia(t, take, c.mediaLength, Date(9));
    EXPECT_EQ(ended.duration, c.duration) << c.what;
    ASSERT_EQ(ended.segments.size(), c.segments) << c.what;
    // Holds in each row, also when the take is removed: the last segment is then the earlier one,
    // which ends at 4.0, and the timeline ends with it.
    EXPECT_EQ(ended.segments.back().endTime, c.duration) << c.what;
    EXPECT_EQ(ended.actions.size(), c.actions) << c.what;
  }
  // An id that is not in the timeline changes nothing, even with a length that would have
  // shortened the take.
  EXPECT_EQ(timelineEndingSegmentWithItsMedia(t, Uuid::random(), 1.0, Date(9)), t) << "no such segment";
}

}  // namespace
}  // namespace vorna
