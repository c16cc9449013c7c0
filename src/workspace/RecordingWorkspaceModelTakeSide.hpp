/*
 * Adapts the workspace model to the TakeWorkspace interface, so that a take can read and change
 * the model without knowing its parts. Reads come straight from the model's state or from the part
 * that keeps the value, such as playback, export or restore. Writes go through the setters of the
 * model or of that part, or through mutate for a change in place. The class keeps no copy of its
 * own, so a read after a write sees whatever the model then holds.
 */
#pragma once

// What the take owner reaches of the model (WorkspaceTake.hpp): the forwards here, the steps
// that change several of the model's properties in RecordingWorkspaceModelTakeSide.cpp. Main
// thread only; made and held by the model, declared before the take owner it is lent to.

#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

// Being nested in the model gives this class access to the model's private members, which the
// forwards rely on. A new need of the take is added to TakeWorkspace first and then overridden
// here.
class RecordingWorkspaceModel::TakeSide final : public TakeWorkspace {
 public:
  // Stores a reference and takes no ownership, so the model must outlive this object.
  explicit TakeSide(RecordingWorkspaceModel& model) : model_(model) {}

  RecordingState recordingState() const override { return model_.state_.recordingState; }
  double elapsedTime() const override { return model_.state_.elapsedTime; }
  // Kept by playback_, apart from elapsedTime, so a step that moves both has to set each one, as
  // startFreshTimeline does.
  double playbackTime() const override { return model_.playback_.playbackTime(); }
  double currentTime() const override { return model_.currentTime(); }
  bool isCursorAtTimelineEnd() const override { return model_.isCursorAtTimelineEnd(); }
  // Refers to the model's own timeline, not a snapshot: a later setTimeline or changeTimeline
  // shows through it. Take a copy where the old value is still needed; the same goes for the asset
  // lists below.
  const TimelineProject& timeline() const override { return model_.state_.timeline; }
  const RawRecordingAssets& rawAssets() const override { return model_.state_.rawAssets; }
  const AudioRecordingAssets& audioAssets() const override { return model_.state_.audioAssets; }
  const SourceDefinition& source(SourceID slot) const override { return model_.binding(slot); }
  const std::optional<AudioInputDefinition>& selectedAudioInput() const override {
    return model_.state_.selectedAudioInput;
  }
  const CompositionState& compositionState() const override { return model_.state_.compositionState; }
  const ProjectMetadata& projectMetadata() const override { return model_.state_.projectMetadata; }
  bool isPreparingRecording() const override { return model_.state_.isPreparingRecording; }
  bool isRecordCountdownEnabled() const override { return model_.state_.isRecordCountdownEnabled; }
  bool isExporting() const override { return model_.export_.isExporting(); }
  bool isPlaybackPlaying() const override { return model_.playback_.isPlaybackPlaying(); }
  bool awaitsRecoveryAnswer() const override { return model_.restore_.awaitsRecoveryAnswer(); }
  bool isClosingWorkspace() const override { return model_.isClosingWorkspace_; }
  // The pointer is null while the model has no store, so check it before use. Ownership stays with
  // the model.
  ProjectStorageManager* projectStore() const override { return model_.projectStore_.get(); }
  CaptureRecordingManager& captureManager() override { return model_.managers_.captureManager; }

  void setRecordingState(RecordingState state) override { model_.setRecordingState(state); }
  void setElapsedTime(double time) override { model_.setElapsedTime(time); }
  void setPlaybackTime(double time) override { model_.playback_.setPlaybackTime(time); }
  void setIsPlaybackPlaying(bool playing) override { model_.playback_.setIsPlaybackPlaying(playing); }
  void setIsPreparingRecording(bool preparing) override { model_.setIsPreparingRecording(preparing); }
  void setRecordCountdownValue(std::optional<int> value) override { model_.setRecordCountdownValue(value); }
  void setCaptureStatus(std::string status) override { model_.setCaptureStatus(std::move(status)); }
  void setFrameLossStatus(std::string status) override { model_.setFrameLossStatus(std::move(status)); }
  void setTimeline(TimelineProject timeline) override { model_.setTimeline(std::move(timeline)); }
  void setRawAssets(RawRecordingAssets assets) override { model_.setRawAssets(std::move(assets)); }
  void setAudioAssets(AudioRecordingAssets assets) override { model_.setAudioAssets(std::move(assets)); }
  // Edits the stored timeline in place and names timelineChanged as its signal, where setTimeline
  // swaps in a whole new one. changeTakeTime uses this to update the duration without rebuilding
  // the timeline.
  void changeTimeline(const std::function<void(TimelineProject&)>& change) override {
    model_.mutate(model_.state_.timeline, change, &RecordingWorkspaceModel::timelineChanged);
  }
  void changeTakeTime(double elapsed) override;

  // The predicate is moved along with the task, so whatever it captures must stay valid until the
  // task has finished.
  QCoro::Task<bool> ensureCapturePermissions(std::function<bool()> cancelled) override {
    return model_.permissions_.ensureCapturePermissions(std::move(cancelled));
  }
  void stopPlayback() override { model_.stopPlayback(); }
  QCoro::Task<void> stopCameraPreviews() override {
    return model_.previews_.stopExcept(model_.sources_.cameraSourceIDs(), true);
  }
  QCoro::Task<void> refreshPreviews() override { return model_.previews_.refresh(); }
  void startFreshTimeline() override;
  void prepareRecordingAtTimelineEnd(std::optional<CompositionState> composition) override;
  TakeRollback rollbackPoint() const override;
  void rollBack(const TakeRollback& saved) override;
  void appendTakeAssets(std::vector<RawRecordingAsset> raw, std::optional<AudioRecordingAsset> audio) override;
  // Also called by startFreshTimeline, since earlier edits belong to the timeline it replaces.
  void clearUndoHistory() override { model_.editing_.forgetHistory(); }
  void handleRecorderFrame(SourceID slot, const QImage& image) override { model_.handleRecorderFrame(slot, image); }
  // Takes in both slots and covers display, window and camera bindings; markSourceInterrupted is
  // for a single slot, whatever its kind.
  void markSourcesUnavailable(const std::string& message) override { model_.markSourcesUnavailable(message); }
  void markSourceInterrupted(SourceID slot, const std::string& message) override;
  void applyTimelineComposition(double time) override { model_.applyTimelineComposition(time); }
  // Walks a copy of the list, so the loop stays valid even if audioAssets changes while the loads
  // are being started.
  void loadAudioWaveforms() override {
    for (const AudioRecordingAsset& asset : AudioRecordingAssets(model_.state_.audioAssets)) {
      model_.waveforms_.loadAudioWaveform(asset, 1);
    }
  }
  void keepTakeRecords(RawRecordingAssets raw, AudioRecordingAssets audio) override;
  // The relative path is turned into a location at the call itself, before the returned task is
  // awaited.
  QCoro::Task<TakeFileReading> readTakeFile(std::string relativePath) override {
    return model_.playback_.readTakeFile(model_.playback_.mediaFileURL(relativePath));
  }

  // The model passes isCaptureActive() for this flag when a source is chosen or cleared; here the
  // take decides it.
  void autosave(bool needsRecovery) override { model_.autosave(needsRecovery); }
  QCoro::Task<void> autosaveFinished() override { return model_.autosaveFinished(); }
  QCoro::Task<void> autosaveWritten() override { return model_.autosaveWritten(); }
  void takeTicked(double seconds) override { model_.restore_.takeTicked(seconds); }

 private:
  RecordingWorkspaceModel& model_;
};

}  // namespace vorna
