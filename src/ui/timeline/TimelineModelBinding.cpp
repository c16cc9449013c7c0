#include "ui/timeline/TimelineModelBinding.hpp"

#include "timeline/ActionBlocks.hpp"
#include "ui/timeline/AudioTimelineClips.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

TimelineViewInputs timelineViewInputs(const RecordingWorkspaceModel& model,
                                      std::vector<TimelineActionBlock> actionBlocks) {
  const TimelineProject& timeline = model.timeline();
  TimelineViewInputs in;
  in.recordingState = model.recordingState();
  in.isEditable = model.isTimelineEditable();
  in.isPlaying = model.isPlaybackPlaying();
  in.timelineDuration = timeline.duration;
  in.elapsedTime = model.elapsedTime();
  in.playbackTime = model.playbackTime();
  in.currentTime = model.currentTime();
  in.framesPerSecond = model.projectMetadata().exportSettings.framesPerSecond;
  in.actionCount = timeline.actions.size();
  in.canUndo = model.canUndo();
  in.canRedo = model.canRedo();
  in.canClearEditRange = model.canClearEditRange();
  in.canDeleteSelectedShape = model.canDeleteSelectedShape();
  in.canDeleteSelectedActionBlock = model.canDeleteSelectedActionBlock();
  in.canAdjustAudioVolume = model.canAdjustAudioVolume();
  in.audioVolumePercent = model.audioVolumePercent();
  in.audioPlaybackClip = model.playback().audioPlaybackClips();

  TimelineSelectionSummaryInputs& selection = in.selection;
  selection.editRangeStart = model.editRangeStart();
  selection.editRangeEnd = model.editRangeEnd();
  selection.selectedSegmentIDs = model.selectedSegmentIDs();
  selection.selectedSegmentCount = model.selectedSegments().size();
  selection.selectedSegmentsRange = model.selectedSegmentsRange();
  selection.selectedSegment = model.selectedSegment();
  selection.timelineLength = in.timelineLength();
  selection.selectedActionBlock = model.selectedActionBlock();
  selection.selectedAction = model.selectedAction();

  const double length = in.timelineLength();
  in.laneSet.hasAudio = !model.audioAssets().empty();
  in.laneSet.showsPopupLane = showsPopupLane(model.compositionState(), timeline.actions);
  in.laneSet.visibleGroups = visibleActionGroups(timeline.actions);
  in.laneSet.shapeRows = timeline.shapeClips.empty() ? 0 : shapeRowCount(timeline.shapeClips, length);
  in.segments = timeline.segments;
  in.highlights = timeline.highlights;
  in.actionBlocks = std::move(actionBlocks);
  in.selectedActionBlockID = model.selectedActionBlockID();
  in.shapes = timeline.shapeClips;
  in.selectedShapeID = model.selectedShapeID();
  in.isAudioMuted = model.isAudioMuted();
  in.audioClips = audioTimelineClips(timeline.segments, model.audioAssets(),
                                     [&](const Uuid& id) { return model.audioWaveformDuration(id); });
  in.showsGroupAction = model.canGroupSelectedSegments() && !model.isSelectionAGroup();
  in.showsUngroupAction = model.canUngroupSelectedSegments() && model.isSelectionAGroup();
  return in;
}

