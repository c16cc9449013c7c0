/*
 * Copies the workspace model's state into one value for the timeline view and hands the view
 * callbacks that act on the model. Data runs in a loop: a callback changes the model, a change
 * signal reaches the binding, and update() passes a fresh TimelineViewInputs to setInputs. Two
 * costly parts, the action blocks and the waveform samples, are cached in the binding and rebuilt
 * only on their own signals. A rebuild must therefore come before the update() that hands its
 * result over.
 */
#include "ui/timeline/TimelineModelBinding.hpp"

#include "timeline/ActionBlocks.hpp"
#include "ui/timeline/AudioTimelineClips.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

// Reads the model without changing it, so it can run on every signal. The blocks come in as a
// parameter because deriving them here would repeat that work on each playback tick. The result's
// waveformSamples is not filled here; update() adds it.
TimelineViewInputs timelineViewInputs(const RecordingWorkspaceModel& model,
                                      std::vector<TimelineActionBlock> actionBlocks) {
  const TimelineProject& timeline = model.timeline();
  TimelineViewInputs in;
  in.recordingState = model.recordingState();
  in.isEditable = model.isTimelineEditable();
  in.isPlaying = model.playback().isPlaybackPlaying();
  in.timelineDuration = timeline.duration;
  in.elapsedTime = model.elapsedTime();
  in.playbackTime = model.playback().playbackTime();
  in.currentTime = model.currentTime();
  in.framesPerSecond = model.projectMetadata().exportSettings.framesPerSecond;
  in.actionCount = timeline.actions.size();
  in.canUndo = model.editing().canUndo();
  in.canRedo = model.editing().canRedo();
  in.canClearEditRange = model.editing().canClearEditRange();
  in.canDeleteSelectedShape = model.laneEditing().canDeleteSelectedShape();
  in.canDeleteSelectedActionBlock = model.laneEditing().canDeleteSelectedActionBlock();
  in.canAdjustAudioVolume = model.laneEditing().canAdjustAudioVolume();
  in.audioVolumePercent = model.laneEditing().audioVolumePercent();
  in.audioPlaybackClip = model.playback().audioPlaybackClips();

  TimelineSelectionSummaryInputs& selection = in.selection;
  selection.editRangeStart = model.editing().editRangeStart();
  selection.editRangeEnd = model.editing().editRangeEnd();
  selection.selectedSegmentIDs = model.editing().selectedSegmentIDs();
  selection.selectedSegmentCount = model.editing().selectedSegments().size();
  selection.selectedSegmentsRange = model.editing().selectedSegmentsRange();
  selection.selectedSegment = model.editing().selectedSegment();
  // timelineLength() works from `in` itself, so it is read only after the durations and times
  // above have been filled in.
  selection.timelineLength = in.timelineLength();
  selection.selectedActionBlock = model.editing().selectedActionBlock();
  selection.selectedAction = model.editing().selectedAction();

  const double length = in.timelineLength();
  in.laneSet.hasAudio = !model.audioAssets().empty();
  in.laneSet.showsPopupLane = showsPopupLane(model.compositionState(), timeline.actions);
  in.laneSet.visibleGroups = visibleActionGroups(timeline.actions);
  // With no shapes the lane has 0 rows, and shapeRowCount is not asked at all.
  in.laneSet.shapeRows = timeline.shapeClips.empty() ? 0 : shapeRowCount(timeline.shapeClips, length);
  in.segments = timeline.segments;
  in.highlights = timeline.highlights;
  in.actionBlocks = std::move(actionBlocks);
  in.selectedActionBlockID = model.editing().selectedActionBlockID();
  in.shapes = timeline.shapeClips;
  in.selectedShapeID = model.editing().selectedShapeID();
  in.isAudioMuted = model.isAudioMuted();
  // The lambda captures by reference, which holds because `model` outlives this call. It supplies
  // the measured waveform duration for an asset's id.
  in.audioClips = audioTimelineClips(timeline.segments, model.audioAssets(),
                                     [&](const Uuid& id) { return model.waveforms().audioWaveformDuration(id); });
  // The two flags exclude each other: grouping needs a selection that is not yet a group,
  // ungrouping one that is. Both can be false, but they are never both true.
  in.showsGroupAction = model.editing().canGroupSelectedSegments() && !model.editing().isSelectionAGroup();
  in.showsUngroupAction = model.editing().canUngroupSelectedSegments() && model.editing().isSelectionAGroup();
  return in;
}

