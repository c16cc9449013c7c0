#pragma once

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "capture/CaptureServices.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "document/PlaybackClip.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/SortedTimelineActions.hpp"
#include "document/TimelineAction.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/ShapeEdits.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "timeline/TimelineActionLane.hpp"
#include "workspace/FileRevealer.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/MediaProbeWorker.hpp"
#include "workspace/PlaybackPlans.hpp"
#include "workspace/PropertyNotification.hpp"
#include "workspace/SegmentSelectionQueries.hpp"
#include "workspace/SessionInhibitor.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/TimelineEditTransaction.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceExport.hpp"
#include "workspace/WorkspaceFileChoosers.hpp"
#include "workspace/WorkspaceManagers.hpp"
#include "workspace/WorkspacePermissionItem.hpp"
#include "workspace/WorkspacePermissions.hpp"
#include "workspace/WorkspacePlayback.hpp"
#include "workspace/WorkspaceRestore.hpp"
#include "workspace/WorkspaceState.hpp"
#include "workspace/WorkspaceTake.hpp"

namespace vorna {

// The one object that holds an open project while the workspace shows it. Every workspace
// view reads its properties and calls its operations; recording, live direction, autosave,
// restore, previews, playback, export and the editing commands are its operations.
//
// Observation: every observable property is a Qt property of the same name, with a getter, a
// setter and a change signal of its own, so `property("timeline")` and
// `setProperty("timeline", ...)` go through the same accessors. A setter stores and signals
// only when the new value differs by the type's `operator==` (a timeline that differs only in
// `updatedAt` differs; a preview frame differs when its image object is another one). An
// operation that changes part of a property in place (one field of the composition, an
// action appended to the timeline, one entry of a map) signals that property always, once.
// Setters of seconds and other doubles ignore values that are not finite.
//
// Where the operations live: this file declares the model; the set-up and the derived members
// are in RecordingWorkspaceModel.cpp, the setters in
// RecordingWorkspaceModelProperties.cpp; the edit
// transaction with undo and redo in TimelineEditTransaction.cpp, the reconciliation in
// TimelineReconciliation.cpp, the chunk selection and groups in SegmentSelection.cpp and the
// chunk moves in ChunkMoves.cpp. Each further area of operations adds a source file of its
// own.
//
// Owners: an area with state and rules of its own is a class of its own, which keeps its
// state private; the model composes it, keeps its properties (the getters, setters and
// signals forward to the owner) and lends it what it reads of the rest through a small
// interface. The export form, run, results and watermark settings are WorkspaceExport's;
// playback, its clock and plans and the probes of recorded files are WorkspacePlayback's; the
// restore from the package, the recovery dialog and every save are WorkspaceRestore's; the
// permission rows and checks, the start's permission gate and the sound server's last answer
// about the microphone are WorkspacePermissions's; a take's start, clock, timer and ends, with
// the held microphone, are WorkspaceTake's.
//
// Threads and lifetime: main thread only, no locks. Waiting work runs as QCoro tasks on the
// main thread; nothing keeps the model alive: its timers belong to it, capture callbacks
// reach it through a QPointer (`whileAlive`, LifetimeGuard.hpp) and do nothing once it is
// gone, each task the model starts checks such a guard after every co_await, and work handed
// to other threads gets copies of values, never the model. Releasing the model waits for
// nothing: previews still running stop as their manager goes and recorders still running are
// released unfinished, so `closeWorkspace` stops takes, playback and previews before the
// owner drops the model (on the main thread).
class RecordingWorkspaceModel final : public QObject {
  Q_OBJECT

  // Recording clock and live composition
  Q_PROPERTY(RecordingState recordingState READ recordingState WRITE setRecordingState NOTIFY recordingStateChanged)
  Q_PROPERTY(double elapsedTime READ elapsedTime WRITE setElapsedTime NOTIFY elapsedTimeChanged)
  Q_PROPERTY(
      CompositionState compositionState READ compositionState WRITE setCompositionState NOTIFY compositionStateChanged)
  Q_PROPERTY(
      ProjectMetadata projectMetadata READ projectMetadata WRITE setProjectMetadata NOTIFY projectMetadataChanged)

  // Sources and audio input
  Q_PROPERTY(SourceDefinition source1 READ source1 WRITE setSource1 NOTIFY source1Changed)
  Q_PROPERTY(SourceDefinition source2 READ source2 WRITE setSource2 NOTIFY source2Changed)
  Q_PROPERTY(std::optional<AudioInputDefinition> selectedAudioInput READ selectedAudioInput WRITE setSelectedAudioInput
                 NOTIFY selectedAudioInputChanged)
  Q_PROPERTY(CaptureSourceOptions sourceOptions READ sourceOptions WRITE setSourceOptions NOTIFY sourceOptionsChanged)
  Q_PROPERTY(AudioInputOptions audioInputOptions READ audioInputOptions WRITE setAudioInputOptions NOTIFY
                 audioInputOptionsChanged)
  Q_PROPERTY(bool isRefreshingSourceOptions READ isRefreshingSourceOptions WRITE setIsRefreshingSourceOptions NOTIFY
                 isRefreshingSourceOptionsChanged)

  // Timeline, view switches, playback and selection
  Q_PROPERTY(TimelineProject timeline READ timeline WRITE setTimeline NOTIFY timelineChanged)
  Q_PROPERTY(
      bool isSafeZonesVisible READ isSafeZonesVisible WRITE setIsSafeZonesVisible NOTIFY isSafeZonesVisibleChanged)
  Q_PROPERTY(bool isTransitionPreviewVisible READ isTransitionPreviewVisible WRITE setIsTransitionPreviewVisible NOTIFY
                 isTransitionPreviewVisibleChanged)
  Q_PROPERTY(bool isRecordCountdownEnabled READ isRecordCountdownEnabled WRITE setIsRecordCountdownEnabled NOTIFY
                 isRecordCountdownEnabledChanged)
  Q_PROPERTY(std::optional<int> recordCountdownValue READ recordCountdownValue WRITE setRecordCountdownValue NOTIFY
                 recordCountdownValueChanged)
  Q_PROPERTY(double playbackTime READ playbackTime WRITE setPlaybackTime NOTIFY playbackTimeChanged)
  Q_PROPERTY(bool isPlaybackPlaying READ isPlaybackPlaying WRITE setIsPlaybackPlaying NOTIFY isPlaybackPlayingChanged)
  Q_PROPERTY(std::optional<Uuid> selectedActionID READ selectedActionID WRITE setSelectedActionID NOTIFY
                 selectedActionIDChanged)
  Q_PROPERTY(std::optional<std::string> selectedActionBlockID READ selectedActionBlockID WRITE setSelectedActionBlockID
                 NOTIFY selectedActionBlockIDChanged)
  Q_PROPERTY(
      std::optional<Uuid> selectedShapeID READ selectedShapeID WRITE setSelectedShapeID NOTIFY selectedShapeIDChanged)
  Q_PROPERTY(std::optional<Uuid> selectedSegmentID READ selectedSegmentID WRITE setSelectedSegmentID NOTIFY
                 selectedSegmentIDChanged)
  Q_PROPERTY(
      UuidSet selectedSegmentIDs READ selectedSegmentIDs WRITE setSelectedSegmentIDs NOTIFY selectedSegmentIDsChanged)
  Q_PROPERTY(
      std::optional<double> editRangeStart READ editRangeStart WRITE setEditRangeStart NOTIFY editRangeStartChanged)
  Q_PROPERTY(std::optional<double> editRangeEnd READ editRangeEnd WRITE setEditRangeEnd NOTIFY editRangeEndChanged)
  Q_PROPERTY(std::optional<RangeEditDestinationOverlay> rangeEditDestinationOverlay READ rangeEditDestinationOverlay
                 WRITE setRangeEditDestinationOverlay NOTIFY rangeEditDestinationOverlayChanged)

