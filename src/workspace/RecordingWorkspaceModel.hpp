#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureServices.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/ShapeClip.hpp"
#include "document/SortedTimelineActions.hpp"
#include "workspace/FileRevealer.hpp"
#include "workspace/PropertyNotification.hpp"
#include "workspace/SessionInhibitor.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceDirection.hpp"
#include "workspace/WorkspaceEditing.hpp"
#include "workspace/WorkspaceExport.hpp"
#include "workspace/WorkspaceFileChoosers.hpp"
#include "workspace/WorkspaceLaneEditing.hpp"
#include "workspace/WorkspaceManagers.hpp"
#include "workspace/WorkspacePermissions.hpp"
#include "workspace/WorkspacePlayback.hpp"
#include "workspace/WorkspacePreviews.hpp"
#include "workspace/WorkspaceRestore.hpp"
#include "workspace/WorkspaceSources.hpp"
#include "workspace/WorkspaceState.hpp"
#include "workspace/WorkspaceTake.hpp"
#include "workspace/WorkspaceWaveforms.hpp"

namespace vorna {

// The one object that holds an open project while the workspace shows it. Every workspace
// view reads its properties and calls its operations or those of its owners; recording, live
// direction, autosave, restore, previews, playback, export and the editing commands are its
// areas.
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
// Where the operations live: the set-up and the derived members in RecordingWorkspaceModel.cpp,
// the setters in RecordingWorkspaceModelProperties.cpp, each further area in a file of its own.
//
// Owners: each area with state and rules of its own is a class that keeps its state private
// and reaches the rest through a small interface the model lends it (a private `…Side`,
// RecordingWorkspaceModelSides.hpp). Views and tests call an owner's operations through its
// accessor below and bind to the Qt properties it holds there, under the rules above
// (`exports().exportStatus()`, `WorkspaceExport::exportStatusChanged`). The model keeps the
// project's state that every area reads (the properties below), the saves and the playback
// stop that every area calls, and what spans owners (`canExport`, `showScreenChoiceFailure`,
// the cursor's shapes, the reset to a new project, closing).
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

  // Recorded media
  Q_PROPERTY(RawRecordingAssets rawAssets READ rawAssets WRITE setRawAssets NOTIFY rawAssetsChanged)
  Q_PROPERTY(AudioRecordingAssets audioAssets READ audioAssets WRITE setAudioAssets NOTIFY audioAssetsChanged)
  Q_PROPERTY(bool isAudioMuted READ isAudioMuted WRITE setIsAudioMuted NOTIFY isAudioMutedChanged)

  // Live previews
  Q_PROPERTY(bool isPreparingRecording READ isPreparingRecording WRITE setIsPreparingRecording NOTIFY
                 isPreparingRecordingChanged)

  // Status texts
  Q_PROPERTY(std::string captureStatus READ captureStatus WRITE setCaptureStatus NOTIFY captureStatusChanged)
  // The frames the take's screens lost (see FrameLossStatus.hpp): while recording, and after
  // the take when a slot fell short; empty otherwise.
  Q_PROPERTY(std::string frameLossStatus READ frameLossStatus WRITE setFrameLossStatus NOTIFY frameLossStatusChanged)

 public:
  // See kAutosnapThreshold.
  static constexpr double autosnapThreshold = kAutosnapThreshold;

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
  // (`restore().restoreAutosave`): read here, writing nothing; the files of a take it was cut
  // off in are read on the probe thread after the constructor returns
  // (`restore().restoreFinished`).
  RecordingWorkspaceModel(Services services, std::shared_ptr<ProjectStorageManager> projectStore,
                          QObject* parent = nullptr);
  ~RecordingWorkspaceModel() override;

  // -- The owners, each living as long as the model: export (WorkspaceExport.hpp), playback,
  //    restore and saves, permissions, the take, live previews, waveforms, sources and window
  //    staging, editing (transaction, selections, In/Out range), lane edits (blocks, shapes,
  //    highlights, volume) and live direction --

