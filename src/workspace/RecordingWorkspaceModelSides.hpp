/*
 * Lets each part of the workspace work on the shared model through a narrow interface, so that
 * none needs the whole model. A call arrives at a virtual method, which reads the model's
 * `state_`, changes it through a setter or `mutate` with the matching change signal, or passes the
 * call to the part that holds the data. The adapters keep nothing but a reference to the model, so
 * two of them asked for the same field answer alike. Getters that return a reference into `state_`
 * show the live value: copy it before a call that may replace it.
 */
#pragma once

// What the owners reach of the model, one private side class each (the take's is in
// RecordingWorkspaceModelTakeSide.hpp): each forwards to the model's state, to its setters in
// the model's order of change signals, or to another owner. Main thread only; made and held by
// the model, each declared before the owner it is lent to. Included by
// RecordingWorkspaceModel.cpp only, where the model makes them.

#include "document/Date.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceAutosave.hpp"

namespace vorna {

// What playback needs of the project: the timeline, the recorded files, the mute switch and the
// states that decide whether it may run. It changes the model through two calls only, one for the
// composition at a given time and one that starts a preview refresh.
class RecordingWorkspaceModel::PlaybackSide final : public PlaybackWorkspace {
 public:
  explicit PlaybackSide(RecordingWorkspaceModel& model) : model_(model) {}

  bool isTimelineEditable() const override { return model_.isTimelineEditable(); }
  bool isCursorAtTimelineEnd() const override { return model_.isCursorAtTimelineEnd(); }
  bool isExporting() const override { return model_.export_.isExporting(); }
  RecordingState recordingState() const override { return model_.state_.recordingState; }
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  const std::vector<RawRecordingAsset>& rawAssets() const override { return model_.state_.rawAssets; }
  const std::vector<AudioRecordingAsset>& audioAssets() const override { return model_.state_.audioAssets; }
  bool isAudioMuted() const override { return model_.state_.isAudioMuted; }
  void applyTimelineComposition(double time) override { model_.applyTimelineComposition(time); }
  // Only starts the refresh; the caller gets nothing to wait for.
  void refreshPreviews() override { model_.previews_.startRefresh(); }

 private:
  // Members are destroyed in reverse order of declaration, so a side declared before its owner
  // still exists while that owner is being destroyed. Moving the declarations in the model would
  // break this.
  RecordingWorkspaceModel& model_;
};

// The widest access to time and timeline: editing replaces or changes the timeline, moves both
// clocks and steers playback. Elapsed time lives in the model's state and playback time with the
// playback owner, so setting one here is no call to set the other.
class RecordingWorkspaceModel::EditingSide final : public EditingWorkspace {
 public:
  explicit EditingSide(RecordingWorkspaceModel& model) : model_(model) {}

  bool isTimelineEditable() const override { return model_.isTimelineEditable(); }
  bool isPlaybackPlaying() const override { return model_.playback_.isPlaybackPlaying(); }
  bool isExporting() const override { return model_.export_.isExporting(); }
  RecordingState recordingState() const override { return model_.state_.recordingState; }
  bool isPreparingRecording() const override { return model_.state_.isPreparingRecording; }
  double currentTime() const override { return model_.currentTime(); }
  const ProjectMetadata& projectMetadata() const override { return model_.state_.projectMetadata; }
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  // Taken by value and moved on, so a caller that is done with its timeline can move it in without
  // a copy.
  void setTimeline(TimelineProject timeline) override { model_.setTimeline(std::move(timeline)); }
  // For a change to part of the timeline: the callback edits it and `timelineChanged` goes with
  // the edit. The reference that the callback gets must not be kept after it returns.
  void changeTimeline(const std::function<void(TimelineProject&)>& change) override {
    model_.mutate(model_.state_.timeline, change, &RecordingWorkspaceModel::timelineChanged);
  }
  bool hasRecordedAudio() const override { return !model_.state_.audioAssets.empty(); }
  double elapsedTime() const override { return model_.state_.elapsedTime; }
  void setElapsedTime(double time) override { model_.setElapsedTime(time); }
  double playbackTime() const override { return model_.playback_.playbackTime(); }
  void setPlaybackTime(double time) override { model_.playback_.setPlaybackTime(time); }
  void applyTimelineComposition(double time) override { model_.applyTimelineComposition(time); }
  void stopPlayback() override { model_.playback_.stop(); }
  void seek(double time) override { model_.playback_.seek(time); }
  void autosave(bool needsRecovery) override { model_.restore_.autosave(needsRecovery); }
  void setAutosaveStatus(std::string status) override { model_.restore_.setAutosaveStatus(std::move(status)); }