  // Recorded media and waveforms
  Q_PROPERTY(RawRecordingAssets rawAssets READ rawAssets WRITE setRawAssets NOTIFY rawAssetsChanged)
  Q_PROPERTY(AudioRecordingAssets audioAssets READ audioAssets WRITE setAudioAssets NOTIFY audioAssetsChanged)
  Q_PROPERTY(AudioWaveformSamples audioWaveformSamples READ audioWaveformSamples WRITE setAudioWaveformSamples NOTIFY
                 audioWaveformSamplesChanged)
  Q_PROPERTY(AudioWaveformDurations audioWaveformDurations READ audioWaveformDurations WRITE setAudioWaveformDurations
                 NOTIFY audioWaveformDurationsChanged)
  Q_PROPERTY(bool isAudioMuted READ isAudioMuted WRITE setIsAudioMuted NOTIFY isAudioMutedChanged)

  // Live previews
  Q_PROPERTY(SourcePreviewFrames sourcePreviewFrames READ sourcePreviewFrames WRITE setSourcePreviewFrames NOTIFY
                 sourcePreviewFramesChanged)
  Q_PROPERTY(SourceIDSet livePreviewUnavailableSourceIDs READ livePreviewUnavailableSourceIDs WRITE
                 setLivePreviewUnavailableSourceIDs NOTIFY livePreviewUnavailableSourceIDsChanged)
  Q_PROPERTY(SourceMessages sourcePreviewErrorMessages READ sourcePreviewErrorMessages WRITE
                 setSourcePreviewErrorMessages NOTIFY sourcePreviewErrorMessagesChanged)
  Q_PROPERTY(bool isPreparingRecording READ isPreparingRecording WRITE setIsPreparingRecording NOTIFY
                 isPreparingRecordingChanged)
  Q_PROPERTY(std::optional<SourceID> activeControlledSource READ activeControlledSource WRITE setActiveControlledSource
                 NOTIFY activeControlledSourceChanged)

  // Status texts
  Q_PROPERTY(
      std::string windowStageStatus READ windowStageStatus WRITE setWindowStageStatus NOTIFY windowStageStatusChanged)
  Q_PROPERTY(std::string autosaveStatus READ autosaveStatus WRITE setAutosaveStatus NOTIFY autosaveStatusChanged)
  Q_PROPERTY(std::string captureStatus READ captureStatus WRITE setCaptureStatus NOTIFY captureStatusChanged)
  // The frames the take's screens lost (see FrameLossStatus.hpp): while recording, and after
  // the take when a slot fell short; empty otherwise.
  Q_PROPERTY(std::string frameLossStatus READ frameLossStatus WRITE setFrameLossStatus NOTIFY frameLossStatusChanged)

  // Export form, run and results
  Q_PROPERTY(std::string exportStatus READ exportStatus WRITE setExportStatus NOTIFY exportStatusChanged)
  Q_PROPERTY(double exportProgress READ exportProgress WRITE setExportProgress NOTIFY exportProgressChanged)
  Q_PROPERTY(
      FileURLs exportedVideoURLs READ exportedVideoURLs WRITE setExportedVideoURLs NOTIFY exportedVideoURLsChanged)
  Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
  Q_PROPERTY(bool isExportResultPresented READ isExportResultPresented WRITE setIsExportResultPresented NOTIFY
                 isExportResultPresentedChanged)
  Q_PROPERTY(bool isExportFormPresented READ isExportFormPresented WRITE setIsExportFormPresented NOTIFY
                 isExportFormPresentedChanged)
  Q_PROPERTY(std::string exportDraftName READ exportDraftName WRITE setExportDraftName NOTIFY exportDraftNameChanged)
  Q_PROPERTY(std::optional<std::filesystem::path> exportDraftDirectory READ exportDraftDirectory WRITE
                 setExportDraftDirectory NOTIFY exportDraftDirectoryChanged)
  Q_PROPERTY(
      ExportPreset exportDraftPreset READ exportDraftPreset WRITE setExportDraftPreset NOTIFY exportDraftPresetChanged)
  Q_PROPERTY(ExportMode exportDraftMode READ exportDraftMode WRITE setExportDraftMode NOTIFY exportDraftModeChanged)

  // Restore and recovery
  Q_PROPERTY(bool hasRecoveredAutosave READ hasRecoveredAutosave WRITE setHasRecoveredAutosave NOTIFY
                 hasRecoveredAutosaveChanged)
  Q_PROPERTY(bool isRecoveryDialogPresented READ isRecoveryDialogPresented WRITE setIsRecoveryDialogPresented NOTIFY
                 isRecoveryDialogPresentedChanged)
  Q_PROPERTY(std::string recoveryDialogTitle READ recoveryDialogTitle WRITE setRecoveryDialogTitle NOTIFY
                 recoveryDialogTitleChanged)
  Q_PROPERTY(std::string recoveryDialogMessage READ recoveryDialogMessage WRITE setRecoveryDialogMessage NOTIFY
                 recoveryDialogMessageChanged)
  Q_PROPERTY(int missingRecoveredAssetCount READ missingRecoveredAssetCount WRITE setMissingRecoveredAssetCount NOTIFY
                 missingRecoveredAssetCountChanged)

 public:
  // The most undo snapshots kept.
  static constexpr int maximumUndoDepth = 20;
  // See kAutosnapThreshold.
  static constexpr double autosnapThreshold = kAutosnapThreshold;
  // Set by an add-click or the group command that would group chunks that are not adjacent.
  static constexpr const char* selectAdjacentChunksStatus = "Select adjacent chunks to group";

  // What the model is lent by its owner; each must outlive the model.
  struct Services {
    CaptureServices& capture;
    WorkspaceClock& clock;
    StandardFolders& folders;
    // Export and watermark: the file choosers and the file manager. None: the choosers
    // choose nothing and nothing is revealed.
    WorkspaceFileChoosers* choosers = nullptr;
    FileRevealer* revealer = nullptr;
    // Keeps the session awake while a take records (the countdown too) or an export renders;
    // released when neither runs and when the model goes. None: the session is left alone.
    SessionInhibitor* inhibitor = nullptr;
  };

  // A new workspace: every property at its initial value (a new project header created now,
  // the process-wide empty timeline, the default composition, both slots unbound, the export
  // draft named after today and aimed at the movies folder), its own capture, preview and
  // window managers, source catalogue and export renderer, and `projectStore` (may be null:
  // nothing is ever saved then). Last, the project comes back from its package
  // (`restoreAutosave`): read here, writing nothing; the files of a take it was cut off in are
  // read on the probe thread after the constructor returns (`restoreFinished`).
  RecordingWorkspaceModel(Services services, std::shared_ptr<ProjectStorageManager> projectStore,
                          QObject* parent = nullptr);
  ~RecordingWorkspaceModel() override;

  // -- Observable properties: getters --

  // Recording clock and live composition
  RecordingState recordingState() const { return state_.recordingState; }
  double elapsedTime() const { return state_.elapsedTime; }
  const CompositionState& compositionState() const { return state_.compositionState; }
  const ProjectMetadata& projectMetadata() const { return state_.projectMetadata; }

  // Sources and audio input
  const SourceDefinition& source1() const { return state_.source1; }
  const SourceDefinition& source2() const { return state_.source2; }
  const std::optional<AudioInputDefinition>& selectedAudioInput() const { return state_.selectedAudioInput; }
  const CaptureSourceOptions& sourceOptions() const { return state_.sourceOptions; }
  const AudioInputOptions& audioInputOptions() const { return state_.audioInputOptions; }
  bool isRefreshingSourceOptions() const { return state_.isRefreshingSourceOptions; }

