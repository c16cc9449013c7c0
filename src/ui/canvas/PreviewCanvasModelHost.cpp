/*
 * Copies the workspace model's present state into one inputs value and pushes it to the canvas.
 * The part both hosts share is filled first, and each host's function then adds its own. The
 * binding connects the model's change signals to two kinds of slot: one drops the cached playback
 * clips, the other queues a refresh. The refresh finds the clips again if they were dropped, so a
 * signal that changes them needs both connections.
 */
#include "ui/canvas/PreviewCanvasModelHost.hpp"

#include "ui/canvas/PreviewCanvasView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

namespace {

// Returns a copy of the slot's frame, or nullopt when the map has no entry for the slot, so the
// inputs do not point into the model.
std::optional<LiveSourcePreviewFrame> previewFrameOf(const RecordingWorkspaceModel& model, SourceID slot) {
  const SourcePreviewFrames& frames = model.previews().sourcePreviewFrames();
  const auto frame = frames.find(slot);
  if (frame == frames.end()) return std::nullopt;
  return frame->second;
}

// What both hosts show alike: the live composition, the slots with their pictures and clips,
// playback, the countdown, the shapes and the watermark.
PreviewCanvasInputs liveInputs(const RecordingWorkspaceModel& model, CanvasPlaybackClips clips) {
  // The clips come by value and are moved in below, so a caller that keeps its own clips pays for
  // one copy. Fields not set here keep the defaults of PreviewCanvasInputs.
  PreviewCanvasInputs inputs;
  inputs.composition = model.compositionState();
  inputs.source1 = model.source1();
  inputs.source2 = model.source2();
  inputs.source1PlaybackClip = std::move(clips.source1);
  inputs.source2PlaybackClip = std::move(clips.source2);
  inputs.source1PreviewFrame = previewFrameOf(model, SourceID::source1);
  inputs.source2PreviewFrame = previewFrameOf(model, SourceID::source2);
  inputs.isPlaybackPlaying = model.playback().isPlaybackPlaying();
  inputs.isSource1Unavailable = model.sources().isSourceUnavailable(SourceID::source1);
  inputs.isSource2Unavailable = model.sources().isSourceUnavailable(SourceID::source2);
  inputs.recordCountdownValue = model.recordCountdownValue();
  inputs.watermarkSettings = model.projectMetadata().watermarkSettings;
  inputs.customWatermarkURL = model.exports().customWatermarkURL();
  inputs.shapeClips = model.visibleShapes();
  return inputs;
}

}  // namespace

CanvasPlaybackClips canvasPlaybackClips(const RecordingWorkspaceModel& model) {
  return {model.playback().sourcePlaybackClip(SourceID::source1),
          model.playback().sourcePlaybackClip(SourceID::source2)};
}

bool usesTimelineResolvedLayout(const RecordingWorkspaceModel& model) {
  const RecordingState state = model.recordingState();
  // The end-of-timeline test covers both states: paused with the cursor at the end gives false,
  // just as playback does. Any other recording state gives false wherever the cursor stands.
  return (state == RecordingState::paused || state == RecordingState::playback) && !model.isCursorAtTimelineEnd();
}

PreviewCanvasInputs workspaceCanvasInputs(RecordingWorkspaceModel& model) {
  return workspaceCanvasInputs(model, canvasPlaybackClips(model));
}