 private:
  RecordingWorkspaceModel& model_;
};

// Puts a saved project into the model and takes snapshots out of it. A restore needs its calls in
// order: the header and timeline first, then the media lists, and only then the waveforms and the
// resting cursor, which read what the earlier calls stored.
class RecordingWorkspaceModel::RestoreSide final : public RestoreWorkspace {
 public:
  explicit RestoreSide(RecordingWorkspaceModel& model) : model_(model) {}

  const ProjectMetadata& projectMetadata() const override { return model_.state_.projectMetadata; }
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  void setTimeline(TimelineProject timeline) override { model_.setTimeline(std::move(timeline)); }
  RecordingState recordingState() const override { return model_.state_.recordingState; }
  const RawRecordingAssets& rawAssets() const override { return model_.state_.rawAssets; }
  const AudioRecordingAssets& audioAssets() const override { return model_.state_.audioAssets; }

  // Leaves the recorded media, the recording state and the cursor alone; `takeOverRecordedMedia`
  // and `restAtTimelineEnd` set those.
  void takeOverSavedWorkspace(const WorkspaceAutosaveSnapshot& snapshot) override {
    model_.setProjectMetadata(snapshot.metadata);
    model_.setTimeline(snapshot.timeline);
    model_.setIsSafeZonesVisible(snapshot.isSafeZonesVisible);
    model_.setIsTransitionPreviewVisible(snapshot.isTransitionPreviewVisible);
    model_.setIsRecordCountdownEnabled(snapshot.isRecordCountdownEnabled);
    // The live parts start afresh: the creator binds the sources again.
    model_.setSource1(SourceDefinition::placeholder(SourceID::source1));
    model_.setSource2(SourceDefinition::placeholder(SourceID::source2));
    model_.setSelectedAudioInput(std::nullopt);
    model_.setRecordCountdownValue(std::nullopt);
    // Cleared here because placing the cursor at the timeline's end clears the other selections
    // but leaves the shape to its caller.
    model_.editing_.setSelectedShapeID(std::nullopt);
  }
  // The samples and durations belong to the previous audio list, so they are emptied along with
  // it; `loadAudioWaveforms` can then fill them from the new one.
  void takeOverRecordedMedia(RawRecordingAssets raw, AudioRecordingAssets audio, bool isAudioMuted) override {
    model_.setRawAssets(std::move(raw));
    model_.setAudioAssets(std::move(audio));
    model_.setIsAudioMuted(isAudioMuted);
    model_.waveforms_.setAudioWaveformSamples({});
    model_.waveforms_.setAudioWaveformDurations({});
  }
  void loadAudioWaveforms() override {
    // Walks a copy of the list, so the loop stays valid even if the model's list changes while a
    // load is being started.
    for (const AudioRecordingAsset& asset : AudioRecordingAssets(model_.state_.audioAssets)) {
      model_.waveforms_.loadAudioWaveform(asset, 1);
    }
  }
  // The list must be stored before the paths are checked, since the check compares each slot's
  // file name with the stored list. If source 1 names a file whose asset is not in `kept`, its
  // name is cleared; in the opposite order the old list would still contain the asset and the name
  // would stay.
  void keepRawAssets(RawRecordingAssets kept) override {
    model_.setRawAssets(std::move(kept));
    model_.clearStaleRawFilePaths();
  }
  // Needs the restored header and timeline in place: the cursor goes to `timeline.duration`, and
  // the composition is worked out from the actions up to there, on top of the header's own. With a
  // duration of 12.5, elapsed and playback time both become 12.5.
  void restAtTimelineEnd(RecordingState state) override {
    model_.setRecordingState(state);
    model_.placeCursorAtTimelineEnd();
    model_.playback_.setIsPlaybackPlaying(false);
  }
  void clearActiveControlledSource() override { model_.sources_.setActiveControlledSource(std::nullopt); }