  // Timeline, view switches, playback and selection
  const TimelineProject& timeline() const { return state_.timeline; }
  bool isSafeZonesVisible() const { return state_.isSafeZonesVisible; }
  bool isTransitionPreviewVisible() const { return state_.isTransitionPreviewVisible; }
  bool isRecordCountdownEnabled() const { return state_.isRecordCountdownEnabled; }
  std::optional<int> recordCountdownValue() const { return state_.recordCountdownValue; }
  double playbackTime() const { return playback_.playbackTime(); }
  bool isPlaybackPlaying() const { return playback_.isPlaybackPlaying(); }
  std::optional<Uuid> selectedActionID() const { return state_.selectedActionID; }
  const std::optional<std::string>& selectedActionBlockID() const { return state_.selectedActionBlockID; }
  std::optional<Uuid> selectedShapeID() const { return state_.selectedShapeID; }
  std::optional<Uuid> selectedSegmentID() const { return state_.selectedSegmentID; }
  const UuidSet& selectedSegmentIDs() const { return state_.selectedSegmentIDs; }
  std::optional<double> editRangeStart() const { return state_.editRangeStart; }
  std::optional<double> editRangeEnd() const { return state_.editRangeEnd; }
  const std::optional<RangeEditDestinationOverlay>& rangeEditDestinationOverlay() const {
    return state_.rangeEditDestinationOverlay;
  }

  // Recorded media and waveforms
  const RawRecordingAssets& rawAssets() const { return state_.rawAssets; }
  const AudioRecordingAssets& audioAssets() const { return state_.audioAssets; }
  const AudioWaveformSamples& audioWaveformSamples() const { return state_.audioWaveformSamples; }
  const AudioWaveformDurations& audioWaveformDurations() const { return state_.audioWaveformDurations; }
  bool isAudioMuted() const { return state_.isAudioMuted; }

  // Live previews
  const SourcePreviewFrames& sourcePreviewFrames() const { return state_.sourcePreviewFrames; }
  const SourceIDSet& livePreviewUnavailableSourceIDs() const { return state_.livePreviewUnavailableSourceIDs; }
  const SourceMessages& sourcePreviewErrorMessages() const { return state_.sourcePreviewErrorMessages; }
  bool isPreparingRecording() const { return state_.isPreparingRecording; }
  std::optional<SourceID> activeControlledSource() const { return state_.activeControlledSource; }

  // Status texts
  const std::string& windowStageStatus() const { return state_.windowStageStatus; }
  const std::string& autosaveStatus() const { return restore_.autosaveStatus(); }
  const std::string& captureStatus() const { return state_.captureStatus; }
  const std::string& frameLossStatus() const { return state_.frameLossStatus; }

  // Export form, run and results
  const std::string& exportStatus() const { return export_.exportStatus(); }
  double exportProgress() const { return export_.exportProgress(); }
  const FileURLs& exportedVideoURLs() const { return export_.exportedVideoURLs(); }
  bool isExporting() const { return export_.isExporting(); }
  bool isExportResultPresented() const { return export_.isExportResultPresented(); }
  bool isExportFormPresented() const { return export_.isExportFormPresented(); }
  const std::string& exportDraftName() const { return export_.exportDraftName(); }
  const std::optional<std::filesystem::path>& exportDraftDirectory() const { return export_.exportDraftDirectory(); }
  ExportPreset exportDraftPreset() const { return export_.exportDraftPreset(); }
  ExportMode exportDraftMode() const { return export_.exportDraftMode(); }

  // Restore and recovery
  // Why the package's documents could not be read when the model was made; the model then
  // never saves into the package.
  const std::optional<std::string>& packageLoadFailure() const { return restore_.packageLoadFailure(); }
  bool hasRecoveredAutosave() const { return restore_.hasRecoveredAutosave(); }
  bool isRecoveryDialogPresented() const { return restore_.isRecoveryDialogPresented(); }
  const std::string& recoveryDialogTitle() const { return restore_.recoveryDialogTitle(); }
  const std::string& recoveryDialogMessage() const { return restore_.recoveryDialogMessage(); }
  int missingRecoveredAssetCount() const { return restore_.missingRecoveredAssetCount(); }

  // -- Observable properties: setters --

  // Recording clock and live composition
  void setRecordingState(RecordingState value);
  void setElapsedTime(double value);
  void setCompositionState(CompositionState value);
  void setProjectMetadata(ProjectMetadata value);

  // Sources and audio input
  void setSource1(SourceDefinition value);
  void setSource2(SourceDefinition value);
  void setSelectedAudioInput(std::optional<AudioInputDefinition> value);
  void setSourceOptions(CaptureSourceOptions value);
  void setAudioInputOptions(AudioInputOptions value);
  void setIsRefreshingSourceOptions(bool value);

  // Timeline, view switches, playback and selection
  void setTimeline(TimelineProject value);
  void setIsSafeZonesVisible(bool value);
  void setIsTransitionPreviewVisible(bool value);
  void setIsRecordCountdownEnabled(bool value);
  void setRecordCountdownValue(std::optional<int> value);
  void setPlaybackTime(double value) { playback_.setPlaybackTime(value); }
  void setIsPlaybackPlaying(bool value) { playback_.setIsPlaybackPlaying(value); }
  void setSelectedActionID(std::optional<Uuid> value);
  void setSelectedActionBlockID(std::optional<std::string> value);
  void setSelectedShapeID(std::optional<Uuid> value);
  void setSelectedSegmentID(std::optional<Uuid> value);
  void setSelectedSegmentIDs(UuidSet value);
  void setEditRangeStart(std::optional<double> value);
  void setEditRangeEnd(std::optional<double> value);
  void setRangeEditDestinationOverlay(std::optional<RangeEditDestinationOverlay> value);

  // Recorded media and waveforms
  void setRawAssets(RawRecordingAssets value);
  void setAudioAssets(AudioRecordingAssets value);
  void setAudioWaveformSamples(AudioWaveformSamples value);
  void setAudioWaveformDurations(AudioWaveformDurations value);
  void setIsAudioMuted(bool value);

  // Live previews
  void setSourcePreviewFrames(SourcePreviewFrames value);
  void setLivePreviewUnavailableSourceIDs(SourceIDSet value);
  void setSourcePreviewErrorMessages(SourceMessages value);
  void setIsPreparingRecording(bool value);
  void setActiveControlledSource(std::optional<SourceID> value);

  // Status texts
  void setWindowStageStatus(std::string value);
  void setAutosaveStatus(std::string value) { restore_.setAutosaveStatus(std::move(value)); }
  void setCaptureStatus(std::string value);
  void setFrameLossStatus(std::string value);

  // Export form, run and results (kept by the export owner)
  void setExportStatus(std::string value) { export_.setExportStatus(std::move(value)); }
  void setExportProgress(double value) { export_.setExportProgress(value); }
  void setExportedVideoURLs(FileURLs value) { export_.setExportedVideoURLs(std::move(value)); }
  void setIsExporting(bool value) { export_.setIsExporting(value); }
  void setIsExportResultPresented(bool value) { export_.setIsExportResultPresented(value); }
  void setIsExportFormPresented(bool value) { export_.setIsExportFormPresented(value); }
  void setExportDraftName(std::string value) { export_.setExportDraftName(std::move(value)); }
  void setExportDraftDirectory(std::optional<std::filesystem::path> value) {
    export_.setExportDraftDirectory(std::move(value));
  }
  void setExportDraftPreset(ExportPreset value) { export_.setExportDraftPreset(value); }
  void setExportDraftMode(ExportMode value) { export_.setExportDraftMode(value); }

  // Restore and recovery (kept by the restore owner)
  void setHasRecoveredAutosave(bool value) { restore_.setHasRecoveredAutosave(value); }
  void setIsRecoveryDialogPresented(bool value) { restore_.setIsRecoveryDialogPresented(value); }
  void setRecoveryDialogTitle(std::string value) { restore_.setRecoveryDialogTitle(std::move(value)); }
  void setRecoveryDialogMessage(std::string value) { restore_.setRecoveryDialogMessage(std::move(value)); }
  void setMissingRecoveredAssetCount(int value) { restore_.setMissingRecoveredAssetCount(value); }

