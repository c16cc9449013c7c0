/*
 * Drives the workspace's export from the form to the finished file, rendering small recorded
 * packages for real and probing the videos that come out. The form tests set up a model, present
 * the form and check what it fills in, when it may confirm and how it treats a folder chooser that
 * is cancelled, still open or answered late. The run tests call start(), turn the event loop until
 * the exporting flag falls, then wait for the task itself. They compare the order of property
 * changes and status texts, the files on disk and the recording state restored afterwards.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

#include <QPromise>
#include <QTest>
#include <fstream>

#include "ExportWorkspaceSupport.hpp"
#include "document/Json.hpp"
#include "export/ExportFileNaming.hpp"
#include "export/ExportRequestBuilder.hpp"
#include "support/MediaProbe.hpp"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;
// An upper bound for a real render, not a delay: the waits that use it end as soon as their
// condition holds.
constexpr int kRenderTimeoutMs = 120'000;

// The export form: when it may open, how it fills itself, the folder chooser.
using ExportFormTest = ExportModelTest;

// Every case starts from a fresh model that can export and changes one thing, so a false result
// comes from that change alone.
TEST_F(ExportFormTest, CanExportNeedsAnEditableStillTimelineWithRecordedMedia) {
  struct Case {
    const char* what;
    std::function<void(RecordingWorkspaceModel&)> change;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"paused with media", [](RecordingWorkspaceModel&) {}, true},
      {"in playback, stopped", [](RecordingWorkspaceModel& m) { m.setRecordingState(RecordingState::playback); }, true},
      {"playing", [](RecordingWorkspaceModel& m) { m.playback().setIsPlaybackPlaying(true); }, false},
      {"idle", [](RecordingWorkspaceModel& m) { m.setRecordingState(RecordingState::idle); }, false},
      {"recording", [](RecordingWorkspaceModel& m) { m.setRecordingState(RecordingState::recording); }, false},
      {"exporting", [](RecordingWorkspaceModel& m) { m.exports().setIsExporting(true); }, false},
      {"no raw media", [](RecordingWorkspaceModel& m) { m.setRawAssets({}); }, false},
      {"a timeline of no length",
       [](RecordingWorkspaceModel& m) {
         // Only the duration is changed, on a copy that is set back whole. The segment and its
         // media remain, so the length alone must forbid the export.
         TimelineProject timeline = m.timeline();
         timeline.duration = 0;
         m.setTimeline(timeline);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = recordedModel(timelineOf({0.25}));
    c.change(*model);
    EXPECT_EQ(model->canExport(), c.expected);
    // presentForm() must apply the same condition as canExport(): a refused call leaves the form
    // closed.
    model->exports().presentForm();
    EXPECT_EQ(model->exports().isExportFormPresented(), c.expected);
  }
}

TEST_F(ExportFormTest, PresentingRefillsTheNameFromTheLastExportAndKeepsAChosenFolder) {
  auto model = recordedModel(timelineOf({0.25}));
  // The three drafts are set to values the form must replace: no folder gives way to the Movies
  // folder, chunks to full, and the typed name to the day's default.
  model->exports().setExportDraftDirectory(std::nullopt);
  model->exports().setExportDraftMode(ExportMode::chunks);
  model->exports().setExportDraftName("typed before");

  model->exports().presentForm();
  EXPECT_EQ(model->exports().exportDraftName(), defaultExportBaseName(Date::now()));
  EXPECT_EQ(model->exports().exportDraftMode(), ExportMode::full);
  EXPECT_EQ(model->exports().exportDraftPreset(), ExportPreset::socialReady);
  EXPECT_EQ(model->exports().exportDraftDirectory(), dir / "Movies");
  EXPECT_TRUE(model->exports().canConfirm());

  // Typed and cancelled: the next presentation shows the stored name again, cleaned.
  ProjectMetadata header = model->projectMetadata();
  // The slash and the extension make this a name that has to be cleaned before it can serve as a
  // file's base name.
  header.exportSettings.lastExportBaseName = "Launch/teaser.mp4";
  header.exportSettings.preset = ExportPreset::proQuality;
  model->setProjectMetadata(header);
  model->exports().setExportDraftName("something else");
  // The form is closed first, so the call below counts as a new presentation and refills the name
  // and the preset from the header.
  model->exports().setIsExportFormPresented(false);
  model->exports().setExportDraftDirectory(out);
  model->exports().presentForm();
  // The expected name comes from the same cleaning function, so this line proves that cleaning is
  // applied, not what it yields.
  EXPECT_EQ(model->exports().exportDraftName(), *sanitizedExportBaseName("Launch/teaser.mp4"));
  EXPECT_EQ(model->exports().exportDraftPreset(), ExportPreset::proQuality);
  EXPECT_EQ(model->exports().exportDraftDirectory(), out);
}

TEST_F(ExportFormTest, WithoutAMoviesFolderTheFormCannotConfirmUntilAFolderIsChosen) {
  // With no Movies folder to fall back on, the draft folder stays empty and the form has nothing
  // to confirm with.
  FixedStandardFolders none{std::nullopt};
  auto model = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*capture, clock, none, &choosers, &revealer}, store);
  model->exports().setExportDraftDirectory(std::nullopt);
  model->exports().presentForm();  // not exportable: nothing happens
  EXPECT_FALSE(model->exports().isExportFormPresented());
  EXPECT_FALSE(model->exports().canConfirm());

  // The answers are used in order: the first call is cancelled, the second returns a folder.
  choosers.exportFolders = {std::nullopt, out};
  model->exports().chooseFolder();  // cancelled
  EXPECT_FALSE(model->exports().exportDraftDirectory());
  model->exports().chooseFolder();
  EXPECT_EQ(model->exports().exportDraftDirectory(), out);
  EXPECT_TRUE(model->exports().canConfirm());

  // During an export the button must not open a chooser at all, so the count of recorded starts
  // stays at 2.
  model->exports().setIsExporting(true);
  model->exports().chooseFolder();
  EXPECT_EQ(choosers.exportFolderStarts.size(), 2u);

  // The chooser starts in the folder chosen before; cancelling keeps it.
  model->exports().setIsExporting(false);
  model->exports().chooseFolder();
  EXPECT_EQ(choosers.exportFolderStarts,
            (std::vector<std::optional<std::filesystem::path>>{std::nullopt, std::nullopt, out}));
  EXPECT_EQ(model->exports().exportDraftDirectory(), out);

  // Starting without a folder does nothing at all.
  model->exports().setExportDraftDirectory(std::nullopt);
  // Watching the signals proves more than comparing end values: a property set and then put back
  // would show up here.
  PropertySignals notified(test::propertyHolders(*model));
  QCoro::waitFor(model->exports().start());
  EXPECT_TRUE(notified.signalled().empty());
}

// A chooser that stays open, as the desktop's dialog does, until the test answers it.
class OpenFileChoosers final : public WorkspaceFileChoosers {
 public:
  // Both kinds of chooser go through open(), so `opened` counts them together and shows a second
  // one of either kind.
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(std::optional<std::filesystem::path>) override {
    co_return co_await open();
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override { co_return co_await open(); }
  // The user closes the open chooser, choosing `path` (none: cancelled).
  void answer(std::optional<std::filesystem::path> path) {
    // The answer is stored before the promise finishes, because the waiting coroutine reads
    // chosen_ once it resumes. A chooser must be open when this is called, as open_ is
    // dereferenced without a check.
    chosen_ = std::move(path);
    // The promise is moved out and the member emptied before finish(). A chooser opened in
    // response can then set up its own promise in open_ without this call clearing it afterwards.
    QPromise<void> closed = std::move(*open_);
    open_.reset();
    closed.finish();
  }
  int opened = 0;

 private:
  QCoro::Task<std::optional<std::filesystem::path>> open() {
    ++opened;
    // Holds one promise at a time. Opening again while one waits would destroy the waiting
    // promise, which cancels its future.
    open_.emplace();
    open_->start();
    // Suspends the caller here until answer() finishes the promise. Control goes back to the test
    // meanwhile, which is how it can act while the chooser is open.
    co_await open_->future();
    co_return chosen_;
  }

  std::optional<std::filesystem::path> chosen_;
  std::optional<QPromise<void>> open_;
};

TEST_F(ExportFormTest, AChooserLeavesTheWorkspaceGoingOpensOnceAndAFolderChosenDuringAnExportIsNotTaken) {
  OpenFileChoosers open;
  // Set before the model is created, so that the model works with this chooser from the start.
  modelChoosers = &open;
  auto model = recordedModel(timelineOf({0.5}));
  model->exports().setExportDraftDirectory(out);
  model->exports().presentForm();

  // The folder button: the chooser opens, and the call returns at once.
  QCoro::Task<> choosing = model->exports().chooseFolder();
  // The flag is up although nothing has been awaited: a QCoro task runs at once, up to its first
  // suspension. The two calls below rely on this as well, since their tasks are dropped.
  EXPECT_TRUE(model->exports().isChoosingFile());
  // A second click of the button, or the watermark's chooser, opens no second chooser.
  model->exports().chooseFolder();
  model->exports().chooseCustomWatermark();
  EXPECT_EQ(open.opened, 1);
  // The workspace goes on meanwhile.
  model->exports().setExportDraftName("Meanwhile");
  EXPECT_EQ(model->exports().exportDraftName(), "Meanwhile");
  const std::filesystem::path chosen = dir / "Chosen";
  open.answer(chosen);
  QCoro::waitFor(std::move(choosing));
  EXPECT_FALSE(model->exports().isChoosingFile());
  EXPECT_EQ(model->exports().exportDraftDirectory(), chosen);

  // A folder chosen once an export has started is not taken: the run keeps its folder.
  choosing = model->exports().chooseFolder();
  // The export starts after the chooser has opened, so a check made on opening is not enough. The
  // model has to look at the flag again when the answer arrives.
  model->exports().setIsExporting(true);
  open.answer(dir / "Too late");
  QCoro::waitFor(std::move(choosing));
  EXPECT_EQ(model->exports().exportDraftDirectory(), chosen);
  model->exports().setIsExporting(false);
}

TEST_F(ExportFormTest, RevealShowsTheExportedFilesOrNothing) {
  auto model = makeExportModel();
  model->exports().revealResults();
  // With no exported files the revealer is not called at all, not even with an empty list.
  EXPECT_TRUE(revealer.revealed.empty());
  model->exports().setExportedVideoURLs({out / "B_chunk01.mp4", out / "B_chunk02.mp4", out / "B_chunk03.mp4"});
  model->exports().revealResults();
  // All three chunks go to the revealer in a single call.
  ASSERT_EQ(revealer.revealed.size(), 1u);
  EXPECT_EQ(revealer.revealed[0].size(), 3u);
}

// A full export of a small recorded package, rendered for real at the preset's size.
class FullExportTest : public ExportModelTest {
 protected:
  // Logs, in order, every change of the properties a run sets, with the status texts.
  void watch(RecordingWorkspaceModel& model) {
    // Builds a slot for one property name. The status text is read inside the slot, at the moment
    // of the signal, because later changes overwrite it.
    const auto log = [this, &model](const char* name) {
      return [this, &model, name] {
        changes.push_back(name);
        if (std::string(name) == "exportStatus") statuses.push_back(model.exports().exportStatus());
      };
    };
    // `context` receives every connection, and the connections also end with the model that sends
    // the signals. A test can therefore watch one model after another.
    QObject::connect(&model.exports(), &WorkspaceExport::isExportFormPresentedChanged, &context,
                     log("isExportFormPresented"));
    QObject::connect(&model, &RecordingWorkspaceModel::recordingStateChanged, &context, log("recordingState"));
    QObject::connect(&model.exports(), &WorkspaceExport::isExportingChanged, &context, log("isExporting"));
    QObject::connect(&model.exports(), &WorkspaceExport::isExportResultPresentedChanged, &context,
                     log("isExportResultPresented"));
    QObject::connect(&model.exports(), &WorkspaceExport::exportProgressChanged, &context, log("exportProgress"));
    QObject::connect(&model.exports(), &WorkspaceExport::exportedVideoURLsChanged, &context, log("exportedVideoURLs"));
    QObject::connect(&model.exports(), &WorkspaceExport::exportStatusChanged, &context, log("exportStatus"));
  }

  void runToEnd(RecordingWorkspaceModel& model) {
    // The task is kept and awaited after the flag falls, because isExporting drops before the
    // recording state is restored. Checking that state on the flag alone could come too early.
    auto task = model.exports().start();
    QTRY_VERIFY_WITH_TIMEOUT(!model.exports().isExporting(), kRenderTimeoutMs);
    QCoro::waitFor(std::move(task));
  }

  QObject context;
  std::vector<std::string> changes;
  std::vector<std::string> statuses;
};

TEST_F(FullExportTest, ARunCommitsTheSettingsRendersAndReportsTheFileInOrder) {
  auto model = recordedModel(timelineOf({0.25}));  // 8 frames at 30 fps
  ProjectMetadata header = model->projectMetadata();
  // A stored rate of 60 that committing the form's settings must replace with 30.
  header.exportSettings.framesPerSecond = 60;
  model->setProjectMetadata(header);
  // A result of an earlier run is still shown and the form is open.
  model->exports().setExportedVideoURLs({out / "old.mp4"});
  model->exports().setIsExportResultPresented(true);
  model->exports().setExportProgress(1);
  model->exports().presentForm();
  model->exports().setExportDraftName("B");
  model->exports().setExportDraftDirectory(out);
  // Connected only after the setup, so the log holds nothing but the run's own changes.
  watch(*model);

  auto task = model->exports().start();
  // Everything before the render happened at once: the settings are committed and saved.
  EXPECT_TRUE(model->exports().isExporting());
  EXPECT_EQ(model->recordingState(), RecordingState::exporting);
  finishAutosaves();
  // Read back from disk, which shows that the settings were saved and not only changed in the
  // model.
  const auto saved = json::decodeDocument<ProjectMetadata>(readFile(paths().projectJSON));
  EXPECT_EQ(saved.exportSettings, committedExportSettings(ExportPreset::socialReady, "B"));
  EXPECT_EQ(saved.exportSettings.framesPerSecond, 30);
  EXPECT_EQ(model->projectMetadata().exportSettings.framesPerSecond, 30);
  const std::vector<std::string> start = {
      "isExportFormPresented", "recordingState",    "isExporting", "isExportResultPresented",
      "exportProgress",        "exportedVideoURLs", "exportStatus"};
  EXPECT_EQ(changes, start);

  QTRY_VERIFY_WITH_TIMEOUT(!model->exports().isExporting(), kRenderTimeoutMs);
  QCoro::waitFor(std::move(task));
  EXPECT_EQ(model->exports().exportStatus(), "Exported B.mp4");
  EXPECT_EQ(model->exports().exportedVideoURLs(), FileURLs{out / "B.mp4"});
  EXPECT_EQ(model->exports().exportProgress(), 1);
  EXPECT_TRUE(model->exports().isExportResultPresented());
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_EQ(model->exports().exportDraftName(), "B");
  // The tail: result (the progress already stood at 1 after the last frame), then the
  // exporting flag, then the state it found.
  const std::vector<std::string> tail = {"exportedVideoURLs", "exportStatus", "isExportResultPresented", "isExporting",
                                         "recordingState"};
  // Guards the next line: with fewer entries than the tail, changes.end() - tail.size() would
  // point before the beginning.
  ASSERT_GE(changes.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(changes.end() - tail.size(), changes.end()), tail);
  // Eight frames: 1 of 8 reads 13%.
  const std::vector<std::string> expected = {"Exporting 0%",   "Exporting 13%", "Exporting 25%", "Exporting 38%",
                                             "Exporting 50%",  "Exporting 63%", "Exporting 75%", "Exporting 88%",
                                             "Exporting 100%", "Exported B.mp4"};
  // Halves round up: 3 of 8 is 37.5% and reads 38%, 5 of 8 is 62.5% and reads 63%. The 0% comes
  // from the start, before any frame.
  EXPECT_EQ(statuses, expected);

  const MediaInfo info = probeMedia(out / "B.mp4");
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->width, 1080);
  EXPECT_EQ(info.video->height, 1920);
  // 0.25 s at 30 fps is 7.5 frames, and the part frame counts as a whole one: 8.
  EXPECT_EQ(info.video->frameCount, 8);
  // The listing must hold the video alone, so nothing temporary may remain beside it.
  EXPECT_EQ(outputNames(), std::vector<std::string>{"B.mp4"});
}

TEST_F(FullExportTest, ANameOfSpacesExportsUnderTheDayDefaultAndAClashTakesTheNextName) {
  auto model = recordedModel(timelineOf({0.09}));  // 3 frames
  const std::string day = defaultExportBaseName(Date::now());
  // Takes the day's default name in advance, so the run has to move on to the suffix _01.
  std::ofstream(out / (day + ".mp4")) << "mine";
  model->exports().setExportDraftName("   ");
  watch(*model);

  runToEnd(*model);
  EXPECT_EQ(model->exports().exportStatus(), "Exported " + day + "_01.mp4");
  EXPECT_EQ(model->exports().exportedVideoURLs(), FileURLs{out / (day + "_01.mp4")});
  // The suffix belongs to the written file only. The draft and the stored name keep the plain day
  // name, so suffixes do not pile up from one export to the next.
  EXPECT_EQ(model->exports().exportDraftName(), day);
  EXPECT_EQ(model->projectMetadata().exportSettings.lastExportBaseName, day);
  // One of three frames is 33.3%, which reads 33%.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Exporting 33%"), statuses.end());
  EXPECT_EQ(readFile(out / (day + ".mp4")), "mine");
}

TEST_F(FullExportTest, AFilePlacedAtTheOutputDuringTheRenderIsLeftAndTheResultNamesTheWrittenFile) {
  auto model = recordedModel(timelineOf({1.0}));
  model->exports().setExportDraftName("B");
  auto task = model->exports().start();
  // Progress above 0 shows that rendering has begun, so the file below appears in the middle of
  // the run and not before it.
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().exportProgress() > 0, kRenderTimeoutMs);
  std::ofstream(out / "B.mp4") << "placed during the render";

  QTRY_VERIFY_WITH_TIMEOUT(!model->exports().isExporting(), kRenderTimeoutMs);
  QCoro::waitFor(std::move(task));
  EXPECT_EQ(readFile(out / "B.mp4"), "placed during the render");
  ASSERT_EQ(model->exports().exportedVideoURLs().size(), 1u);
  const std::filesystem::path written = model->exports().exportedVideoURLs()[0];
  // The test leaves the replacement name open. It asks only that it differs, lies in the same
  // folder and is the one reported in the status and the result.
  EXPECT_NE(written, out / "B.mp4");
  EXPECT_EQ(written.parent_path(), out);
  EXPECT_EQ(model->exports().exportStatus(), "Exported " + written.filename().string());
  // 1.0 s at 30 fps: the file under the other name is the whole video.
  EXPECT_EQ(probeMedia(written).video->frameCount, 30);

  model->exports().revealResults();
  ASSERT_EQ(revealer.revealed.size(), 1u);
  EXPECT_EQ(revealer.revealed[0], FileURLs{written});
}

// The desktop's Videos folder is missing on many systems, and a chosen folder may have gone
// since: the run makes the folder, with its missing parents, before it renders.
TEST_F(FullExportTest, AMissingFolderIsMadeWithItsParentsBeforeTheRender) {
  const struct {
    const char* what;
    std::optional<std::filesystem::path> chosen;  // none: the form's default, the Movies folder
    std::filesystem::path folder;
  } cases[] = {
      {"the Videos folder the desktop names but never made", std::nullopt, dir / "Movies"},
      {"a folder under missing parents", dir / "Videos" / "Vorna" / "Exports", dir / "Videos" / "Vorna" / "Exports"},
      {"a chosen folder removed since", out, out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = recordedModel(timelineOf({0.09}));  // 3 frames
    // Removing the output folder sets up the last case. It comes after the model is made and
    // before the check that the case's folder is missing.
    std::filesystem::remove_all(out);
    ASSERT_FALSE(std::filesystem::exists(c.folder));
    // An empty draft lets presentForm() fill in the default, which the first case relies on. The
    // other cases then choose their own folder over it.
    model->exports().setExportDraftDirectory(std::nullopt);
    model->exports().presentForm();
    if (c.chosen) model->exports().setExportDraftDirectory(c.chosen);
    ASSERT_EQ(model->exports().exportDraftDirectory(), c.folder);
    model->exports().setExportDraftName("B");

    runToEnd(*model);
    EXPECT_EQ(model->exports().exportStatus(), "Exported B.mp4");
    EXPECT_EQ(model->exports().exportedVideoURLs(), FileURLs{c.folder / "B.mp4"});
    EXPECT_EQ(probeMedia(c.folder / "B.mp4").video->frameCount, 3);
  }
}

// A folder that cannot be made fails the run with the reason, before the first frame, and
// changes nothing that was there.
TEST_F(FullExportTest, AFolderThatCannotBeMadeFailsBeforeAnyFrameAndSaysWhy) {
  writeFile(dir / "a-file", "not a folder");
  std::filesystem::create_directories(dir / "read-only");
  // Without the owner's write permission the folder can be entered and listed, but nothing can be
  // created in it.
  std::filesystem::permissions(dir / "read-only",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const struct {
    const char* what;
    std::filesystem::path folder;
    const char* reason;
  } cases[] = {
      {"a file in the place of the folder", dir / "a-file", "Not a directory"},
      {"a file in the place of a parent", dir / "a-file" / "Exports", "Not a directory"},
      {"a read-only parent", dir / "read-only" / "Exports", "Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.folder.parent_path() == dir / "read-only" && geteuid() == 0) continue;  // root writes anyway
    SCOPED_TRACE(c.what);
    auto model = recordedModel(timelineOf({0.25}));
    // Starts from playback instead of paused, so the check at the end shows that the run restores
    // the state it found and not a fixed one.
    model->setRecordingState(RecordingState::playback);
    model->exports().setExportDraftName("B");
    model->exports().setExportDraftDirectory(c.folder);
    // The logs belong to the fixture and last through the loop, so the previous case's entries
    // have to go first.
    changes.clear();
    statuses.clear();
    watch(*model);

    runToEnd(*model);
    const std::vector<std::string> expected = {
        "Exporting 0%", std::string("Export failed: The export folder could not be created: ") + c.reason + "."};
    // The failure follows directly on 0%, with no other percentage between, so no frame was
    // reported before the run gave up.
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(model->exports().exportProgress(), 0);
    EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
    // The result is presented for a failed run too, with no files; the status carries the reason.
    EXPECT_TRUE(model->exports().isExportResultPresented());
    EXPECT_EQ(model->recordingState(), RecordingState::playback);
  }
  EXPECT_EQ(readFile(dir / "a-file"), "not a folder");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "read-only"));
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_all);
}

TEST_F(FullExportTest, ADamagedMicrophoneFileFailsWithTheFileAndItsReason) {
  auto model = recordedModel(timelineOf({0.25}));
  const RecordingSegment& segment = model->timeline().segments.front();
  AudioRecordingAsset microphone;
  microphone.id = Uuid::random();
  microphone.segmentID = segment.id;
  microphone.relativePath = "Assets/audio-" + segment.id.toString().substr(0, 8) + ".m4a";
  // The file exists and has content, but 4096 equal bytes are no audio container. The run
  // therefore fails on reading the file, not on finding it.
  std::ofstream(paths().packageURL / microphone.relativePath, std::ios::binary) << std::string(4096, '\x5a');
  model->setAudioAssets({microphone});
  model->exports().setExportDraftName("B");

  runToEnd(*model);
  const std::string status = model->exports().exportStatus();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(status.rfind("Export failed: ", 0), 0u) << status;
  EXPECT_NE(status.find(microphone.relativePath), std::string::npos) << status;
  // This is FFmpeg's own text for invalid data, passed on to the user next to the file's path.
  EXPECT_NE(status.find("Invalid data found when processing input"), std::string::npos) << status;
  EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
}

TEST_F(FullExportTest, ClosingMidRenderCancelsTheRunAndRestoresTheState) {
  auto model = recordedModel(timelineOf({2.0}));
  model->exports().setExportDraftName("B");
  // Nothing runs: the stop completes at once.
  QCoro::waitFor(model->exports().stopForClosing());

  // Dropping the task does not stop the coroutine, so the run goes on without an owner and
  // stopForClosing() has to find and end it through the model.
  model->exports().start();  // the screen keeps no handle
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().exportProgress() > 0, kRenderTimeoutMs);
  // Returns only once the cancelled run has wound up, so the checks below need no further waiting.
  QCoro::waitFor(model->exports().stopForClosing());

  EXPECT_EQ(model->exports().exportStatus(), WorkspaceExport::cancelledStatus);
  EXPECT_FALSE(model->exports().isExporting());
  EXPECT_TRUE(model->exports().isExportResultPresented());
  EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  // Progress stays where the cancel caught it. Strictly between 0 and 1 proves that the 2 s render
  // was stopped partway and had not simply finished.
  EXPECT_GT(model->exports().exportProgress(), 0);
  EXPECT_LT(model->exports().exportProgress(), 1);
  EXPECT_TRUE(outputNames().empty());  // no hidden temporary file either
  // The model can be released now.
  model.reset();
}

}  // namespace
}  // namespace vorna::test