// Each callback keeps a raw pointer to the model and looks up playback(), editing() or
// laneEditing() when it is called. The model must therefore outlive every copy of the returned
// actions, including the one the view stores.
TimelineViewActions timelineViewActions(RecordingWorkspaceModel& model) {
  TimelineViewActions actions;
  RecordingWorkspaceModel* m = &model;
  actions.seek = [m](double time) { m->playback().seek(time); };
  actions.scrub = [m](double time) { m->playback().scrub(time); };
  actions.togglePlayback = [m] { m->playback().togglePlayback(); };
  actions.playbackSound.awaited = [m] { m->playback().awaitSound(); };
  actions.playbackSound.heard = [m](double time) { m->playback().soundHeard(time); };
  actions.playbackSound.unavailable = [m] { m->playback().soundUnavailable(); };
  actions.addHighlightMarker = [m] { m->laneEditing().addHighlightMarker(); };
  actions.snappedTime = [m](double time) { return m->editing().snappedTime(time); };
  actions.cutRange = [m](double start, double end) { m->editing().cutRange(start, end); };
  actions.deleteSelectedShape = [m] { m->laneEditing().deleteSelectedShape(); };
  actions.deleteSelectedActionBlock = [m] { m->laneEditing().deleteSelectedActionBlock(); };
  actions.clearEditRange = [m] { m->editing().clearEditRange(); };
  actions.setEditRangeStartAtCursor = [m] { m->editing().setEditRangeStartAtCursor(); };
  actions.setEditRangeEndAtCursor = [m] { m->editing().setEditRangeEndAtCursor(); };
  actions.trimTimelineEnd = [m] { m->editing().trimTimelineEnd(); };
  actions.completeEditRange = [m](double time) { m->editing().completeEditRange(time); };
  actions.selectActionBlock = [m](const TimelineActionBlock& block) { m->laneEditing().selectActionBlock(block); };
  actions.moveActionBlock = [m](const TimelineActionBlock& block, double time) {
    m->laneEditing().moveActionBlock(block, time);
  };
  actions.moveShape = [m](const Uuid& id, double time) { m->laneEditing().moveShape(id, time); };
  actions.trimShapeStart = [m](const Uuid& id, double time) { m->laneEditing().trimShapeStart(id, time); };
  actions.trimShapeEnd = [m](const Uuid& id, double time) { m->laneEditing().trimShapeEnd(id, time); };
  // The shape lane's click brings the shape into view: the cursor moves to its start when it
  // does not show at the cursor.
  actions.selectShape = [m](const ShapeClip& shape) { m->laneEditing().selectShape(shape, true); };
  actions.setAudioVolume = [m](double percent) { m->laneEditing().setAudioVolume(percent); };
  actions.undo = [m] { m->editing().undo(); };
  actions.redo = [m] { m->editing().redo(); };
  actions.selectSegment = [m](const Uuid& id, bool add) { m->editing().selectSegment(id, add); };
  actions.segmentIDsToDrag = [m](const Uuid& id) { return m->editing().segmentIDsToDrag(id); };
  actions.segmentDropIndex = [m](const std::set<Uuid>& ids, double time) {
    return m->editing().segmentDropIndex(ids, time);
  };
  actions.segmentDropMarkerTime = [m](const std::set<Uuid>& ids, std::ptrdiff_t index) {
    return m->editing().segmentDropMarkerTime(ids, index);
  };
  actions.moveSegments = [m](const std::set<Uuid>& ids, std::ptrdiff_t index) {
    m->editing().moveSegments(ids, index);
  };
  actions.groupSelectedSegments = [m] { m->editing().groupSelectedSegments(); };
  actions.ungroupSelectedSegments = [m] { m->editing().ungroupSelectedSegments(); };
  // The flag is flipped before autosave is called, so the save starts with the new mute state
  // already in the model.
  actions.toggleAudioMute = [m] {
    m->setIsAudioMuted(!m->isAudioMuted());
    m->autosave(m->isCaptureActive());
  };
  return actions;
}