  // -- Derived, read-only --

  // See WorkspaceDerivedState.hpp.
  double currentTime() const { return vorna::currentTime(state_, playback_.playbackTime()); }
  bool isCaptureActive() const { return vorna::isCaptureActive(state_.recordingState); }
  bool isTimelineEmpty() const { return vorna::isTimelineEmpty(state_.timeline); }
  static int countRawAssets(const std::optional<Uuid>& segmentID, const RawRecordingAssets& assets) {
    return vorna::countRawAssets(segmentID, assets);
  }
  bool isTimelineEditable() const { return vorna::isTimelineEditable(state_, export_.isExporting()); }
  bool isCursorAtTimelineEnd() const {
    return vorna::isCursorAtTimelineEnd(state_, playback_.state(), export_.isExporting());
  }
  std::optional<TimeRange> editRange() const { return vorna::editRange(state_.editRangeStart, state_.editRangeEnd); }

  // -- Operations --

  // Sets the live composition to what the timeline gives at `time` (on the default
  // composition), through the setter: an unchanged composition signals nothing.
  void applyTimelineComposition(double time);

  // Stops the playback timer and forgets when playback started; the next playback starts at
  // the cursor. `isPlaybackPlaying` becomes false (signalled only when it was true).
  void stopPlayback() { playback_.stop(); }

  // Saves, and what awaits them: the restore owner's (WorkspaceRestore.hpp, which states
  // each). Callers of `autosave` pass `isCaptureActive()` unless their operation says
  // otherwise.
  void autosave(bool needsRecovery) { restore_.autosave(needsRecovery); }
  QCoro::Task<void> autosaveFinished() { return restore_.autosaveFinished(); }
  QCoro::Task<void> autosaveWritten() { return restore_.autosaveWritten(); }
  void finishAutosaveNow() { restore_.finishAutosaveNow(); }

  // -- Edit transaction, undo and redo (TimelineEditTransaction.cpp) --

  // Runs one edit of the timeline through the steps of TimelineEditTransaction.hpp: the one
  // path by which every editing command changes the timeline.
  TimelineEditOutcome runTimelineEdit(const TimelineEdit& edit);

  // Puts a copy of the timeline on the undo stack, keeping the newest `maximumUndoDepth`.
  // The redo stack is left alone (the commit empties it).
  void pushUndoSnapshot();

  // Undo puts the newest undo snapshot back as the timeline and the replaced timeline on the
  // redo stack; redo the reverse. Each then clears the range-edit ghost, reconciles at
  // `currentTime` and saves; playback, the In and Out points and the selection (but for
  // what no longer exists) stay. On an empty stack nothing happens at all. Neither does
  // anything while a take runs, counts down or is being prepared: the timeline then holds
  // the segment being recorded, which a snapshot from before the take would remove.
  void undo();
  void redo();
  // Whether undo or redo would do anything now: the stack holds an entry and no take runs,
  // counts down or is being prepared. The timeline editor enables its controls by these.
  bool canUndo() const;
  bool canRedo() const;

  // -- Reconciliation (TimelineReconciliation.cpp) --

  // Brings the workspace in line with a timeline that a structural edit, undo or redo has
  // just replaced: clears selected action, block, shape and segment ids that name nothing
  // any more; keeps only existing segments in the segment selection, gives a primary without
  // a selection its group and a selection without a primary its first segment; normalises
  // the stored groups in place (the timeline is signalled, its `updatedAt` untouched); holds
  // both clocks within the duration; and, while paused or in playback, puts the cursor at
  // `cursor` held within [0, duration] (0 for anything not above 0) and the live composition
  // at what the timeline gives there (while paused the recording clock goes to the end).
  // Touches neither the In and Out points nor the range-edit ghost, and saves nothing.
  void reconcileAfterTimelineChange(double cursor);

  // The timeline's groups as the reconciliation leaves them (normalizedSegmentGroups of the
  // timeline library); computed on every call.
  std::vector<RecordingSegmentGroup> normalizedSegmentGroups() const;
  // See SegmentOrder.hpp.
  bool areSegmentsAdjacent(const UuidSet& ids) const;
  UuidSet groupSegmentIDs(const Uuid& segmentID) const;

  // -- Chunk selection and groups (SegmentSelection.cpp) --

  // The selected action, action block and primary segment, looked up in the current
  // timeline; none when nothing is selected or the id names nothing.
  std::optional<TimelineAction> selectedAction() const;
  std::optional<TimelineActionBlock> selectedActionBlock() const;
  std::optional<RecordingSegment> selectedSegment() const;
  // See SegmentSelectionQueries.hpp; each reads the current selection, timeline and cursor.
  std::vector<RecordingSegment> selectedSegments() const;
  std::optional<TimeSpan> selectedSegmentsRange() const;
  std::optional<SegmentSplitPoint> segmentSplitPoint() const;
  std::vector<double> segmentStartTimes() const;
  std::optional<RecordingSegment> segmentAtPlayhead() const;
  UuidSet segmentIDsToDrag(const Uuid& segmentID) const;
  bool isSelectionAGroup() const;
  // Editable, not playing, more than one chunk selected and the selection adjacent.
  bool canGroupSelectedSegments() const;
  // Editable, not playing, and some stored group lists a selected segment.
  bool canUngroupSelectedSegments() const;

  // The chunk click. A plain click selects the chunk's whole group with the chunk as
  // primary, or deselects every chunk when exactly that group is already selected; an
  // add-click (Ctrl) toggles the group in or out of the selection when the result stays
  // adjacent, and otherwise leaves the selection and sets `autosaveStatus` to "Select
  // adjacent chunks to group". Works while recording and in playback; not while exporting.
  void selectSegment(const Uuid& segmentID, bool addToSelection);
  // Selects `ids` with `primary` as primary when it is among them (else the first of them in
  // timeline order) and clears the action and block selections; the shape stays selected.
  void setSegmentSelection(UuidSet ids, std::optional<Uuid> primary);
  // The chunk click on the segment under the playhead, while the timeline is editable.
  void selectSegmentAtPlayhead(bool addToSelection);
  // Groups the adjacent selected chunks into one new group listing them in timeline order;
  // groups they belonged to dissolve. One undo step; refused with "Select adjacent chunks to
  // group" unless `canGroupSelectedSegments`.
  void groupSelectedSegments();
  // Dissolves every group that lists a selected segment; the selection stays. One undo step.
  void ungroupSelectedSegments();

  // -- Chunk moves (ChunkMoves.cpp) --

  // The chunks of the timeline (segmentExportUnits): what the drag reorders and the chunk
  // export renders one file each of.
  std::vector<RecordingSegmentExportUnit> segmentExportUnits() const;
  // See ChunkDrops.hpp; both compute the chunk list once per call.
  std::optional<std::ptrdiff_t> segmentDropIndex(const UuidSet& draggedIDs, double pointerTime) const;
  std::optional<double> segmentDropMarkerTime(const UuidSet& draggedIDs, std::ptrdiff_t index) const;
  // Drops the chunks holding `ids` (adjacent, not empty) before the staying chunk at
  // `toUnitIndex`: the segments are laid end to end again and every timed item moves with
  // its segment. The moved segments become the selection and, while paused, the cursor goes
  // to their new start. One undo step; a drop that changes nothing leaves no trace (no undo
  // step, the redo stack untouched, nothing saved). Refused unless editable and not playing.
  void moveSegments(const UuidSet& ids, std::ptrdiff_t toUnitIndex);

  // -- Export form, run, chunk export and watermark settings: the export owner's operations
  // (WorkspaceExport.hpp, which states each) --