  std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const override {
    return model_.playback_.mediaFileURL(relativePath);
  }
  MediaProbeWorker& probes() override { return model_.playback_.probes(); }
  // Takes an optional path, so the result of `mediaFileURL` can be handed in as it is, also when
  // it holds none.
  QCoro::Task<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path> file) override {
    return model_.playback_.checkRecordedVideo(std::move(file));
  }
  void forgetMediaFileLocations() override { model_.playback_.forgetMediaFileLocations(); }

  // The function gets the header to change and also the whole state, of which the stored header is
  // a part, so code in it must not take the two for independent data.
  void stampHeader() override {
    model_.mutate(
        model_.state_.projectMetadata,
        [&](ProjectMetadata& header) { stampAutosaveHeader(header, model_.state_, Date::now()); },
        &RecordingWorkspaceModel::projectMetadataChanged);
  }
  // Gathers from three places, as the editing state and the playback position are not kept in
  // `state_`.
  WorkspaceAutosaveSnapshot autosaveSnapshot(bool needsRecovery) const override {
    return makeAutosaveSnapshot(model_.state_, model_.editing_.state(), model_.playback_.playbackTime(), needsRecovery);
  }

  // To be called before the project is replaced: a recording tick writes the elapsed time and the
  // timeline's duration, so a timer left running would give the next project the old take's
  // length. The empty exception list spares no slot's preview, whereas the start of a take spares
  // the cameras.
  void stopRunningWork() override {
    model_.take_.stopRecordingTimer();
    model_.stopPlayback();
    model_.previews_.stopExcept({}, false);  // runs on by itself and holds the model weakly
  }
  // Resets the values but makes no call of its own to stop the recording timer or the previews;
  // that is the part of `stopRunningWork`.
  void resetToNewProject() override { model_.resetToNewProject(); }

 private:
  RecordingWorkspaceModel& model_;
};

// What an export reads and reports: the project as its source, and the header, recording state and
// save status as the things it may change.
class RecordingWorkspaceModel::ExportSide final : public ExportWorkspace {
 public:
  explicit ExportSide(RecordingWorkspaceModel& model) : model_(model) {}

  bool canExport() const override { return model_.canExport(); }
  void stopPlayback() override { model_.stopPlayback(); }
  const ProjectMetadata& projectMetadata() const override { return model_.state_.projectMetadata; }
  void changeProjectMetadata(const std::function<void(ProjectMetadata&)>& change) override {
    model_.mutate(model_.state_.projectMetadata, change, &RecordingWorkspaceModel::projectMetadataChanged);
  }
  void autosave(bool needsRecovery) override { model_.autosave(needsRecovery); }
  bool isCaptureActive() const override { return model_.isCaptureActive(); }
  const std::string& autosaveStatus() const override { return model_.restore_.autosaveStatus(); }
  void setAutosaveStatus(std::string status) override { model_.restore_.setAutosaveStatus(std::move(status)); }
  RecordingState recordingState() const override { return model_.state_.recordingState; }
  // `canStartRecording` refuses a take in the `exporting` state, so an export that sets it must
  // set another when it ends, also after a failure, or no take can start.
  void setRecordingState(RecordingState state) override { model_.setRecordingState(state); }
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  std::vector<RecordingSegmentExportUnit> segmentExportUnits() const override {
    return model_.editing_.segmentExportUnits();
  }
  // Header and timeline come from the caller, so an export can use an adapted timeline without
  // touching the project. The media lists are copied, which keeps later changes in the model out
  // of the export. Only the fields set here are filled; the rest of the snapshot keeps its
  // defaults, so it is no substitute for `autosaveSnapshot`.
  WorkspaceAutosaveSnapshot exportSource(ProjectMetadata metadata, TimelineProject timeline) const override {
    WorkspaceAutosaveSnapshot source;
    source.metadata = std::move(metadata);
    source.timeline = std::move(timeline);
    source.rawAssets = model_.state_.rawAssets;
    source.audioAssets = model_.state_.audioAssets;
    source.isAudioMuted = model_.state_.isAudioMuted;
    return source;
  }