PreviewCanvasInputs workspaceCanvasInputs(RecordingWorkspaceModel& model, CanvasPlaybackClips clips) {
  PreviewCanvasInputs inputs = liveInputs(model, std::move(clips));
  inputs.timeline = model.timeline();
  // This is the composition stored in the project, whereas inputs.composition already holds the
  // live one; the two can differ.
  inputs.timelineFallbackComposition = model.projectMetadata().compositionState;
  inputs.previewTimestamp = model.currentTime();
  inputs.source1PiecesAhead = model.playback().sourcePlaybackPiecesAhead(SourceID::source1);
  inputs.source2PiecesAhead = model.playback().sourcePlaybackPiecesAhead(SourceID::source2);
  inputs.usesTimelineResolvedLayout = usesTimelineResolvedLayout(model);
  inputs.rangeEditDestinationOverlay = model.editing().rangeEditDestinationOverlay();
  inputs.showsSafeZones = model.isSafeZonesVisible();
  inputs.showsTransitionPreview = model.isTransitionPreviewVisible();
  inputs.selectedShapeID = model.editing().selectedShapeID();
  inputs.canEditShapes = model.laneEditing().canEditShapes();

  // The canvas stores these callbacks and may call them after the model is destroyed. A QPointer
  // turns null at that moment, so each lambda tests it when called; a captured reference would
  // dangle.
  const QPointer<RecordingWorkspaceModel> guard(&model);
  inputs.onFramePositionChange = [guard](SourceID slot, SourceFramePosition position, bool ended) {
    if (!guard) return;
    guard->editing().setSelectedShapeID(std::nullopt);
    // Tested a second time because clearing the selection can run connected slots, and the model
    // might be gone when that call returns.
    if (guard) guard->direction().setFramingPosition(slot, position.x, position.y, ended);
  };
  inputs.onSelectShape = [guard](const ShapeClip& shape) {
    if (guard) guard->laneEditing().selectShape(shape, false);
  };
  inputs.onUpdateShapeGeometry = [guard](const ShapeGeometry& geometry) {
    if (guard) guard->laneEditing().updateSelectedShapeGeometry(geometry);
  };
  inputs.onDeselectShape = [guard] {
    if (guard) guard->editing().setSelectedShapeID(std::nullopt);
  };
  return inputs;
}

PreviewCanvasInputs menuBarCanvasInputs(const RecordingWorkspaceModel& model) {
  return menuBarCanvasInputs(model, canvasPlaybackClips(model));
}

PreviewCanvasInputs menuBarCanvasInputs(const RecordingWorkspaceModel& model, CanvasPlaybackClips clips) {
  PreviewCanvasInputs inputs = liveInputs(model, std::move(clips));
  // Set whatever the model's isTransitionPreviewVisible() says; only the workspace host reads that
  // switch.
  inputs.showsTransitionPreview = true;
  return inputs;
}