  static constexpr const char* exportCancelledStatus = WorkspaceExport::cancelledStatus;
  static constexpr const char* exportFailedPrefix = WorkspaceExport::failedPrefix;
  static constexpr const char* watermarkImageUnavailableStatus = WorkspaceExport::watermarkImageUnavailableStatus;
  static constexpr const char* watermarkImportFailedStatus = WorkspaceExport::watermarkImportFailedStatus;
  static constexpr const char* watermarkResetCleanupFailedStatus = WorkspaceExport::watermarkResetCleanupFailedStatus;

  // Whether an export may start: the timeline is editable (paused or in playback, not
  // exporting), playback is not playing, the timeline has a positive duration and some raw
  // media was recorded.
  bool canExport() const;
  void presentExportForm() { export_.presentForm(); }
  bool canConfirmExport() const { return export_.canConfirm(); }
  void chooseExportFolder() { export_.chooseFolder(); }
  QCoro::Task<> startExport() { return export_.start(); }
  void revealExportedVideos() { export_.revealResults(); }
  // The export's part of closing the workspace. The model must not be released while a run
  // is under way.
  QCoro::Task<> stopExportForClosing() { return export_.stopForClosing(); }
  std::optional<std::filesystem::path> customWatermarkURL() const { return export_.customWatermarkURL(); }
  void setWatermarkVisible(bool isVisible) { export_.setWatermarkVisible(isVisible); }
  void setWatermarkPlacement(WatermarkPlacement placement) { export_.setWatermarkPlacement(placement); }
  void setCustomWatermarkSize(double percent) { export_.setCustomWatermarkSize(percent); }
  void chooseCustomWatermark() { export_.chooseCustomWatermark(); }
  void resetCustomWatermark() { export_.resetCustomWatermark(); }

  // -- Edit range, cuts, trims, splits and navigation (EditRangeCommands.cpp) --
  //
  // Each command that changes the timeline is one edit transaction. Guards: the timeline
  // editable and nothing playing, except the frame steps and jumps (editable only). A failed
  // guard, a span shorter than the minimum or a time that is not finite changes nothing and
  // saves nothing.

  // Whether In or Out is set, while editable and not playing.
  bool canClearEditRange() const;
  // See EditTimes.hpp: the candidates, and a time clamped to the timeline and snapped.
  std::vector<double> snapTimes() const;
  double snappedTime(double time) const;
  // In (Out) at the snapped cursor; the range ghost is cleared. Completes a range begun with
  // the other point; otherwise the other point is cleared, so a second In begins a new range.
  // Saves, even when the points stay as they were.
  void setEditRangeStartAtCursor();
  void setEditRangeEndAtCursor();
  // Sets the missing point of a half-set range at the snapped `time`; the ghost is cleared.
  // Saves, even when nothing changed.
  void completeEditRange(double time);
  // Clears In, Out and the ghost and saves; with neither point set does nothing at all.
  void clearEditRange();
  // Escape: clears the range (with its ghost) and every selection; saves when it cleared
  // something.
  void clearSelectionOrRange();
  // Ripple-deletes [start, end] held within the timeline; the cursor lands on the cut, In and
  // Out and the ghost are cleared. Nothing below the minimum span.
  void cutRange(double start, double end);
  // Cuts from the snapped cursor to the end.
  void trimTimelineEnd();
  // Cuts the selected chunks' span before (after) the snapped cursor, when the cursor lies
  // strictly inside it.
  void trimSelectedSegmentsLeft();
  void trimSelectedSegmentsRight();
  // Splits the one selected segment at the cursor; its left part stays selected.
  void splitSelectedSegment();
  // Moves the cursor by `count` frames of the export frame rate (a rate of 0 or less counts
  // as one frame a second).
  void stepFrames(int count);
  // The cursor to the next (previous) chunk start more than one frame away, else to the
  // timeline's end (start).
  void jumpToNextSegmentStart();
  void jumpToPreviousSegmentStart();

  // -- Action blocks and live changes (ActionBlockCommands.cpp) --

  // The block click: selects the block (its source action too), clears the chunk selection
  // and moves the cursor to the block's start; a click on the selected block deselects it and
  // leaves the cursor. The shape stays selected. Not while exporting. Saves nothing.
  void selectActionBlock(const TimelineActionBlock& block);
  // Editable, not playing, and the selected block exists and has a source action.
  bool canDeleteSelectedActionBlock() const;
  // Removes the selected block's source action (the block merges into the one before it) and
  // clears the block selection. A stale block id still leaves its undo step and saves.
  void deleteSelectedActionBlock();
  // Moves the block's start to the snapped `time` and selects the moved block again.
  void moveActionBlock(const TimelineActionBlock& block, double time);
  // Writes one paused live change into the timeline: over the In/Out range when it is at
  // least the minimum span (the range ghost set, the block selection cleared, the points
  // kept), else onto the selected block of the same lane, else as an action at `time` in the
  // segment under it. Commits through the `timeline` setter; pushes no undo snapshot and
  // saves nothing: its caller, the live controls' recording of a change, does both.
  void applyLiveChangeToTimeline(double time, const TimelineActionType& type, TimelineActionLane lane);
  // The value of `lane` at `time` with the change `type` applied on top of the timeline.
  TimelineActionBlockValue blockValue(const TimelineActionType& type, TimelineActionLane lane, double time) const;

  // -- Shapes, highlights and audio volume (ShapeCommands.cpp, AudioVolumeCommands.cpp) --
  //
  // Shape commands that work during a take (add, kind, style, colour, geometry, delete)
  // leave no undo step while it runs: a snapshot taken mid-take holds the open segment, and
  // undoing to it after the pause would cut the take back.

  // No take being prepared, no countdown, no export, nothing playing, and in playback only
  // on a timeline with a duration.
  bool canEditShapes() const;
  std::optional<ShapeClip> selectedShape() const;
  // A default shape from the cursor to the end, linked to the end, selected alone.
  void addShape();
  // Each does nothing when the selected shape already has the value; an arrow takes only the
  // solid style (any other leaves it, with an undo step); a pixelated shape takes no colour.
  void setSelectedShapeKind(ShapeKind kind);
  void setSelectedShapeStyle(ShapeStyle style);
  void setSelectedShapeColor(ShapeColor color);
  // Replaces the selected shape's geometry, kept on the canvas; one undo step per call. A
  // geometry with a coordinate that is not finite is ignored.
  void updateSelectedShapeGeometry(const ShapeGeometry& geometry);
  // Selects the shape alone, or deselects it when it is selected; with `seekIntoShape` set
  // the cursor moves to the shape's start when the shape is not visible at the cursor.
  void selectShape(const ShapeClip& shape, bool seekIntoShape);
  // The selected shape and the cursor when both parts would last the minimum span.
  struct ShapeSplitPoint {
    ShapeClip shape;
    double timestamp = 0;
  };
  std::optional<ShapeSplitPoint> canSplitSelectedShape() const;
  void splitSelectedShape();
  bool canDeleteSelectedShape() const;
  // Removes the selected shape; also during a take.
  void deleteSelectedShape();
  // The Delete key: the selected shape, else the selected block with a source action, else
  // the selected chunks' whole span.
  void deleteSelection();
  // Shape lane drags; times that are not finite are ignored. The shape ends up selected and
  // the cursor stays.
  void moveShape(const Uuid& shapeID, double time);
  void trimShapeStart(const Uuid& shapeID, double time);
  void trimShapeEnd(const Uuid& shapeID, double time);
  void editShapeTime(const Uuid& shapeID, double time, ShapeTimeEdit operation);
  // A highlight at the cursor, neither snapped nor clamped.
  void addHighlightMarker();
  // Editable, not playing, recorded audio, and a volume span: the In/Out range when it is at
  // least the minimum span, else the selected chunks' span.
  bool canAdjustAudioVolume() const;
  // The volume over that span; 100 without recorded audio or without a span.
  double audioVolumePercent() const;
  // Sets the volume (held within 0...200) over the span; a change below 0.001 does nothing.
  void setAudioVolume(double percent);