TimelineViewActions timelineViewActions(RecordingWorkspaceModel& model) {
  TimelineViewActions actions;
  RecordingWorkspaceModel* m = &model;
  actions.seek = [m](double time) { m->playback().seek(time); };
  actions.scrub = [m](double time) { m->playback().scrub(time); };
  actions.togglePlayback = [m] { m->playback().toggle(); };
  actions.playbackSound.awaited = [m] { m->playback().awaitSound(); };
  actions.playbackSound.heard = [m](double time) { m->playback().soundHeard(time); };
  actions.playbackSound.unavailable = [m] { m->playback().soundUnavailable(); };
  actions.addHighlightMarker = [m] { m->addHighlightMarker(); };
  actions.snappedTime = [m](double time) { return m->snappedTime(time); };
  actions.cutRange = [m](double start, double end) { m->cutRange(start, end); };
  actions.deleteSelectedShape = [m] { m->deleteSelectedShape(); };
  actions.deleteSelectedActionBlock = [m] { m->deleteSelectedActionBlock(); };
  actions.clearEditRange = [m] { m->clearEditRange(); };
  actions.setEditRangeStartAtCursor = [m] { m->setEditRangeStartAtCursor(); };
  actions.setEditRangeEndAtCursor = [m] { m->setEditRangeEndAtCursor(); };
  actions.trimTimelineEnd = [m] { m->trimTimelineEnd(); };
  actions.completeEditRange = [m](double time) { m->completeEditRange(time); };
  actions.selectActionBlock = [m](const TimelineActionBlock& block) { m->selectActionBlock(block); };
  actions.moveActionBlock = [m](const TimelineActionBlock& block, double time) { m->moveActionBlock(block, time); };
  actions.moveShape = [m](const Uuid& id, double time) { m->moveShape(id, time); };
  actions.trimShapeStart = [m](const Uuid& id, double time) { m->trimShapeStart(id, time); };
  actions.trimShapeEnd = [m](const Uuid& id, double time) { m->trimShapeEnd(id, time); };
  // The shape lane's click brings the shape into view: the cursor moves to its start when it
  // does not show at the cursor.
  actions.selectShape = [m](const ShapeClip& shape) { m->selectShape(shape, true); };
  actions.setAudioVolume = [m](double percent) { m->setAudioVolume(percent); };
  actions.undo = [m] { m->undo(); };
  actions.redo = [m] { m->redo(); };
  actions.selectSegment = [m](const Uuid& id, bool add) { m->selectSegment(id, add); };
  actions.segmentIDsToDrag = [m](const Uuid& id) { return m->segmentIDsToDrag(id); };
  actions.segmentDropIndex = [m](const std::set<Uuid>& ids, double time) { return m->segmentDropIndex(ids, time); };
  actions.segmentDropMarkerTime = [m](const std::set<Uuid>& ids, std::ptrdiff_t index) {
    return m->segmentDropMarkerTime(ids, index);
  };
  actions.moveSegments = [m](const std::set<Uuid>& ids, std::ptrdiff_t index) { m->moveSegments(ids, index); };
  actions.groupSelectedSegments = [m] { m->groupSelectedSegments(); };
  actions.ungroupSelectedSegments = [m] { m->ungroupSelectedSegments(); };
  actions.toggleAudioMute = [m] {
    m->setIsAudioMuted(!m->isAudioMuted());
    m->autosave(m->isCaptureActive());
  };
  return actions;
}

TimelineModelBinding::TimelineModelBinding(RecordingWorkspaceModel& model, TimelinePlaceholderView& view,
                                           QObject* parent)
    : QObject(parent), model_(model), view_(view), shortcuts_(model, view) {
  using M = RecordingWorkspaceModel;
  for (auto signal : {&M::timelineChanged, &M::projectMetadataChanged}) {
    connect(&model_, signal, this, [this] {
      rebuildActionBlocks();
      update();
    });
  }
  for (auto signal :
       {&M::recordingStateChanged, &M::elapsedTimeChanged, &M::compositionStateChanged, &M::playbackTimeChanged,
        &M::isPlaybackPlayingChanged, &M::selectedActionIDChanged, &M::selectedActionBlockIDChanged,
        &M::selectedShapeIDChanged, &M::selectedSegmentIDChanged, &M::selectedSegmentIDsChanged,
        &M::editRangeStartChanged, &M::editRangeEndChanged, &M::audioAssetsChanged, &M::audioWaveformDurationsChanged,
        &M::isAudioMutedChanged, &M::isExportingChanged, &M::isPreparingRecordingChanged}) {
    connect(&model_, signal, this, [this] { update(); });
  }
  connect(&model_, &M::audioWaveformSamplesChanged, this, [this] {
    rebuildWaveformSamples();
    update();
  });
  view_.setActions(timelineViewActions(model_));
  view_.setKeyHandler(&shortcuts_);
  view_.setAudioPlayerFactory([&clock = model_.clock()] { return std::make_unique<TimelineAudioPlaybackView>(clock); });
  rebuildActionBlocks();
  rebuildWaveformSamples();
  update();
}

void TimelineModelBinding::rebuildWaveformSamples() {
  waveformSamples_ = std::make_shared<const TimelineWaveformSamples>(model_.audioWaveformSamples());
}

TimelineModelBinding::~TimelineModelBinding() { view_.setKeyHandler(nullptr); }

void TimelineModelBinding::rebuildActionBlocks() {
  actionBlocks_ = actionBlocks(model_.timeline(), model_.projectMetadata().compositionState);
}

void TimelineModelBinding::update() {
  TimelineViewInputs inputs = timelineViewInputs(model_, actionBlocks_);
  inputs.waveformSamples = waveformSamples_;
  view_.setInputs(std::move(inputs));
}

}  // namespace vorna
