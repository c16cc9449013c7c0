/*
 * Moves the model's state through a take: a fresh start, a continuation at the timeline's end, the
 * running time, the recorded files at the end, and a way back. A fresh start empties what the
 * previous recording left and seeds a new timeline, while a continuation keeps the timeline and
 * moves the times to its duration. rollbackPoint and rollBack are a pair that must cover the same
 * values. Plain replacements go through setters, and changes in place go through mutate together
 * with the matching changed member.
 */
#include "workspace/RecordingWorkspaceModelTakeSide.hpp"

#include <algorithm>

#include "capture/LivePictureMaker.hpp"

// The model's steps of a take that change several of its properties at once, each called by
// the take owner through its side; and the slots' unavailable marks, which the take and the
// permission gate set. Main thread only.

namespace vorna {

// Elapsed time and timeline duration move together: a call with 12.5 leaves both at 12.5, which is
// what prepareRecordingAtTimelineEnd later reads as the end.
void RecordingWorkspaceModel::TakeSide::changeTakeTime(double elapsed) {
  model_.mutate(
      model_.state_.elapsedTime, [elapsed](double& stored) { stored = elapsed; },
      &RecordingWorkspaceModel::elapsedTimeChanged);
  changeTimeline([elapsed](TimelineProject& timeline) {
    timeline.duration = elapsed;
    timeline.updatedAt = Date::now();
  });
}

// Times, selections, edit range, history and the old assets are emptied before the new timeline
// goes in, so nothing still refers to the timeline being replaced.
void RecordingWorkspaceModel::TakeSide::startFreshTimeline() {
  WorkspaceModelState& state = model_.state_;
  model_.setElapsedTime(0);
  model_.playback_.setPlaybackTime(0);
  model_.playback_.setIsPlaybackPlaying(false);
  model_.editing_.setSelectedActionID(std::nullopt);
  model_.editing_.setSelectedActionBlockID(std::nullopt);
  model_.editing_.setSelectedShapeID(std::nullopt);
  model_.editing_.setSelectedSegmentID(std::nullopt);
  model_.editing_.setSelectedSegmentIDs({});
  model_.editing_.setEditRangeStart(std::nullopt);
  model_.editing_.setEditRangeEnd(std::nullopt);
  clearUndoHistory();
  model_.setRawAssets({});
  model_.setAudioAssets({});
  model_.waveforms_.setAudioWaveformSamples({});
  model_.waveforms_.setAudioWaveformDurations({});
  model_.waveforms_.cancelLoads();
  // A slot without a recorded file is skipped, so no change is made or announced for it. The
  // binding itself stays; just its file path is dropped.
  for (SourceDefinition* source : {&state.source1, &state.source2}) {
    if (!source->rawFilePath) continue;
    model_.mutate(
        *source, [](SourceDefinition& s) { s.rawFilePath.reset(); },
        source == &state.source1 ? &RecordingWorkspaceModel::source1Changed : &RecordingWorkspaceModel::source2Changed);
  }
  // The timeline takes the project's id but a new creation time. It begins with one layout action
  // at 0 holding the current composition, and one segment.
  TimelineProject fresh;
  fresh.id = state.projectMetadata.id;
  fresh.createdAt = Date::now();
  fresh.updatedAt = fresh.createdAt;
  fresh.actions.push_back(TimelineAction{Uuid::random(), 0, TimelineActionType::layout(state.compositionState)});
  fresh.segments.push_back(RecordingSegment{Uuid::random(), std::nullopt, 0, std::nullopt, 0});
  // Shapes are the part of the old timeline that carries over, so they must be read before
  // setTimeline replaces it.
  fresh.shapeClips = state.timeline.shapeClips;
  model_.setTimeline(std::move(fresh));
}

// With a duration of 42, elapsed and playback time both become 42. A composition passed in wins;
// without one, the composition the timeline has at 42 is used.
void RecordingWorkspaceModel::TakeSide::prepareRecordingAtTimelineEnd(std::optional<CompositionState> composition) {
  const double end = model_.state_.timeline.duration;
  model_.setElapsedTime(end);
  model_.playback_.setPlaybackTime(end);
  model_.setCompositionState(composition ? std::move(*composition)
                                         : timelineCompositionAt(model_.state_.timeline, end));
  model_.editing_.setEditRangeStart(std::nullopt);
  model_.editing_.setEditRangeEnd(std::nullopt);
  model_.editing_.setSelectedActionID(std::nullopt);
  model_.editing_.setSelectedSegmentID(std::nullopt);
  model_.editing_.setSelectedSegmentIDs({});
}

// The values are given by position, so their order must match what TakeRollback expects.
TakeRollback RecordingWorkspaceModel::TakeSide::rollbackPoint() const {
  const WorkspaceModelState& state = model_.state_;
  return {state.elapsedTime,      model_.playback_.playbackTime(),
          state.compositionState, state.timeline,
          state.rawAssets,        state.audioAssets,
          state.source1,          state.source2};
}

// Puts back the eight values rollbackPoint gathered; a value added there needs its line here too.
// Selections, edit range and undo history are not among them and stay as they are.
void RecordingWorkspaceModel::TakeSide::rollBack(const TakeRollback& saved) {
  model_.setElapsedTime(saved.elapsedTime);
  model_.playback_.setPlaybackTime(saved.playbackTime);
  model_.setCompositionState(saved.compositionState);
  model_.setTimeline(saved.timeline);
  model_.setRawAssets(saved.rawAssets);
  model_.setAudioAssets(saved.audioAssets);
  model_.setSource1(saved.source1);
  model_.setSource2(saved.source2);
}

void RecordingWorkspaceModel::TakeSide::appendTakeAssets(std::vector<RawRecordingAsset> raw,
                                                         std::optional<AudioRecordingAsset> audio) {
  WorkspaceModelState& state = model_.state_;
  // The aspect ratio comes from the slot's latest preview picture, and an asset whose slot has no
  // picture keeps the ratio it came with. This runs before the assets are stored, so the stored
  // entries carry the result.
  for (RawRecordingAsset& asset : raw) {
    const auto frame = model_.previews_.sourcePreviewFrames().find(asset.sourceID);
    if (frame == model_.previews_.sourcePreviewFrames().end()) continue;
    const QImage& image = frame->second.image;
    const QSize captured = livePictureSourceSize(image);
    // Dividing as doubles keeps the fraction: 1920 by 1080 gives about 1.78. A height of 0 counts
    // as 1, which avoids dividing by zero.
    asset.sourceAspectRatio =
        static_cast<double>(captured.width()) / std::max(static_cast<double>(captured.height()), 1.0);
  }
  model_.mutate(
      state.rawAssets, [&](RawRecordingAssets& stored) { stored.insert(stored.end(), raw.begin(), raw.end()); },
      &RecordingWorkspaceModel::rawAssetsChanged);
  // Points each slot at its new file. If two assets name the same slot, the later one's path
  // stays.
  for (const RawRecordingAsset& asset : raw) {
    const bool second = asset.sourceID == SourceID::source2;
    model_.mutate(
        second ? state.source2 : state.source1,
        [&](SourceDefinition& source) { source.rawFilePath = asset.relativePath; },
        second ? &RecordingWorkspaceModel::source2Changed : &RecordingWorkspaceModel::source1Changed);
  }
  if (audio) {
    model_.mutate(
        state.audioAssets, [&](AudioRecordingAssets& assets) { assets.push_back(*audio); },
        &RecordingWorkspaceModel::audioAssetsChanged);
  }
}

void RecordingWorkspaceModel::TakeSide::markSourceInterrupted(SourceID slot, const std::string& message) {
  model_.previews_.showError(slot, message);
  model_.previews_.markUnavailable(slot);
}

// Replaces both lists whole, unlike appendTakeAssets. They go in first, so the two calls after
// them work against the new records.
void RecordingWorkspaceModel::TakeSide::keepTakeRecords(RawRecordingAssets raw, AudioRecordingAssets audio) {
  model_.setRawAssets(std::move(raw));
  model_.setAudioAssets(std::move(audio));
  model_.clearStaleRawFilePaths();
  model_.playback_.forgetMediaFileLocations();
}

void RecordingWorkspaceModel::markSourcesUnavailable(const std::string& message) {
  markSourcesUnavailable({SourceKind::displayCapture, SourceKind::windowCapture, SourceKind::cameraCapture}, message);
}

// A slot that is unbound or bound to a kind not listed is left alone. With cameraCapture as the
// one kind, a display in source1 and a camera in source2, source2 alone is marked and shows the
// message.
void RecordingWorkspaceModel::markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message) {
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    const std::optional<SourceKind> kind = binding(slot).kind;
    if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) continue;
    previews_.markUnavailable(slot);
    previews_.showError(slot, message);
  }
}

}  // namespace vorna