  // -- Sources, permissions, live previews, live direction and window staging
  //    (RecordingWorkspaceModelSources.cpp, RecordingWorkspaceModelPreviews.cpp,
  //    WorkspacePermissions.hpp, RecordingWorkspaceModelDirection.cpp,
  //    RecordingWorkspaceModelWindowStage.cpp) --

  // What the two bindings hold (see SourceBindings.hpp), read afresh on every call.
  bool hasScreenSource() const;
  bool hasWindowSource() const;
  bool hasCameraSource() const;
  // A microphone is selected and its id is not empty.
  bool isAudioInputEnabled() const;
  bool hasSelectedSource(SourceID slot) const;
  std::set<SourceID> cameraSourceIDs() const;
  std::optional<SourceID> firstWindowSourceID() const;
  // The slot's preview failed, or the options are loaded and none is what it is bound to.
  bool isSourceUnavailable(SourceID slot) const;

  // Binds `slot` to `option` (keeping its mute and visibility switches), gives it the default
  // framing of the kind (recorded as a live framing change, also when the binding did not
  // change), clears its unavailable mark and error text (its last picture stays until the
  // next one), makes a window source the controlled slot and resizes its window to the slot,
  // saves, and starts a refresh of the previews. Returns before the refresh runs.
  void selectSource(const CaptureSourceOption& option, SourceID slot);
  // Unbinds `slot`, drops its picture, mark and error text, ends the desktop's sharing of what
  // was chosen for it in the desktop's dialog (a Wayland session), starts stopping its preview,
  // hands the control to the other slot when that is a window source (else to none) if this
  // slot had it, saves, and then starts a refresh of the previews. Returns before either
  // task runs; the stop is queued before the refresh.
  void clearSource(SourceID slot);
  // Lists the capturable sources (displays, then windows, then cameras) and the microphones
  // again and stores both lists; the bindings stay as they are. `isRefreshingSourceOptions`
  // is true meanwhile, and a call made then returns at once and changes nothing. The lists
  // are read off the main thread. Window titles and application names are only shown:
  // nothing is ever built from them.
  QCoro::Task<void> refreshSourceOptions();
  // The displays, the windows, then the cameras, as the catalogue gives them now; read off the
  // main thread.
  QCoro::Task<CaptureSourceOptions> loadSourceOptions();

  // The permissions: the permission owner's operations (WorkspacePermissions.hpp, which
  // states each).
  std::vector<WorkspacePermissionItem> permissionItems() { return permissions_.permissionItems(); }
  std::optional<CaptureAuthorization> microphoneAuthorization() const { return permissions_.microphoneAuthorization(); }
  void refreshPermissions() { permissions_.refresh(); }
  bool isRefreshingPermissions() const { return permissions_.isRefreshing(); }
  QCoro::Task<void> checkPermission(WorkspacePermissionItem::ID id) { return permissions_.check(id); }
  const std::optional<std::string>& screenChoiceFailure() const { return permissions_.screenChoiceFailure(); }
  // The desktop refused or failed to share what was picked in its dialog for `slot` (a
  // Wayland session): the slot's card shows `text` until the slot's next picture or binding,
  // and the screen capture row shows it as `screenChoiceFailure`.
  void showScreenChoiceFailure(SourceID slot, const std::string& text);
  bool canOpenPermissionSettings(SourceID slot) { return permissions_.canOpenPermissionSettings(slot); }
  void openPermissionSettings(SourceID slot) { permissions_.openPermissionSettings(slot); }
  bool canControlWindows() { return permissions_.canControlWindows(); }
  const char* windowStageUnavailableText() const { return permissions_.windowStageUnavailableText(); }

  // Brings the live previews in line with the two bindings and stores each slot's start
  // failure as its error text and unavailable mark (clearing them for the others); pictures
  // are left alone. Does nothing while recording (the recorders deliver the pictures), nor
  // in playback unless the cursor stands at the timeline's end. A preview that stops by
  // itself later marks its slot with its text in the same way.
  QCoro::Task<void> refreshPreviews();
  // Stops the previews of every slot not in `keep`; unless `keepingFrames`, drops their
  // pictures too. The kept slots lose their unavailable marks; other marks and every error
  // text stay.
  QCoro::Task<void> stopLivePreviews(std::set<SourceID> keep, bool keepingFrames);
  // A live picture of `slot`: becomes the slot's frame and clears its mark and error text
  // (all three signalled, changed or not).
  void handleLivePreviewFrame(SourceID slot, const QImage& image);
  // A recorder's picture of `slot`: as a live picture, then the aspect ratio of the asset
  // being recorded.
  void handleRecorderFrame(SourceID slot, const QImage& image);
  // While recording, gives the slot's newest asset of the open segment that has no aspect
  // ratio yet the image's width / max(height, 1). Saves nothing.
  void updateRawAssetGeometry(SourceID slot, const QImage& image);

  // The live controls. Each changes the live composition in place (always signalled), hands
  // the change to `recordTimelineAction` and, where the layout changes, resizes the window
  // sources shown to their new slots. See RecordingWorkspaceModelDirection.cpp for the
  // guards of each.
  void toggleInvertLayout();
  void togglePopup();
  void setPopup(SourceID primary);
  void setPopupPosition(PopupPosition position);
  void setPopupSize(PopupSize size);
  void setPopupShape(PopupShape shape);
  void toggleSourceVisible(SourceID slot);
  void setSplit(SourceID slot, SplitValue value);
  void setZoom(ZoomLevel level, SourceID slot);
  void setFraming(const SourceFraming& framing, SourceID slot);
  // A drag of the slot's picture inside its frame: x and y are clamped to -1...1 (values that
  // are not finite are ignored: nothing changes); only a call with `record` set records and
  // saves, also when the framing did not change.
  void setFramingPosition(SourceID slot, double x, double y, bool record);
  // What one live change does to the timeline, by recording state: while recording, an
  // action at `elapsedTime`, normalised, committed and saved with recovery; while paused or in
  // playback with the cursor at the end and no In/Out range, only a save; otherwise, paused,
  // editable and not playing, the timeline edit at the cursor (`recordPausedLiveChange`);
  // in any other state nothing.
  void recordTimelineAction(const TimelineActionType& type, const TimelineActionLane& lane);

  // Window staging. The default framing of `kind` (WindowStageRules.hpp) replaces the slot's
  // framing and is recorded as a live framing change.
  void applyDefaultFraming(SourceID slot, SourceKind kind);
  // Auto-resizes the window source of each of `targets` that the current layout shows; other
  // slots are skipped silently.
  void updateWindowStageTargets(const std::vector<SourceID>& targets);
  // Auto-resizes (`stage` false) or stages beside this application (`stage` true) the window
  // bound to `slot`, which becomes the controlled slot; `windowStageStatus` tells the outcome.
  // Synchronous requests to the window system.
  void stageWindows(bool stage, std::optional<SourceID> slot);
  // The slot's shape on the canvas (WindowStageRules.hpp).
  double stageAspectRatio(SourceID slot) const;
  // Asks for the right to move other applications' windows; when it is missing, requests the
  // accessibility pane and polls every 0.5 s for up to 10 s until it is there.
  void requestAccessibilityAccess();
  void startAccessibilityPolling();
  // Ends a running poll at its next wake-up, leaving the status as it is (a new request and
  // the reset to another project do this).
  void cancelAccessibilityPolling();
  bool isPollingAccessibility() const;

  // -- Playback and media probes: WorkspacePlayback's (WorkspacePlayback.hpp) --