 private:
  RecordingWorkspaceModel& model_;
};

// Read access only: the previews see the recording state, the cursor and what each slot is bound
// to, but can change nothing of the model through this side.
class RecordingWorkspaceModel::PreviewsSide final : public PreviewsWorkspace {
 public:
  explicit PreviewsSide(RecordingWorkspaceModel& model) : model_(model) {}

  RecordingState recordingState() const override { return model_.state_.recordingState; }
  bool isCursorAtTimelineEnd() const override { return model_.isCursorAtTimelineEnd(); }
  const SourceDefinition& binding(SourceID slot) const override { return model_.binding(slot); }

 private:
  RecordingWorkspaceModel& model_;
};

// Read access only as well: the audio list names the files, the playback owner resolves their
// paths, and the probe worker used is the one that playback uses.
class RecordingWorkspaceModel::WaveformsSide final : public WaveformsWorkspace {
 public:
  explicit WaveformsSide(RecordingWorkspaceModel& model) : model_(model) {}

  const AudioRecordingAssets& audioAssets() const override { return model_.state_.audioAssets; }
  std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const override {
    return model_.playback_.mediaFileURL(relativePath);
  }
  MediaProbeWorker& probes() override { return model_.playback_.probes(); }

 private:
  RecordingWorkspaceModel& model_;
};

// Serves live direction, where a change concerns the composition on screen and the timeline that
// records it. The two are separate calls, so changing one does not by itself change the other.
class RecordingWorkspaceModel::DirectionSide final : public DirectionWorkspace {
 public:
  explicit DirectionSide(RecordingWorkspaceModel& model) : model_(model) {}

  RecordingState recordingState() const override { return model_.state_.recordingState; }
  double elapsedTime() const override { return model_.state_.elapsedTime; }
  double playbackTime() const override { return model_.playback_.playbackTime(); }
  bool isPlaybackPlaying() const override { return model_.playback_.isPlaybackPlaying(); }
  double currentTime() const override { return model_.currentTime(); }
  bool isTimelineEditable() const override { return model_.isTimelineEditable(); }
  bool isCursorAtTimelineEnd() const override { return model_.isCursorAtTimelineEnd(); }
  const CompositionState& compositionState() const override { return model_.state_.compositionState; }
  // Edits the composition on screen and adds no action to the timeline; a change that playback
  // should repeat has to be recorded as well.
  void changeComposition(const std::function<void(CompositionState&)>& change) override {
    model_.mutate(model_.state_.compositionState, change, &RecordingWorkspaceModel::compositionStateChanged);
  }
  const ProjectMetadata& projectMetadata() const override { return model_.state_.projectMetadata; }
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  void setTimeline(TimelineProject timeline) override { model_.setTimeline(std::move(timeline)); }
  void changeTimeline(const std::function<void(TimelineProject&)>& change) override {
    model_.mutate(model_.state_.timeline, change, &RecordingWorkspaceModel::timelineChanged);
  }
  void applyTimelineComposition(double time) override { model_.applyTimelineComposition(time); }
  void autosave(bool needsRecovery) override { model_.autosave(needsRecovery); }
  void updateWindowStageTargets(const std::vector<SourceID>& targets) override {
    model_.sources_.updateWindowStageTargets(targets);
  }

 private:
  RecordingWorkspaceModel& model_;
};

// Connects the choice of sources with what depends on it: the slots' definitions, their framing,
// previews, permissions and the autosave.
class RecordingWorkspaceModel::SourcesSide final : public SourcesWorkspace {
 public:
  explicit SourcesSide(RecordingWorkspaceModel& model) : model_(model) {}