  WorkspaceExport& exports() { return export_; }
  const WorkspaceExport& exports() const { return export_; }
  WorkspacePlayback& playback() { return playback_; }
  const WorkspacePlayback& playback() const { return playback_; }
  WorkspaceRestore& restore() { return restore_; }
  const WorkspaceRestore& restore() const { return restore_; }
  WorkspacePermissions& permissions() { return permissions_; }
  const WorkspacePermissions& permissions() const { return permissions_; }
  WorkspaceTake& take() { return take_; }
  const WorkspaceTake& take() const { return take_; }
  WorkspacePreviews& previews() { return previews_; }
  const WorkspacePreviews& previews() const { return previews_; }
  WorkspaceWaveforms& waveforms() { return waveforms_; }
  const WorkspaceWaveforms& waveforms() const { return waveforms_; }
  WorkspaceSources& sources() { return sources_; }
  const WorkspaceSources& sources() const { return sources_; }
  WorkspaceEditing& editing() { return editing_; }
  const WorkspaceEditing& editing() const { return editing_; }
  WorkspaceLaneEditing& laneEditing() { return laneEditing_; }
  const WorkspaceLaneEditing& laneEditing() const { return laneEditing_; }
  WorkspaceDirection& direction() { return direction_; }
  const WorkspaceDirection& direction() const { return direction_; }

  // -- Observable properties: getters and setters, in the properties' order --

  RecordingState recordingState() const { return state_.recordingState; }
  double elapsedTime() const { return state_.elapsedTime; }
  const CompositionState& compositionState() const { return state_.compositionState; }
  const ProjectMetadata& projectMetadata() const { return state_.projectMetadata; }
  const SourceDefinition& source1() const { return state_.source1; }
  const SourceDefinition& source2() const { return state_.source2; }
  const std::optional<AudioInputDefinition>& selectedAudioInput() const { return state_.selectedAudioInput; }
  const TimelineProject& timeline() const { return state_.timeline; }
  bool isSafeZonesVisible() const { return state_.isSafeZonesVisible; }
  bool isTransitionPreviewVisible() const { return state_.isTransitionPreviewVisible; }
  bool isRecordCountdownEnabled() const { return state_.isRecordCountdownEnabled; }
  std::optional<int> recordCountdownValue() const { return state_.recordCountdownValue; }
  const RawRecordingAssets& rawAssets() const { return state_.rawAssets; }
  const AudioRecordingAssets& audioAssets() const { return state_.audioAssets; }
  bool isAudioMuted() const { return state_.isAudioMuted; }
  bool isPreparingRecording() const { return state_.isPreparingRecording; }
  const std::string& captureStatus() const { return state_.captureStatus; }
  const std::string& frameLossStatus() const { return state_.frameLossStatus; }

  void setRecordingState(RecordingState value);
  void setElapsedTime(double value);
  void setCompositionState(CompositionState value);
  void setProjectMetadata(ProjectMetadata value);
  void setSource1(SourceDefinition value);
  void setSource2(SourceDefinition value);
  void setSelectedAudioInput(std::optional<AudioInputDefinition> value);
  void setTimeline(TimelineProject value);
  void setIsSafeZonesVisible(bool value);
  void setIsTransitionPreviewVisible(bool value);
  void setIsRecordCountdownEnabled(bool value);
  void setRecordCountdownValue(std::optional<int> value);
  void setRawAssets(RawRecordingAssets value);
  void setAudioAssets(AudioRecordingAssets value);
  void setIsAudioMuted(bool value);
  void setIsPreparingRecording(bool value);
  void setCaptureStatus(std::string value);
  void setFrameLossStatus(std::string value);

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

  // -- What spans owners --

  // Whether an export may start: the timeline is editable (paused or in playback, not
  // exporting), playback is not playing, the timeline has a positive duration and some raw
  // media was recorded.
  bool canExport() const;

  // The desktop refused or failed to share what was picked in its dialog for `slot` (a
  // Wayland session): the slot's card shows `text` until the slot's next picture or binding,
  // and the screen capture row shows it as `screenChoiceFailure`.
  void showScreenChoiceFailure(SourceID slot, const std::string& text);

  // A recorder's picture of `slot`: as a live picture, then the aspect ratio of the asset
  // being recorded.
  void handleRecorderFrame(SourceID slot, const QImage& image);
  // While recording, gives the slot's newest asset of the open segment that has no aspect
  // ratio yet the image's width / max(height, 1). Saves nothing.
  void updateRawAssetGeometry(SourceID slot, const QImage& image);

  // -- Shapes and segments at the cursor (RecordingWorkspaceModelCursorShapes.cpp) --

  // See PlaybackPlans.hpp, on the current timeline.
  bool segmentContains(const RecordingSegment& segment, double time) const;
  // The shapes to draw at `currentTime`, the selected one always among them.
  std::vector<ShapeClip> visibleShapes() const;