  std::optional<SourcePlaybackClip> sourcePlaybackClip(SourceID slot) const {
    return playback_.sourcePlaybackClip(slot);
  }
  std::vector<SourcePlaybackSegmentClip> sourcePlaybackPiecesAhead(SourceID slot) const {
    return playback_.sourcePlaybackPiecesAhead(slot);
  }
  std::optional<AudioPlaybackClip> audioPlaybackClips() const { return playback_.audioPlaybackClips(); }
  std::optional<AudioPlaybackSegmentClip> audioPlaybackSegmentClip(const RecordingSegment& segment) const {
    return playback_.audioPlaybackSegmentClip(segment);
  }
  std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const {
    return playback_.mediaFileURL(relativePath);
  }
  void togglePlayback() { playback_.toggle(); }
  void startPlayback() { playback_.start(); }
  void playbackTick() { playback_.tick(); }
  void anchorPlaybackAtCursor() { playback_.anchorAtCursor(); }
  static constexpr std::chrono::milliseconds kPlaybackSoundWait = WorkspacePlayback::kSoundWait;
  void awaitPlaybackSound() { playback_.awaitSound(); }
  void playbackSoundHeard(double time) { playback_.soundHeard(time); }
  void playbackSoundUnavailable() { playback_.soundUnavailable(); }
  bool isAwaitingPlaybackSound() const { return playback_.isAwaitingSound(); }
  void seek(double time) { playback_.seek(time); }
  void scrub(double time) { playback_.scrub(time); }
  QCoro::Task<bool> hasPlayableVideo(std::optional<std::filesystem::path> file) {
    return playback_.hasPlayableVideo(std::move(file));
  }
  QCoro::Task<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path> file) {
    return playback_.checkRecordedVideo(std::move(file));
  }
  QCoro::Task<TakeFileReading> readTakeFile(std::optional<std::filesystem::path> file) {
    return playback_.readTakeFile(std::move(file));
  }

  // -- Shapes, segments and waveforms at the cursor (RecordingWorkspaceModelWaveforms.cpp) --

  // See PlaybackPlans.hpp, on the current timeline.
  bool segmentContains(const RecordingSegment& segment, double time) const;
  // The shapes to draw at `currentTime`, the selected one always among them.
  std::vector<ShapeClip> visibleShapes() const;
  // The recorded length of an audio asset, else the length its waveform measured; none when
  // neither is known.
  std::optional<double> audioWaveformDuration(const Uuid& assetID) const;
  // Measures the waveform of an audio asset on a worker thread, unless it is loaded or being
  // loaded or the project has no store. A failed attempt waits 0.16 s and tries again, up to
  // the 12th attempt; then the asset stays without a waveform until asked again. The samples
  // and the length go into `audioWaveformSamples` and `audioWaveformDurations`.
  void loadAudioWaveform(const AudioRecordingAsset& asset, int attempt);
  // Whether a waveform of the asset is being read now.
  bool isLoadingAudioWaveform(const Uuid& assetID) const { return audioWaveformTasks_.count(assetID) != 0; }

  // -- Restore and recovery: the restore owner's operations (WorkspaceRestore.hpp, which
  //    states each); the model's own part in RecordingWorkspaceModelRecovery.cpp --

  void restoreAutosave() { restore_.restoreAutosave(); }
  bool isRestoringInterruptedTake() const { return restore_.isRestoringInterruptedTake(); }
  QCoro::Task<void> restoreFinished() { return restore_.restoreFinished(); }
  int countMissingRawAssets(const RawRecordingAssets& assets) const { return restore_.countMissingRawAssets(assets); }
  void removeUnneededFiles(const std::vector<std::string>& relativePaths) {
    restore_.removeUnneededFiles(relativePaths);
  }
  QCoro::Task<void> verifyRecoveredMedia() { return restore_.verifyRecoveredMedia(); }
  void confirmRecovery() { restore_.confirmRecovery(); }
  void discardRecovery() { restore_.discardRecovery(); }
  // Both clocks at the timeline's end, the composition there (on the header's composition),
  // and no selection, In/Out range or range-edit ghost.
  void placeCursorAtTimelineEnd();
  // Clears a slot's `rawFilePath` that names no raw asset any more.
  void clearStaleRawFilePaths();
  // Every project value back to its initial state (a new header, the empty timeline, no
  // media); source and audio option lists, the selected shape, the range-edit ghost, the
  // export form's presence, name and folder, the autosave status and the managers stay. Every
  // waveform load and the accessibility poll are cancelled, and the restore's answers
  // concern the old project no more.
  void resetToNewProject();

  // -- Recording takes: WorkspaceTake's operations, through `take()` (WorkspaceTake.hpp, which
  //    states each); closing, which spans the owners, in RecordingWorkspaceModelClosing.cpp --

  WorkspaceTake& take() { return take_; }
  const WorkspaceTake& take() const { return take_; }
  // The workspace's last operation: waits for the reading of an interrupted take and for a
  // take's stop under way, cancels a start under way (a capture start is awaited and rolled
  // back), stops an export, the accessibility poll, playback, a running take (closed at its
  // elapsed time, then paused), every recorder and every preview, dropping every picture.
  // Then saves without the recovery record, or, when the timeline holds no recorded content,
  // deletes the package ("Empty project discarded"; "Empty project cleanup failed" when that
  // fails); but a package whose recovery is unanswered, or whose documents could not be read,
  // is left as it is. The owner drops the model afterwards; nothing can start after it.
  QCoro::Task<void> closeWorkspace();

  // -- Plain state, never signalled --

  const std::shared_ptr<ProjectStorageManager>& projectStore() const { return projectStore_; }
  // The clock the model was lent; views that time waits of their own use it too.
  WorkspaceClock& clock() const { return services_.clock; }
  CaptureRecordingManager& captureManager() { return managers_.captureManager; }
  CapturePreviewManager& previewManager() { return managers_.previewManager; }
  WindowManagementManager& windowManager() { return managers_.windowManager; }
  CaptureSourceCatalog& sourceCatalog() { return managers_.sourceCatalog; }
  // Where the canvases tell the sizes they draw the live pictures at.
  LivePictureSizes& livePictureSizes() { return services_.capture.livePictureSizes(); }
  const ExportRenderer& exportRenderer() const { return managers_.exportRenderer; }
  // Where playback started on the clock and at which timeline time; none while stopped.
  std::optional<WorkspaceClock::TimePoint> playbackStartedAt() const { return playback_.startedAt(); }
  double playbackStartTime() const { return playback_.startTime(); }
  bool hasPlaybackTimer() const { return playback_.hasTimer(); }
  const std::vector<TimelineProject>& undoStack() const { return undoStack_; }
  const std::vector<TimelineProject>& redoStack() const { return redoStack_; }

 signals:
  // Recording clock and live composition
  void recordingStateChanged();
  void elapsedTimeChanged();
  void compositionStateChanged();
  void projectMetadataChanged();

  // Sources and audio input
  void source1Changed();
  void source2Changed();
  void selectedAudioInputChanged();
  void microphoneAuthorizationChanged();
  void screenChoiceFailureChanged();
  void sourceOptionsChanged();
  void audioInputOptionsChanged();
  void isRefreshingSourceOptionsChanged();

  // Timeline, view switches, playback and selection
  void timelineChanged();
  void isSafeZonesVisibleChanged();
  void isTransitionPreviewVisibleChanged();
  void isRecordCountdownEnabledChanged();
  void recordCountdownValueChanged();
  void playbackTimeChanged();
  void isPlaybackPlayingChanged();
  void selectedActionIDChanged();
  void selectedActionBlockIDChanged();
  void selectedShapeIDChanged();
  void selectedSegmentIDChanged();
  void selectedSegmentIDsChanged();
  void editRangeStartChanged();
  void editRangeEndChanged();
  void rangeEditDestinationOverlayChanged();

  // Recorded media and waveforms
  void rawAssetsChanged();
  void audioAssetsChanged();
  void audioWaveformSamplesChanged();
  void audioWaveformDurationsChanged();
  void isAudioMutedChanged();