  const SourceDefinition& binding(SourceID slot) const override { return model_.binding(slot); }
  // Replaces the whole definition, including `rawFilePath`, so a caller that wants to keep the
  // recorded file's name must carry it over. Any slot other than `source1` is stored as source 2.
  void setBinding(SourceID slot, SourceDefinition binding) override {
    if (slot == SourceID::source1) {
      model_.setSource1(std::move(binding));
    } else {
      model_.setSource2(std::move(binding));
    }
  }
  const std::optional<AudioInputDefinition>& selectedAudioInput() const override {
    return model_.state_.selectedAudioInput;
  }
  const CompositionState& compositionState() const override { return model_.state_.compositionState; }
  // Changes the framing on screen only; `recordFramingChange` is the call that hands it to the
  // timeline.
  void changeFraming(SourceID slot, const SourceFraming& framing) override {
    model_.mutate(
        model_.state_.compositionState, [&](CompositionState& c) { c.framing(slot) = framing; },
        &RecordingWorkspaceModel::compositionStateChanged);
  }
  void recordFramingChange(SourceID slot, const SourceFraming& framing) override {
    // Action and lane must name the same slot, or one source's framing would be filed in the lane
    // of the other.
    model_.direction_.recordTimelineAction(TimelineActionType::framing(slot, framing),
                                           TimelineActionLane::framing(slot));
  }
  const SourceIDSet& livePreviewUnavailableSourceIDs() const override {
    return model_.previews_.livePreviewUnavailableSourceIDs();
  }
  void clearPreviewFailure(SourceID slot) override { model_.previews_.clearFailure(slot); }
  // Picture and failure are dropped in this call, while the stop may still be going on after it
  // returns.
  void dropPreview(SourceID slot) override {
    model_.previews_.dropFrame(slot);
    model_.previews_.clearFailure(slot);
    model_.previews_.stop(slot);  // runs on by itself and holds the preview owner weakly
  }
  void refreshPreviews() override { model_.previews_.startRefresh(); }
  void sourceChosen(SourceKind kind) override { model_.permissions_.sourceChosen(kind); }
  void refreshPermissions() override { model_.permissions_.refresh(); }
  void showScreenChoiceFailure(SourceID slot, const std::string& text) override {
    model_.showScreenChoiceFailure(slot, text);
  }
  bool isCaptureActive() const override { return model_.isCaptureActive(); }
  void autosave(bool needsRecovery) override { model_.restore_.autosave(needsRecovery); }
  Uuid projectID() const override { return model_.state_.projectMetadata.id; }

 private:
  RecordingWorkspaceModel& model_;
};

// Tells the permission checks which kinds of source are in use and carries their outcome back as a
// status text, unavailable slots or a preview refresh.
class RecordingWorkspaceModel::PermissionsSide final : public PermissionsWorkspace {
 public:
  explicit PermissionsSide(RecordingWorkspaceModel& model) : model_(model) {}

  bool hasScreenSource() const override { return model_.sources_.hasScreenSource(); }
  bool hasWindowSource() const override { return model_.sources_.hasWindowSource(); }
  bool hasCameraSource() const override { return model_.sources_.hasCameraSource(); }
  bool isAudioInputEnabled() const override { return model_.sources_.isAudioInputEnabled(); }
  // Holds no value for a slot without a source, so callers must allow for that.
  std::optional<SourceKind> sourceKind(SourceID slot) const override { return model_.binding(slot).kind; }
  void setCaptureStatus(std::string status) override { model_.setCaptureStatus(std::move(status)); }
  // Touches only the slots whose kind is listed. With a display in source 1 and a camera in source
  // 2, a list of just `cameraCapture` marks source 2 and shows the message there; a slot without a
  // source is skipped.
  void markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message) override {
    model_.markSourcesUnavailable(kinds, message);
  }
  void requestAccessibilityAccess() override { model_.sources_.requestAccessibilityAccess(); }
  // Returns the task, unlike the refresh on the playback and sources sides, so the caller can wait
  // until the previews have been refreshed.
  QCoro::Task<void> refreshPreviews() override { return model_.previews_.refresh(); }

 private:
  RecordingWorkspaceModel& model_;
};

}  // namespace vorna
