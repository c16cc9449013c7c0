// A new workspace model: every property at its initial value, its own managers made from the
// real capture services, and nothing on disk.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <algorithm>

#include "WorkspaceTestSupport.hpp"
#include "export/ExportFileNaming.hpp"

namespace vorna {
namespace {

using test::FixedStandardFolders;
using test::PropertySignals;
using test::WorkspaceModelTest;

// Checks a newly made workspace model before anything has been done with it. The fixture's
// makeModel builds it over a temporary folder, the capture services and a store; the tests then
// read its properties, its project header and its managers, and look at the disk. One test walks
// Qt's meta-object data instead of calling getters, so it also notices properties that are added,
// removed or moved. The last test needs no model and covers the check on an incomplete capture
// platform.
class WorkspaceSetupTest : public WorkspaceModelTest {};

TEST_F(WorkspaceSetupTest, StartsWithTheInitialValueOfEveryProperty) {
  // Read on both sides of the construction, because the draft name further down depends on the day
  // on which the model was made.
  const Date before = Date::now();
  const auto model = makeModel();
  const Date after = Date::now();

  EXPECT_EQ(model->recordingState(), RecordingState::idle);
  EXPECT_EQ(model->elapsedTime(), 0);
  // Compared as a whole with the default here; the single fields of that default are pinned in a
  // test of their own below.
  EXPECT_EQ(model->compositionState(), CompositionState::defaultState());
  EXPECT_EQ(model->source1(), SourceDefinition::placeholder(SourceID::source1));
  EXPECT_EQ(model->source2(), SourceDefinition::placeholder(SourceID::source2));
  EXPECT_EQ(model->selectedAudioInput(), std::nullopt);
  EXPECT_TRUE(model->sources().sourceOptions().empty());
  EXPECT_TRUE(model->sources().audioInputOptions().empty());
  EXPECT_FALSE(model->sources().isRefreshingSourceOptions());
  EXPECT_EQ(model->timeline(), TimelineProject::empty());
  EXPECT_TRUE(model->isSafeZonesVisible());
  EXPECT_TRUE(model->isTransitionPreviewVisible());
  EXPECT_TRUE(model->isRecordCountdownEnabled());
  // No value means that no countdown is under way, although the countdown itself is enabled by
  // default.
  EXPECT_EQ(model->recordCountdownValue(), std::nullopt);
  EXPECT_EQ(model->playback().playbackTime(), 0);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_EQ(model->editing().selectedActionID(), std::nullopt);
  EXPECT_EQ(model->editing().selectedActionBlockID(), std::nullopt);
  EXPECT_EQ(model->editing().selectedShapeID(), std::nullopt);
  EXPECT_EQ(model->editing().selectedSegmentID(), std::nullopt);
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  EXPECT_EQ(model->editing().editRangeStart(), std::nullopt);
  EXPECT_EQ(model->editing().editRangeEnd(), std::nullopt);
  EXPECT_EQ(model->editing().rangeEditDestinationOverlay(), std::nullopt);
  EXPECT_TRUE(model->rawAssets().empty());
  EXPECT_TRUE(model->audioAssets().empty());
  EXPECT_TRUE(model->waveforms().audioWaveformSamples().empty());
  EXPECT_TRUE(model->waveforms().audioWaveformDurations().empty());
  EXPECT_FALSE(model->isAudioMuted());
  EXPECT_TRUE(model->previews().sourcePreviewFrames().empty());
  EXPECT_TRUE(model->previews().livePreviewUnavailableSourceIDs().empty());
  EXPECT_TRUE(model->previews().sourcePreviewErrorMessages().empty());
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_EQ(model->sources().activeControlledSource(), std::nullopt);
  // The status texts are compared literally, so rewording one in the code means changing it here
  // as well.
  EXPECT_EQ(model->sources().windowStageStatus(), "Stage ready");
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave ready");
  EXPECT_EQ(model->captureStatus(), "Capture ready");
  EXPECT_EQ(model->exports().exportStatus(), "Export ready");
  EXPECT_EQ(model->exports().exportProgress(), 0);
  EXPECT_TRUE(model->exports().exportedVideoURLs().empty());
  EXPECT_FALSE(model->exports().isExporting());
  EXPECT_FALSE(model->exports().isExportResultPresented());
  EXPECT_FALSE(model->exports().isExportFormPresented());
  // The folder comes from the standard folders handed to the model, which lie under the temporary
  // folder here and not in the user's home.
  EXPECT_EQ(model->exports().exportDraftDirectory(), dir / "Movies");
  EXPECT_EQ(model->exports().exportDraftPreset(), ExportPreset::socialReady);
  EXPECT_EQ(model->exports().exportDraftMode(), ExportMode::full);
  EXPECT_FALSE(model->restore().hasRecoveredAutosave());
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  EXPECT_EQ(model->restore().recoveryDialogTitle(), "Recover Project");
  EXPECT_EQ(model->restore().recoveryDialogMessage(), "");
  EXPECT_EQ(model->restore().missingRecoveredAssetCount(), 0);

  // The draft is named after the day of set-up (a run across midnight may see either day).
  EXPECT_TRUE(model->exports().exportDraftName() == defaultExportBaseName(before) ||
              model->exports().exportDraftName() == defaultExportBaseName(after))
      << model->exports().exportDraftName();

  // Plain fields.
  EXPECT_EQ(model->projectStore(), store);
  EXPECT_FALSE(model->take().hasRecordingTimer());
  EXPECT_FALSE(model->playback().hasTimer());
  EXPECT_EQ(model->playback().startedAt(), std::nullopt);
  EXPECT_EQ(model->playback().startTime(), 0);
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_TRUE(model->editing().redoStack().empty());
  // Both limits are fixed here as numbers, so changing either constant has to be a deliberate step
  // that includes this test.
  EXPECT_EQ(WorkspaceEditing::maximumUndoDepth, 20);
  EXPECT_EQ(RecordingWorkspaceModel::autosnapThreshold, 0.12);
}

TEST_F(WorkspaceSetupTest, StartsWithANewProjectHeader) {
  // The two readings enclose the construction, so the creation time can be checked without knowing
  // the exact instant.
  const Date before = Date::now();
  const auto model = makeModel();
  const Date after = Date::now();
  // A reference into the model, not a copy: it is valid only as long as the model lives.
  const ProjectMetadata& header = model->projectMetadata();

  EXPECT_FALSE(header.id.isNil());
  // Two separate readings of the clock could differ, so equality shows that one instant serves
  // both fields.
  EXPECT_EQ(header.createdAt, header.updatedAt) << "one instant, read once";
  EXPECT_LE(before, header.createdAt);
  EXPECT_LE(header.createdAt, after);
  EXPECT_EQ(header.projectName, "Untitled Vorna Project");
  EXPECT_EQ(header.exportSettings, ExportSettings::defaultState());
  // The settings are compared as one value, so a field added to them with another default has to
  // be named here too.
  EXPECT_EQ(header.watermarkSettings, (WatermarkSettings{.isVisible = true,
                                                         .placement = WatermarkPlacement::bottomLeft,
                                                         .customImageRelativePath = std::nullopt,
                                                         .sizePercent = 15}));
  // The header repeats the sources, the audio input and the composition that the model also has as
  // properties, and both sets must start out alike.
  EXPECT_EQ(header.source1, SourceDefinition::placeholder(SourceID::source1));
  EXPECT_EQ(header.source1.displayName, "Select Source");
  EXPECT_EQ(header.source2, SourceDefinition::placeholder(SourceID::source2));
  EXPECT_EQ(header.audioInput, std::nullopt);
  EXPECT_EQ(header.compositionState, CompositionState::defaultState());

  // Each model is a new project; all start from the one empty timeline of the process.
  const auto other = makeModel();
  EXPECT_NE(other->projectMetadata().id, header.id);
  // The project ids differ while the timeline ids match, so a timeline id cannot be used to tell
  // two new projects apart.
  EXPECT_EQ(other->timeline().id, model->timeline().id);
}

TEST_F(WorkspaceSetupTest, TheDefaultCompositionIsTheDocumentedOne) {
  // The composition is copied out, so the temporary model may go at the end of this line.
  const CompositionState composition = makeModel()->compositionState();
  // The two shares start at 75 and 25, which together fill the whole.
  EXPECT_EQ(composition.source1Percent, SplitValue::seventyFive);
  EXPECT_EQ(composition.source2Percent, SplitValue::twentyFive);
  EXPECT_FALSE(composition.isInverted);
  EXPECT_EQ(composition.popup, std::nullopt);
  EXPECT_EQ(composition.source1Zoom, ZoomLevel::oneHundred);
  EXPECT_EQ(composition.source2Zoom, ZoomLevel::oneHundred);
  // The two sources start with different framings: the first smart and anchored at the top centre,
  // the second filling and anchored at the centre. Swapping them would fail here.
  EXPECT_EQ(composition.source1Framing, (SourceFraming{SourceFitMode::smart, SourceAnchor::topCenter, {0, 0}}));
  EXPECT_EQ(composition.source2Framing, (SourceFraming{SourceFitMode::fill, SourceAnchor::center, {0, 0}}));
  EXPECT_TRUE(composition.source1Visible);
  EXPECT_TRUE(composition.source2Visible);
}

TEST_F(WorkspaceSetupTest, WithoutAMoviesFolderTheExportDraftHasNoFolder) {
  // Declared before the model, so it is destroyed after it and stays valid for the model's whole
  // life.
  FixedStandardFolders none{std::nullopt};
  // Built by hand because this test needs other standard folders than the fixture's; the capture
  // services, the clock and the store stay the same.
  RecordingWorkspaceModel model({*capture, clock, none}, store);
  // A missing folder stays missing: no other folder is put in its place.
  EXPECT_EQ(model.exports().exportDraftDirectory(), std::nullopt);
}

TEST_F(WorkspaceSetupTest, SetUpWritesNothing) {
  const auto model = makeModel();
  // The model is still alive at this point, so this is about making it, not about what closing a
  // workspace may remove.
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
  // Looks at the whole temporary folder, so a stray file beside the package, or a Movies folder
  // made in advance, would fail as well.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file or folder anywhere";

  // Without a store the model is whole too.
  const auto storeless = makeModel(nullptr);
  EXPECT_EQ(storeless->projectStore(), nullptr);
}

TEST_F(WorkspaceSetupTest, EveryPropertyIsAQtPropertyWithGetterSetterAndSignal) {
  const auto model = makeModel();
  std::vector<std::string> names;
  // The holders come in a fixed order, the model first, and the expected list below relies on that
  // order.
  for (const QObject* holder : test::propertyHolders(*model)) {
    const QMetaObject* meta = holder->metaObject();
    // Starting at the offset leaves out inherited properties such as QObject's objectName and
    // keeps those that the class itself declares.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      const QMetaProperty property = meta->property(i);
      names.push_back(property.name());
      EXPECT_TRUE(property.isReadable()) << property.name();
      EXPECT_TRUE(property.isWritable()) << property.name();
      // An assertion that ends the test, since the next line reads the name of this signal.
      ASSERT_TRUE(property.hasNotifySignal()) << property.name();
      // Each signal is named after its property with "Changed" added: exportStatus goes with
      // exportStatusChanged.
      EXPECT_EQ(property.notifySignal().name().toStdString(), std::string(property.name()) + "Changed");
      // Reading through the meta-object gives an invalid variant when Qt cannot deliver the value.
      // A property that holds an empty optional still reads as valid.
      EXPECT_TRUE(property.read(holder).isValid()) << property.name();
    }
  }
  // The table of observable properties, in declaration order: the model's, then the export's,
  // the restore's, the playback's, the editing's, the previews', the waveforms' and the
  // sources'.
  const std::vector<std::string> expected{"recordingState",
                                          "elapsedTime",
                                          "compositionState",
                                          "projectMetadata",
                                          "source1",
                                          "source2",
                                          "selectedAudioInput",
                                          "timeline",
                                          "isSafeZonesVisible",
                                          "isTransitionPreviewVisible",
                                          "isRecordCountdownEnabled",
                                          "recordCountdownValue",
                                          "rawAssets",
                                          "audioAssets",
                                          "isAudioMuted",
                                          "isPreparingRecording",
                                          "captureStatus",
                                          "frameLossStatus",
                                          "exportStatus",
                                          "exportProgress",
                                          "exportedVideoURLs",
                                          "isExporting",
                                          "isExportResultPresented",
                                          "isExportFormPresented",
                                          "exportDraftName",
                                          "exportDraftDirectory",
                                          "exportDraftPreset",
                                          "exportDraftMode",
                                          "autosaveStatus",
                                          "hasRecoveredAutosave",
                                          "isRecoveryDialogPresented",
                                          "recoveryDialogTitle",
                                          "recoveryDialogMessage",
                                          "missingRecoveredAssetCount",
                                          "playbackTime",
                                          "isPlaybackPlaying",
                                          "selectedActionID",
                                          "selectedActionBlockID",
                                          "selectedShapeID",
                                          "selectedSegmentID",
                                          "selectedSegmentIDs",
                                          "editRangeStart",
                                          "editRangeEnd",
                                          "rangeEditDestinationOverlay",
                                          "sourcePreviewFrames",
                                          "livePreviewUnavailableSourceIDs",
                                          "sourcePreviewErrorMessages",
                                          "audioWaveformSamples",
                                          "audioWaveformDurations",
                                          "sourceOptions",
                                          "sourceOptionNotes",
                                          "audioInputOptions",
                                          "isRefreshingSourceOptions",
                                          "activeControlledSource",
                                          "windowStageStatus"};
  EXPECT_EQ(names, expected);
}

TEST_F(WorkspaceSetupTest, ManagersAreMadeFromTheCaptureServices) {
  const auto model = makeModel();
  EXPECT_FALSE(model->captureManager().isRecording());
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
  // A null image would mean that the watermark shipped with the program could not be loaded.
  EXPECT_FALSE(model->exportRenderer().bundledWatermarkImage().isNull());

  // The catalogue lists through the services: the test camera and the test run's microphone.
  const auto cameras = model->sourceCatalog().cameraSourceOptions();
  // Ends the test when the count is wrong, because calling front() on an empty list is undefined.
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras.front().deviceID, test::kTestCameraID);
  EXPECT_EQ(cameras.front().displayName, test::kTestCameraName);
  const auto microphones = model->sourceCatalog().audioInputOptions();
  // The test microphone only has to be among those listed, in any position, whereas the camera
  // above must be the only one.
  EXPECT_TRUE(std::any_of(microphones.begin(), microphones.end(),
                          [](const AudioInputDefinition& input) { return input.id == test::kTestMicrophone; }));

  // Window staging answers through the real window control of the test's X server: a slot
  // that is no window is refused before anything is asked.
  const WindowStageOutcome outcome = model->windowManager().stageWindow(model->source1());
  EXPECT_EQ(outcome, WindowStageOutcome::failed(WindowStageFailure::notWindowSource));
}

TEST(CaptureServicesTest, RefusesAPlatformWithAMissingPiece) {
  // Starts from the complete Linux platform and takes one piece away, so the missing screens are
  // the only possible reason for the refusal.
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  platform.screens.reset();
  // The constructor itself throws, so no services object ever exists with a piece missing, and its
  // users need not check for one.
  EXPECT_THROW(CaptureServices{std::move(platform)}, std::invalid_argument);
}

}  // namespace
}  // namespace vorna