  // Live previews
  void sourcePreviewFramesChanged();
  void livePreviewUnavailableSourceIDsChanged();
  void sourcePreviewErrorMessagesChanged();
  void isPreparingRecordingChanged();
  void activeControlledSourceChanged();

  // Status texts
  void windowStageStatusChanged();
  void autosaveStatusChanged();
  void captureStatusChanged();
  void frameLossStatusChanged();

  // Export form, run and results
  void exportStatusChanged();
  void exportProgressChanged();
  void exportedVideoURLsChanged();
  void isExportingChanged();
  void isExportResultPresentedChanged();
  void isExportFormPresentedChanged();
  void exportDraftNameChanged();
  void exportDraftDirectoryChanged();
  void exportDraftPresetChanged();
  void exportDraftModeChanged();

  // Restore and recovery
  void hasRecoveredAutosaveChanged();
  void isRecoveryDialogPresentedChanged();
  void recoveryDialogTitleChanged();
  void recoveryDialogMessageChanged();
  void missingRecoveredAssetCountChanged();

 private:
  // The setter path: stores and emits `changed` only when the value differs.
  template <class T>
  void store(T& stored, T value, void (RecordingWorkspaceModel::*changed)()) {
    storeIfChanged(stored, std::move(value), [&] { emit(this->*changed)(); });
  }
  // The setter path of doubles: as `store`, ignoring values that are not finite.
  template <class T>
  void storeFinite(T& stored, T value, void (RecordingWorkspaceModel::*changed)()) {
    storeFiniteIfChanged(stored, std::move(value), [&] { emit(this->*changed)(); });
  }
  // The in-place path: runs `mutate` on the stored value and emits `changed`, always.
  template <class T, class Mutate>
  void mutate(T& stored, Mutate&& mutate, void (RecordingWorkspaceModel::*changed)()) {
    mutateInPlace(stored, std::forward<Mutate>(mutate), [&] { emit(this->*changed)(); });
  }

  // Moves the newest entry of `from` back into the timeline and the replaced timeline onto
  // `to`; the body of undo and redo.
  void restoreSnapshot(std::vector<TimelineProject>& from, std::vector<TimelineProject>& to);

  // What the export owner reaches of the model (RecordingWorkspaceModel.cpp).
  class ExportSide;

  Services services_;
  WorkspaceModelState state_;

  // Plain fields, in the order they are set up.
  std::vector<TimelineProject> undoStack_;
  std::vector<TimelineProject> redoStack_;
  WorkspaceManagers managers_;                           // never replaced
  std::shared_ptr<ProjectStorageManager> projectStore_;  // never replaced; may be null
  // What the restore owner reaches of the model (RecordingWorkspaceModel.cpp).
  class RestoreSide;
  // The restore, the recovery and the saves, with the autosave writer; never replaced.
  // Declared between the project store and the export: it goes after the take, the export and
  // playback (nothing of theirs saves once it is gone), and its writer, which finishes the
  // saves handed over as it goes, ends before the managers and the project store go.
  std::unique_ptr<RestoreSide> restoreSide_;
  WorkspaceRestore restore_;
  // The export form, run, results and watermark settings; never replaced. Its run ends
  // before the managers and the project store it uses go.
  std::unique_ptr<ExportSide> exportSide_;
  WorkspaceExport export_;
  // What the playback owner reaches of the model (RecordingWorkspaceModel.cpp).
  class PlaybackSide;
  // Playback, its plans and the probes of recorded files; never replaced.
  std::unique_ptr<PlaybackSide> playbackSide_;
  WorkspacePlayback playback_;

  // -- Sources, live direction and window staging: private part --
  struct AccessibilityPoll;
  // The latest accessibility poll; kept after it ends, replaced by the next request.
  std::shared_ptr<AccessibilityPoll> accessibilityRefreshTask_;
  QCoro::Task<void> pollAccessibility(std::weak_ptr<AccessibilityPoll> poll);
  // Steps 4 to 6 of a recorded live change: the actions normalised on the header's
  // composition, `updatedAt` stamped, the commit, the composition at the cursor, the save.
  void commitLiveChange();
  // The paused branch of `recordTimelineAction` once its guards hold: the undoable edit of
  // the timeline at the cursor or over the In/Out range, then `commitLiveChange`.
  void recordPausedLiveChange(const TimelineActionType& type, const TimelineActionLane& lane);
  void handlePreviewFailure(SourceID slot, const std::string& text);
  // Counts running previews that stopped by themselves; `previewFailureMarks_` holds, per
  // slot, the count at its latest such stop, so an update that was under way meanwhile
  // knows which of its answers are older than a failure.
  std::uint64_t previewFailureCount_ = 0;
  std::map<SourceID, std::uint64_t> previewFailureMarks_;
  // A window slot whose window was hidden (minimised, or unmapped while the window manager
  // restarted) is looked for again every `kHiddenWindowPollInterval` while its preview could
  // run: once the window it is bound to is on screen again, the previews are refreshed, and
  // the slot shows it without being chosen again. The poll ends when no slot waits.
  static constexpr std::chrono::milliseconds kHiddenWindowPollInterval{500};
  void watchForHiddenWindows();
  void lookForHiddenWindows();
  std::unique_ptr<WorkspaceTimer> hiddenWindowPoll_;  // runs while a slot waits for its window
  QCoro::Task<void> stopPreviewOf(SourceID slot);
  const SourceDefinition& binding(SourceID slot) const {
    return slot == SourceID::source1 ? state_.source1 : state_.source2;
  }

  // Waveforms.
  // A waveform read under way; a reset to a new project cancels it, and it then stores nothing.
  struct AudioWaveformTask {
    bool cancelled = false;
  };
  QCoro::Task<void> runAudioWaveformTask(AudioRecordingAsset asset, int attempt,
                                         std::optional<std::filesystem::path> url,
                                         std::shared_ptr<AudioWaveformTask> task);
  // Asks the live previews to refresh, in a task of their own.
  void startPreviewRefresh();
  std::map<Uuid, std::shared_ptr<AudioWaveformTask>> audioWaveformTasks_;  // by audio asset id
  std::map<Uuid, std::unique_ptr<WorkspaceTimer>> audioWaveformRetries_;   // waits before the next attempt
  // The timeline's actions in evaluation order, made on first use after each change of the
  // timeline: a playback tick then costs a search and a short fold.
  mutable std::optional<SortedTimelineActions> sortedActions_;

  // -- Recording takes: the model's part --
  // Marks every bound slot (of one of `kinds`) unavailable with `message`
  // (RecordingWorkspaceModelTakeSide.cpp).
  void markSourcesUnavailable(const std::string& message);
  void markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message);
  bool isClosingWorkspace_ = false;  // set by closeWorkspace for good
  // What the take owner reaches of the model (RecordingWorkspaceModelTakeSide.hpp).
  class TakeSide;
  std::unique_ptr<TakeSide> takeSide_;
  // The take's start, clock, timer, ends and held microphone; never replaced. Declared after
  // the restore, export and playback owners and the managers it reaches through its side: it
  // goes before them, and with it its timers and its hold on the microphone.
  WorkspaceTake take_;

  // The slot no longer uses a source the desktop shares: its sharing ends unless the other
  // slot uses it too.
  void releaseDesktopChoice(SourceID slot);

  // What the permission owner reaches of the model (RecordingWorkspaceModel.cpp).
  class PermissionsSide;
  std::unique_ptr<PermissionsSide> permissionsSide_;
  // The permission rows and checks and the microphone's last answer; never replaced. Declared
  // last: it goes first, and with it its queue of the sound server's answers, so an answer
  // that has not arrived then is dropped before anything it would reach goes.
  WorkspacePermissions permissions_;
};

}  // namespace vorna