// With no parent given, the view becomes the parent and deletes the binding with itself. The
// view's address is also kept as a plain pointer, which serves as a key and is not dereferenced
// here.
PreviewCanvasModelBinding::PreviewCanvasModelBinding(RecordingWorkspaceModel& model, PreviewCanvasView& view,
                                                     PreviewCanvasHost host, QObject* parent)
    : QObject(parent != nullptr ? parent : &view), model_(&model), view_(&view), host_(host), drawer_(&view) {
  using M = RecordingWorkspaceModel;
  // Every property the inputs are read from, including those behind the derived members:
  // the cursor (state, both clocks), the playback clips (timeline, assets), unavailability
  // (options, failed previews), shape editing (preparing, exporting) and the custom
  // watermark (the project header).
  for (auto signal : {&M::recordingStateChanged, &M::elapsedTimeChanged, &M::compositionStateChanged,
                      &M::projectMetadataChanged, &M::source1Changed, &M::source2Changed, &M::timelineChanged,
                      &M::isSafeZonesVisibleChanged, &M::isTransitionPreviewVisibleChanged,
                      &M::recordCountdownValueChanged, &M::rawAssetsChanged, &M::isPreparingRecordingChanged}) {
    connect(&model, signal, this, &PreviewCanvasModelBinding::scheduleUpdate);
  }
  // Signals of another class have another member pointer type, which one braced list cannot mix
  // with the model's own; hence the separate loops and connects.
  connect(&model.sources(), &WorkspaceSources::sourceOptionsChanged, this, &PreviewCanvasModelBinding::scheduleUpdate);
  for (auto signal : {&WorkspacePlayback::playbackTimeChanged, &WorkspacePlayback::isPlaybackPlayingChanged}) {
    connect(&model.playback(), signal, this, &PreviewCanvasModelBinding::scheduleUpdate);
  }
  for (auto signal :
       {&WorkspaceEditing::selectedShapeIDChanged, &WorkspaceEditing::rangeEditDestinationOverlayChanged}) {
    connect(&model.editing(), signal, this, &PreviewCanvasModelBinding::scheduleUpdate);
  }
  for (auto signal :
       {&WorkspacePreviews::sourcePreviewFramesChanged, &WorkspacePreviews::livePreviewUnavailableSourceIDsChanged}) {
    connect(&model.previews(), signal, this, &PreviewCanvasModelBinding::scheduleUpdate);
  }
  connect(&model.exports(), &WorkspaceExport::isExportingChanged, this, &PreviewCanvasModelBinding::scheduleUpdate);
  // What the playback clips are made of: the timeline, the files, the cursor, and whether
  // the timeline is editable.
  for (auto signal :
       {&M::timelineChanged, &M::rawAssetsChanged, &M::recordingStateChanged, &M::isPreparingRecordingChanged}) {
    // For one signal this slot runs after scheduleUpdate(), yet still in time: the refresh is only
    // queued by then and reads clips_ later. A signal added here must also be connected to
    // scheduleUpdate(), or the canvas keeps showing the old clips until something else refreshes
    // it.
    connect(&model, signal, this, [this] { clips_.reset(); });
  }
  connect(&model.playback(), &WorkspacePlayback::playbackTimeChanged, this, [this] { clips_.reset(); });
  connect(&model.exports(), &WorkspaceExport::isExportingChanged, this, [this] { clips_.reset(); });
  update();
}

void PreviewCanvasModelBinding::scheduleUpdate() {
  // If three signals arrive in one turn, the first queues a call and the other two return here, so
  // the canvas is filled once.
  if (isUpdatePending_) return;
  isUpdatePending_ = true;
  // The binding is the call's context object, so Qt discards the queued call if the binding is
  // destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct update() clears the flag, and the call still in the queue then does nothing. If
        // a new request follows that update, two calls are queued: the first one refreshes and the
        // second finds the flag cleared.
        if (isUpdatePending_) update();
      },
      Qt::QueuedConnection);
}

PreviewCanvasModelBinding::~PreviewCanvasModelBinding() {
  // When the view is deleting the binding as its child, view_ may already be null. The plain
  // drawer_ pointer still holds the key under which the sizes were registered.
  if (model_) model_->livePictureSizes().removeDrawer(drawer_);
}

void PreviewCanvasModelBinding::update() {
  // Cleared before the work, so that a change signalled while the canvas is being filled queues
  // another refresh instead of being lost.
  isUpdatePending_ = false;
  if (!model_ || !view_) return;
  // The host functions take the clips by value, so the move inside liveInputs empties a copy and
  // clips_ stays filled for the next refresh.
  if (!clips_) clips_ = canvasPlaybackClips(*model_);
  PreviewCanvasInputs inputs = host_ == PreviewCanvasHost::workspace ? workspaceCanvasInputs(*model_, *clips_)
                                                                     : menuBarCanvasInputs(*model_, *clips_);
  // Added here for both hosts, since only the binding knows the drawer. The lambda captures copies
  // of the model pointer and the drawer instead of the binding, because the view keeps it and may
  // outlive the binding.
  inputs.onLivePictureDrawnSize = [model = model_, drawer = drawer_](SourceID slot, QSize size) {
    if (model) model->livePictureSizes().setDrawnSize(drawer, slot, {size.width(), size.height()});
  };
  view_->setInputs(std::move(inputs));
  // Calls that returned early for a missing model or view are not counted.
  ++updateCount_;
}

}  // namespace vorna
