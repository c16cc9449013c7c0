/*
 * Replaces single fields of the model's `state_` and names, for each, the change signal that goes
 * with it. Every setter takes its value by copy and moves it on together with the field and that
 * signal, so field and signal must stay a matching pair. No setter here looks at the recording
 * state or at other fields: callers such as the take start and the reset choose values that fit
 * together and the order in which they are set.
 */
#include "workspace/RecordingWorkspaceModel.hpp"

// The setters of the observable properties; see PropertyNotification.hpp.

namespace vorna {

// Recording clock and live composition
void RecordingWorkspaceModel::setRecordingState(RecordingState value) {
  store(state_.recordingState, std::move(value), &RecordingWorkspaceModel::recordingStateChanged);
}
// Goes through `storeFinite`, unlike the other setters here. The ticks of a running take do not
// come this way: `setTakeTime` writes the field with `mutate`, together with the timeline's
// duration.
void RecordingWorkspaceModel::setElapsedTime(double value) {
  storeFinite(state_.elapsedTime, std::move(value), &RecordingWorkspaceModel::elapsedTimeChanged);
}
void RecordingWorkspaceModel::setCompositionState(CompositionState value) {
  store(state_.compositionState, std::move(value), &RecordingWorkspaceModel::compositionStateChanged);
}
void RecordingWorkspaceModel::setProjectMetadata(ProjectMetadata value) {
  store(state_.projectMetadata, std::move(value), &RecordingWorkspaceModel::projectMetadataChanged);
}

// Sources and audio input
void RecordingWorkspaceModel::setSource1(SourceDefinition value) {
  store(state_.source1, std::move(value), &RecordingWorkspaceModel::source1Changed);
}
void RecordingWorkspaceModel::setSource2(SourceDefinition value) {
  store(state_.source2, std::move(value), &RecordingWorkspaceModel::source2Changed);
}
void RecordingWorkspaceModel::setSelectedAudioInput(std::optional<AudioInputDefinition> value) {
  store(state_.selectedAudioInput, std::move(value), &RecordingWorkspaceModel::selectedAudioInputChanged);
}

// Timeline, view switches, playback and selection
void RecordingWorkspaceModel::setTimeline(TimelineProject value) {
  store(state_.timeline, std::move(value), &RecordingWorkspaceModel::timelineChanged);
}
void RecordingWorkspaceModel::setIsSafeZonesVisible(bool value) {
  store(state_.isSafeZonesVisible, std::move(value), &RecordingWorkspaceModel::isSafeZonesVisibleChanged);
}
void RecordingWorkspaceModel::setIsTransitionPreviewVisible(bool value) {
  store(state_.isTransitionPreviewVisible, std::move(value),
        &RecordingWorkspaceModel::isTransitionPreviewVisibleChanged);
}
void RecordingWorkspaceModel::setIsRecordCountdownEnabled(bool value) {
  store(state_.isRecordCountdownEnabled, std::move(value), &RecordingWorkspaceModel::isRecordCountdownEnabledChanged);
}
// Holds 3, 2 and 1 in turn during a countdown; `nullopt` means that none is shown.
void RecordingWorkspaceModel::setRecordCountdownValue(std::optional<int> value) {
  store(state_.recordCountdownValue, std::move(value), &RecordingWorkspaceModel::recordCountdownValueChanged);
}

// Recorded media and waveforms
void RecordingWorkspaceModel::setRawAssets(RawRecordingAssets value) {
  // Replaces the whole list. `appendRawAssets` adds a take's files with `mutate` instead, which
  // keeps the earlier ones.
  store(state_.rawAssets, std::move(value), &RecordingWorkspaceModel::rawAssetsChanged);
}
void RecordingWorkspaceModel::setAudioAssets(AudioRecordingAssets value) {
  store(state_.audioAssets, std::move(value), &RecordingWorkspaceModel::audioAssetsChanged);
}
void RecordingWorkspaceModel::setIsAudioMuted(bool value) {
  store(state_.isAudioMuted, std::move(value), &RecordingWorkspaceModel::isAudioMutedChanged);
}

// Live previews
void RecordingWorkspaceModel::setIsPreparingRecording(bool value) {
  // While this is true `canStartRecording` refuses a second start. A countdown clears it, because
  // the `countdown` state then does the refusing.
  store(state_.isPreparingRecording, std::move(value), &RecordingWorkspaceModel::isPreparingRecordingChanged);
}

// Status texts
void RecordingWorkspaceModel::setCaptureStatus(std::string value) {
  store(state_.captureStatus, std::move(value), &RecordingWorkspaceModel::captureStatusChanged);
}

void RecordingWorkspaceModel::setFrameLossStatus(std::string value) {
  store(state_.frameLossStatus, std::move(value), &RecordingWorkspaceModel::frameLossStatusChanged);
}

}  // namespace vorna