  // -- Restore and recovery: the model's own part (RecordingWorkspaceModelRecovery.cpp); the
  //    restore owner's operations are reached through `restore()` (WorkspaceRestore.hpp) --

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

  // -- Closing, which spans the owners (RecordingWorkspaceModelClosing.cpp) --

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

 signals:
  // In the properties' order.
  void recordingStateChanged();
  void elapsedTimeChanged();
  void compositionStateChanged();
  void projectMetadataChanged();
  void source1Changed();
  void source2Changed();
  void selectedAudioInputChanged();
  void timelineChanged();
  void isSafeZonesVisibleChanged();
  void isTransitionPreviewVisibleChanged();
  void isRecordCountdownEnabledChanged();
  void recordCountdownValueChanged();
  void rawAssetsChanged();
  void audioAssetsChanged();
  void isAudioMutedChanged();
  void isPreparingRecordingChanged();
  void captureStatusChanged();
  void frameLossStatusChanged();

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

  // What each owner reaches of the model (RecordingWorkspaceModelSides.hpp; the take's in
  // RecordingWorkspaceModelTakeSide.hpp), made before the owner it is lent to.
  class RestoreSide;
  class ExportSide;
  class PlaybackSide;
  class EditingSide;
  class PreviewsSide;
  class WaveformsSide;
  class DirectionSide;
  class SourcesSide;
  class TakeSide;
  class PermissionsSide;

  const SourceDefinition& binding(SourceID slot) const {
    return slot == SourceID::source1 ? state_.source1 : state_.source2;
  }
  // Marks every bound slot (of one of `kinds`) unavailable with `message`
  // (RecordingWorkspaceModelTakeSide.cpp).
  void markSourcesUnavailable(const std::string& message);
  void markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message);

  Services services_;
  WorkspaceModelState state_;
  bool isClosingWorkspace_ = false;  // set by closeWorkspace for good
  // The timeline's actions in evaluation order, made on first use after each change of the
  // timeline: a playback tick then costs a search and a short fold.
  mutable std::optional<SortedTimelineActions> sortedActions_;

  // Never replaced, in the order they are set up; members go in the reverse order.
  WorkspaceManagers managers_;
  std::shared_ptr<ProjectStorageManager> projectStore_;  // may be null
  // The restore owner goes after the take, export and playback (nothing of theirs saves once
  // it is gone), and its autosave writer, which finishes the saves handed over as it goes,
  // ends before the managers and the project store go.
  std::unique_ptr<RestoreSide> restoreSide_;
  WorkspaceRestore restore_;
  // The export run ends before the managers and the project store it uses go.
  std::unique_ptr<ExportSide> exportSide_;
  WorkspaceExport export_;
  std::unique_ptr<PlaybackSide> playbackSide_;
  WorkspacePlayback playback_;
  // The editing owners start no work of their own; the lane edits go before the editing
  // owner whose transaction they use.
  std::unique_ptr<EditingSide> editingSide_;
  WorkspaceEditing editing_;
  WorkspaceLaneEditing laneEditing_;
  // The previews go before the managers whose preview manager and catalogue they use: a
  // callback of a preview still running then does nothing.
  std::unique_ptr<PreviewsSide> previewsSide_;
  WorkspacePreviews previews_;
  // The waveforms go before the project store they read and the playback owner whose probe
  // worker reads the files, and with them their retry timers; a read that ends after they
  // went stores nothing.
  std::unique_ptr<WaveformsSide> waveformsSide_;
  WorkspaceWaveforms waveforms_;
  // Direction keeps no state and starts no work; it goes before the editing owners whose
  // transaction it uses.
  std::unique_ptr<DirectionSide> directionSide_;
  WorkspaceDirection direction_;
  // The sources go before the managers (catalogue, option reader, window manager) and the
  // preview owner they use, and a task of theirs still waiting then (a listing, the desktop's
  // dialog, the poll) does nothing; the take and permission owners, which read what the
  // bindings imply through them, go first.
  std::unique_ptr<SourcesSide> sourcesSide_;
  WorkspaceSources sources_;
  // The take goes before the restore, export and playback owners and the managers it
  // reaches, and with it its timers and its hold on the microphone.
  std::unique_ptr<TakeSide> takeSide_;
  WorkspaceTake take_;
  // Permissions go first, and with them their queue of the sound server's answers, so an
  // answer that has not arrived then is dropped before anything it would reach goes.
  std::unique_ptr<PermissionsSide> permissionsSide_;
  WorkspacePermissions permissions_;
};

}  // namespace vorna