// Every connection names `this` as its context, so Qt drops it when the binding is destroyed and
// no lambda runs on a dead object. Signals are grouped in one loop per class because the pointers
// in a braced list must share one type.
TimelineModelBinding::TimelineModelBinding(RecordingWorkspaceModel& model, TimelinePlaceholderView& view,
                                           QObject* parent)
    : QObject(parent), model_(model), view_(view), shortcuts_(model, view) {
  using M = RecordingWorkspaceModel;
  // Both signals touch what the action blocks are built from: the timeline, and the composition
  // state stored in the metadata. The rebuild goes first, or update() would hand over the old
  // blocks.
  for (auto signal : {&M::timelineChanged, &M::projectMetadataChanged}) {
    connect(&model_, signal, this, [this] {
      rebuildActionBlocks();
      update();
    });
  }
  // These need no rebuild. compositionStateChanged is among them because the model's live
  // composition state decides only on the popup lane here, while the blocks use the one in the
  // project metadata.
  for (auto signal : {&M::recordingStateChanged, &M::elapsedTimeChanged, &M::compositionStateChanged,
                      &M::audioAssetsChanged, &M::isAudioMutedChanged, &M::isPreparingRecordingChanged}) {
    connect(&model_, signal, this, [this] { update(); });
  }
  connect(&model_.waveforms(), &WorkspaceWaveforms::audioWaveformDurationsChanged, this, [this] { update(); });
  for (auto signal : {&WorkspacePlayback::playbackTimeChanged, &WorkspacePlayback::isPlaybackPlayingChanged}) {
    connect(&model_.playback(), signal, this, [this] { update(); });
  }
  using E = WorkspaceEditing;
  for (auto signal : {&E::selectedActionIDChanged, &E::selectedActionBlockIDChanged, &E::selectedShapeIDChanged,
                      &E::selectedSegmentIDChanged, &E::selectedSegmentIDsChanged, &E::editRangeStartChanged,
                      &E::editRangeEndChanged}) {
    connect(&model_.editing(), signal, this, [this] { update(); });
  }
  connect(&model_.exports(), &WorkspaceExport::isExportingChanged, this, [this] { update(); });
  connect(&model_.waveforms(), &WorkspaceWaveforms::audioWaveformSamplesChanged, this, [this] {
    rebuildWaveformSamples();
    update();
  });
  view_.setActions(timelineViewActions(model_));
  view_.setKeyHandler(&shortcuts_);
  // The factory stays in the view and holds a reference to the model's clock, so the clock must
  // exist for as long as the view may make a player.
  view_.setAudioPlayerFactory([&clock = model_.clock()] { return std::make_unique<TimelineAudioPlaybackView>(clock); });
  // Both caches are filled before the first update(), which passes them on as they are.
  rebuildActionBlocks();
  rebuildWaveformSamples();
  update();
}

// The samples are copied once into a shared, constant object, and later updates pass on only the
// pointer. On a playback tick the view thus gets the same pointer as before and need not take the
// samples for changed.
void TimelineModelBinding::rebuildWaveformSamples() {
  waveformSamples_ = std::make_shared<const TimelineWaveformSamples>(model_.waveforms().audioWaveformSamples());
}

// The view holds a plain pointer to shortcuts_, a member that is destroyed right after this body,
// so the pointer has to be cleared first.
TimelineModelBinding::~TimelineModelBinding() { view_.setKeyHandler(nullptr); }

void TimelineModelBinding::rebuildActionBlocks() {
  actionBlocks_ = actionBlocks(model_.timeline(), model_.projectMetadata().compositionState);
}

// actionBlocks_ is copied into the inputs and stays here for the next call, while the finished
// inputs are moved into the view.
void TimelineModelBinding::update() {
  TimelineViewInputs inputs = timelineViewInputs(model_, actionBlocks_);
  inputs.waveformSamples = waveformSamples_;
  view_.setInputs(std::move(inputs));
}

}  // namespace vorna
