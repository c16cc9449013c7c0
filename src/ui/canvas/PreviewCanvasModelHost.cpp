#include "ui/canvas/PreviewCanvasModelHost.hpp"

#include "ui/canvas/PreviewCanvasView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

namespace {

std::optional<LiveSourcePreviewFrame> previewFrameOf(const RecordingWorkspaceModel& model, SourceID slot) {
  const SourcePreviewFrames& frames = model.sourcePreviewFrames();
  const auto frame = frames.find(slot);
  if (frame == frames.end()) return std::nullopt;
  return frame->second;
}

// What both hosts show alike: the live composition, the slots with their pictures and clips,
// playback, the countdown, the shapes and the watermark.
PreviewCanvasInputs liveInputs(const RecordingWorkspaceModel& model) {
  PreviewCanvasInputs inputs;
  inputs.composition = model.compositionState();
  inputs.source1 = model.source1();
  inputs.source2 = model.source2();
  inputs.source1PlaybackClip = model.sourcePlaybackClip(SourceID::source1);
  inputs.source2PlaybackClip = model.sourcePlaybackClip(SourceID::source2);
  inputs.source1PreviewFrame = previewFrameOf(model, SourceID::source1);
  inputs.source2PreviewFrame = previewFrameOf(model, SourceID::source2);
  inputs.isPlaybackPlaying = model.isPlaybackPlaying();
  inputs.isSource1Unavailable = model.isSourceUnavailable(SourceID::source1);
  inputs.isSource2Unavailable = model.isSourceUnavailable(SourceID::source2);
  inputs.recordCountdownValue = model.recordCountdownValue();
  inputs.watermarkSettings = model.projectMetadata().watermarkSettings;
  inputs.customWatermarkURL = model.customWatermarkURL();
  inputs.shapeClips = model.visibleShapes();
  return inputs;
}

}  // namespace

bool usesTimelineResolvedLayout(const RecordingWorkspaceModel& model) {
  const RecordingState state = model.recordingState();
  return (state == RecordingState::paused || state == RecordingState::playback) && !model.isCursorAtTimelineEnd();
}

PreviewCanvasInputs workspaceCanvasInputs(RecordingWorkspaceModel& model) {
  PreviewCanvasInputs inputs = liveInputs(model);
  inputs.timeline = model.timeline();
  inputs.timelineFallbackComposition = model.projectMetadata().compositionState;
  inputs.previewTimestamp = model.currentTime();
  inputs.usesTimelineResolvedLayout = usesTimelineResolvedLayout(model);
  inputs.rangeEditDestinationOverlay = model.rangeEditDestinationOverlay();
  inputs.showsSafeZones = model.isSafeZonesVisible();
  inputs.showsTransitionPreview = model.isTransitionPreviewVisible();
  inputs.selectedShapeID = model.selectedShapeID();
  inputs.canEditShapes = model.canEditShapes();

  const QPointer<RecordingWorkspaceModel> guard(&model);
  inputs.onFramePositionChange = [guard](SourceID slot, SourceFramePosition position, bool ended) {
    if (!guard) return;
    guard->setSelectedShapeID(std::nullopt);
    if (guard) guard->setFramingPosition(slot, position.x, position.y, ended);
  };
  inputs.onSelectShape = [guard](const ShapeClip& shape) {
    if (guard) guard->selectShape(shape, false);
  };
  inputs.onUpdateShapeGeometry = [guard](const ShapeGeometry& geometry) {
    if (guard) guard->updateSelectedShapeGeometry(geometry);
  };
  inputs.onDeselectShape = [guard] {
    if (guard) guard->setSelectedShapeID(std::nullopt);
  };
  return inputs;
}

PreviewCanvasInputs menuBarCanvasInputs(const RecordingWorkspaceModel& model) {
  PreviewCanvasInputs inputs = liveInputs(model);
  inputs.showsTransitionPreview = true;
  return inputs;
}

PreviewCanvasInputs canvasInputs(RecordingWorkspaceModel& model, PreviewCanvasHost host) {
  return host == PreviewCanvasHost::workspace ? workspaceCanvasInputs(model) : menuBarCanvasInputs(model);
}

PreviewCanvasModelBinding::PreviewCanvasModelBinding(RecordingWorkspaceModel& model, PreviewCanvasView& view,
                                                     PreviewCanvasHost host, QObject* parent)
    : QObject(parent != nullptr ? parent : &view), model_(&model), view_(&view), host_(host) {
  using M = RecordingWorkspaceModel;
  // Every property the inputs are read from, including those behind the derived members:
  // the cursor (state, both clocks), the playback clips (timeline, assets), unavailability
  // (options, failed previews), shape editing (preparing, exporting) and the custom
  // watermark (the project header).
  for (auto signal : {&M::recordingStateChanged,
                      &M::elapsedTimeChanged,
                      &M::playbackTimeChanged,
                      &M::compositionStateChanged,
                      &M::projectMetadataChanged,
                      &M::source1Changed,
                      &M::source2Changed,
                      &M::sourceOptionsChanged,
                      &M::timelineChanged,
                      &M::isSafeZonesVisibleChanged,
                      &M::isTransitionPreviewVisibleChanged,
                      &M::recordCountdownValueChanged,
                      &M::isPlaybackPlayingChanged,
                      &M::selectedShapeIDChanged,
                      &M::rangeEditDestinationOverlayChanged,
                      &M::rawAssetsChanged,
                      &M::sourcePreviewFramesChanged,
                      &M::livePreviewUnavailableSourceIDsChanged,
                      &M::isPreparingRecordingChanged,
                      &M::isExportingChanged}) {
    connect(&model, signal, this, &PreviewCanvasModelBinding::scheduleUpdate);
  }
  update();
}

void PreviewCanvasModelBinding::scheduleUpdate() {
  if (isUpdatePending_) return;
  isUpdatePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isUpdatePending_) update();
      },
      Qt::QueuedConnection);
}

void PreviewCanvasModelBinding::update() {
  isUpdatePending_ = false;
  if (!model_ || !view_) return;
  view_->setInputs(canvasInputs(*model_, host_));
  ++updateCount_;
}

}  // namespace vorna
