/*
 * Holds the latest timeline inputs, lays out header, toolbar and area, and turns pointer and
 * toolbar operations into calls on the stored actions. setInputs is the way in: it compares the
 * new value with the old, rebuilds the derived chunks and lane content where needed, updates the
 * audio player, then repaints everything or just the playhead. Operations do not edit inputs_;
 * their effect shows once new inputs arrive. Hover, zoom, expanded groups and the chunk drag are
 * changed here and repainted at once. Callbacks may be empty, so each is tested before it is
 * called.
 */
#include "ui/timeline/TimelinePlaceholderView.hpp"

#include <QDialog>
#include <QFrame>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "timeline/TimeTolerance.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/AudioTimelineClips.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineHeaderBar.hpp"
#include "ui/timeline/TimelineScale.hpp"
#include "ui/timeline/TimelineShortcutsSheet.hpp"

namespace vorna {

// The children receive a reference to this view while it is still being built. refresh()
// dereferences all three, so it comes last, after header, toolbar and area exist.
TimelinePlaceholderView::TimelinePlaceholderView(QWidget* parent) : QWidget(parent), keyboardMonitor_(*this) {
  setObjectName(QStringLiteral("timelineView"));
  // A child widget does not paint its palette's window colour by itself; this flag makes the panel
  // background appear.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, VornaPalette::panelBackground());
  setPalette(palette);
  setMouseTracking(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(16);
  header_ = new TimelineHeaderBar(*this, this);
  toolbar_ = new TimelineEditToolbar(*this, this);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,20); border: none;"));
  area_ = new TimelineArea(*this, this);
  layout->addWidget(header_);
  layout->addWidget(toolbar_);
  layout->addWidget(divider);
  layout->addWidget(area_, 1);
  refresh();
}

// The sheet's finished handler writes shortcutsSheet_, so the sheet is deleted here, while that
// member still exists. The pointer is null if the sheet has already gone, and then nothing is
// deleted.
TimelinePlaceholderView::~TimelinePlaceholderView() {
  keyboardMonitor_.remove();
  if (shortcutsSheet_) delete shortcutsSheet_.data();
}

// Everything that compares old with new runs before inputs_ is overwritten. The old playhead and
// old range are kept as well, so that the area can be told what it showed before.
void TimelinePlaceholderView::setInputs(TimelineViewInputs inputs) {
  const double previousPlayhead = inputs_.playheadTime();
  const auto previousRange = displayedEditRange();
  // Chooses the short path for playback ticks. The lambda runs only if playbackTime differs, and
  // the listed fields must then all be equal. A field that affects what the lanes draw has to be
  // in this list, or a change arriving together with a tick would not repaint them.
  const bool onlyPlayheadMoved = inputs.playbackTime != inputs_.playbackTime && [&] {
    TimelineViewInputs probe = inputs;
    probe.playbackTime = inputs_.playbackTime;
    probe.currentTime = inputs_.currentTime;
    probe.audioPlaybackClip = inputs_.audioPlaybackClip;
    return probe.segments == inputs_.segments && probe.actionBlocks == inputs_.actionBlocks &&
           probe.recordingState == inputs_.recordingState && probe.isPlaying == inputs_.isPlaying &&
           probe.selection.selectedSegmentIDs == inputs_.selection.selectedSegmentIDs &&
           probe.selection.editRangeStart == inputs_.selection.editRangeStart &&
           probe.selection.editRangeEnd == inputs_.selection.editRangeEnd &&
           probe.timelineDuration == inputs_.timelineDuration && probe.elapsedTime == inputs_.elapsedTime &&
           probe.audioClips == inputs_.audioClips && probe.shapes == inputs_.shapes &&
           probe.highlights == inputs_.highlights && probe.laneSet.hasAudio == inputs_.laneSet.hasAudio &&
           probe.laneSet.showsPopupLane == inputs_.laneSet.showsPopupLane &&
           probe.laneSet.visibleGroups == inputs_.laneSet.visibleGroups &&
           probe.laneSet.shapeRows == inputs_.laneSet.shapeRows &&
           probe.selectedActionBlockID == inputs_.selectedActionBlockID &&
           probe.selectedShapeID == inputs_.selectedShapeID && probe.isAudioMuted == inputs_.isAudioMuted &&
           probe.waveformSamples == inputs_.waveformSamples &&
           probe.canAdjustAudioVolume == inputs_.canAdjustAudioVolume &&
           probe.audioVolumePercent == inputs_.audioVolumePercent;
  }();
  const bool chunksChanged = inputs.segments != inputs_.segments || inputs.timelineLength() != inputs_.timelineLength();
  const bool laneContentChanged = inputs.actionBlocks != inputs_.actionBlocks || inputs.shapes != inputs_.shapes ||
                                  inputs.timelineLength() != inputs_.timelineLength();
  inputs_ = std::move(inputs);
  // Chunks are rebuilt when the segments or the length differ, and also as long as there are none,
  // which covers the first call, where nothing may differ from the defaults.
  if (chunksChanged || chunks_.segments.empty()) chunks_ = vorna::displayedChunks(inputs_);
  if (laneContentChanged) {
    laneContent_ = TimelineLaneContent::build(inputs_.actionBlocks, inputs_.shapes, inputs_.timelineLength());
  }
  // Runs ahead of both paths, so the player follows a tick as well as a full change.
  updateAudioPlayer();
  if (onlyPlayheadMoved) {
    header_->refresh();
    area_->refreshPlayhead(previousPlayhead);
    // A half-set range without hover runs to the cursor.
    area_->refreshHover(hoverTimestamp_, previousRange);
    area_->scrollPlayheadIntoView();
    return;
  }
  refresh();
  area_->scrollPlayheadIntoView();
}

// A player that already exists holds the reports of the earlier actions, so it is given the new
// ones.
void TimelinePlaceholderView::setActions(TimelineViewActions actions) {
  actions_ = std::move(actions);
  if (audioPlayer_) audioPlayer_->setSoundReports(actions_.playbackSound);
}

void TimelinePlaceholderView::setKeyHandler(TimelineKeyHandler* handler) { keyboardMonitor_.setHandler(handler); }

// The current player is dropped first, since updateAudioPlayer keeps an existing one. If a clip is
// present, the new factory makes its replacement at once.
void TimelinePlaceholderView::setAudioPlayerFactory(TimelineAudioPlayerFactory factory) {
  audioPlayerFactory_ = std::move(factory);
  audioPlayer_.reset();
  updateAudioPlayer();
}

void TimelinePlaceholderView::setShortcutsSheetFactory(TimelineShortcutsSheetFactory factory) {
  shortcutsSheetFactory_ = std::move(factory);
}

// Brings the player in line with inputs_: no clip or no factory means no player, otherwise one is
// made on first need and then reused. A factory may return null; the view then goes without sound
// and asks again at the next inputs. The sound reports are set before the first update(), so the
// player can report from the start.
void TimelinePlaceholderView::updateAudioPlayer() {
  if (!inputs_.audioPlaybackClip || !audioPlayerFactory_) {
    audioPlayer_.reset();
    return;
  }
  if (!audioPlayer_) {
    audioPlayer_ = audioPlayerFactory_();
    if (audioPlayer_) audioPlayer_->setSoundReports(actions_.playbackSound);
  }
  if (audioPlayer_) audioPlayer_->update(*inputs_.audioPlaybackClip, inputs_.isPlaying);
}

void TimelinePlaceholderView::refresh() {
  header_->refresh();
  toolbar_->setVisible(inputs_.isEditable);
  toolbar_->refresh();
  area_->refresh();
}

double TimelinePlaceholderView::displayDuration() const {
  return timelineDisplayDuration(inputs_.timelineDuration, inputs_.elapsedTime);
}

// The points may have been set in either order. With only the start set at 8 and the pointer at 3,
// the result is 3 to 8; once the pointer leaves, the cursor takes the place of the hover time.
std::optional<std::pair<double, double>> TimelinePlaceholderView::displayedEditRange() const {
  const auto& in = inputs_.selection.editRangeStart;
  const auto& out = inputs_.selection.editRangeEnd;
  auto ordered = [](double a, double b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  if (in && out) return ordered(*in, *out);
  const auto set = in ? in : out;
  if (!set) return std::nullopt;
  return ordered(*set, hoverTimestamp_.value_or(inputs_.currentTime));
}

// The inputs know nothing of expanded groups, so the view's own set is added to a copy.
TimelineLaneSetInputs TimelinePlaceholderView::laneSetInputs() const {
  TimelineLaneSetInputs laneSet = inputs_.laneSet;
  laneSet.expandedGroups = expanded_;
  return laneSet;
}

// The old range is read before the hover time changes, because a half-set range depends on it. The
// area gets both old values along with the new state.
void TimelinePlaceholderView::setHoverTimestamp(std::optional<double> time) {
  if (hoverTimestamp_ == time) return;
  const auto previousRange = displayedEditRange();
  const auto previous = hoverTimestamp_;
  hoverTimestamp_ = time;
  area_->refreshHover(previous, previousRange);
}

// Zoom stays within 0 to 1. NaN and infinity become 0 before the clamp, as a NaN would pass
// through it and never equal zoom_.
void TimelinePlaceholderView::setTimelineZoom(double zoom) {
  zoom = std::clamp(std::isfinite(zoom) ? zoom : 0.0, 0.0, 1.0);
  if (zoom == zoom_) return;
  // Keep the time at the left edge of the track where it was.
  const double timeAtLeft = area_->scale().timeForOffset(area_->horizontalScrollBar()->value());
  zoom_ = zoom;
  area_->refresh();
  // Runs after area_->refresh(), when the scale and the scroll bar's range match the new zoom;
  // against the old range the bar could cut the value short. The last call may still scroll
  // further to show the playhead.
  area_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(area_->scale().offsetForTime(timeAtLeft))));
  area_->scrollPlayheadIntoView();
}

void TimelinePlaceholderView::zoomIn() { setTimelineZoom(zoomedIn(zoom_)); }
void TimelinePlaceholderView::zoomOut() { setTimelineZoom(zoomedOut(zoom_)); }

void TimelinePlaceholderView::expandActionGroup(TimelineActionLaneGroup group) {
  expanded_.insert(group);
  area_->refresh();
}

void TimelinePlaceholderView::collapseActionGroup(TimelineActionLaneGroup group) {
  expanded_.erase(group);
  area_->refresh();
}

bool TimelinePlaceholderView::allActionGroupsAreExpanded() const {
  return allActionGroupsExpanded(inputs_.laneSet.visibleGroups, expanded_);
}

// Only the groups visible in the current inputs count for the toggle, together with those already
// expanded.
void TimelinePlaceholderView::toggleAllActionGroups() {
  expanded_ = toggledActionGroups(inputs_.laneSet.visibleGroups, expanded_);
  area_->refresh();
}

// Asking for the state that already holds does nothing, so a second sheet is never opened and
// close() always has a sheet to act on. If the factory returns null, the sheet counts as not
// presented and a later call tries again.
void TimelinePlaceholderView::setShortcutsSheetPresented(bool presented) {
  if (presented == isShortcutsSheetPresented()) return;
  if (!presented) {
    shortcutsSheet_->close();
    return;
  }
  QDialog* sheet =
      shortcutsSheetFactory_ ? shortcutsSheetFactory_(this) : new TimelineShortcutsSheet(timelineShortcuts(), this);
  if (sheet == nullptr) return;
  sheet->setObjectName(QStringLiteral("timelineShortcutsSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  shortcutsSheet_ = sheet;
  // Deletion on close is deferred by Qt, so the pointer would stay set for a while after closing.
  // Clearing it on finished makes isShortcutsSheetPresented() false at once.
  connect(sheet, &QDialog::finished, this, [this] { shortcutsSheet_ = nullptr; });
  InWindowSheet::open(*sheet, *this);
}

bool TimelinePlaceholderView::canCutEditRange() const {
  const auto& in = inputs_.selection.editRangeStart;
  const auto& out = inputs_.selection.editRangeEnd;
  if (!inputs_.isEditable || inputs_.isPlaying || !in || !out) return false;
  // The same comparison as the cut itself, so the button is enabled exactly when it cuts.
  return lastsMinimumSpan(std::min(*in, *out), std::max(*in, *out));
}

// The shape and action block flags come ready from the model; only the segment range is checked
// here against editing and playback. deleteSelection() tests the same three conditions.
bool TimelinePlaceholderView::canDeleteSelection() const {
  return (inputs_.isEditable && !inputs_.isPlaying && inputs_.selection.selectedSegmentsRange) ||
         inputs_.canDeleteSelectedActionBlock || inputs_.canDeleteSelectedShape;
}

// Cuts from 0 to the snapped cursor: if snappedTime turns 4.2 into 4.0, the call is cutRange(0,
// 4.0). Without that callback the cursor time is used as it is.
void TimelinePlaceholderView::trimTimelineStartAtCursor() {
  if (!inputs_.isEditable || inputs_.isPlaying || !actions_.cutRange) return;
  const double s = actions_.snappedTime ? actions_.snappedTime(inputs_.currentTime) : inputs_.currentTime;
  actions_.cutRange(0, s);
}

void TimelinePlaceholderView::trimTimelineEndAtCursor() {
  // The model's own trim: everything after the snapped cursor goes.
  if (!inputs_.isEditable || inputs_.isPlaying || !actions_.trimTimelineEnd) return;
  actions_.trimTimelineEnd();
}

// One call deletes one kind of thing, in the order shape, action block, segments. If the first
// kind that applies has no callback, nothing happens; the next kind is not tried in its place.
void TimelinePlaceholderView::deleteSelection() {
  if (inputs_.canDeleteSelectedShape) {
    if (actions_.deleteSelectedShape) actions_.deleteSelectedShape();
  } else if (inputs_.canDeleteSelectedActionBlock) {
    if (actions_.deleteSelectedActionBlock) actions_.deleteSelectedActionBlock();
  } else if (inputs_.isEditable && !inputs_.isPlaying && inputs_.selection.selectedSegmentsRange) {
    if (actions_.cutRange) {
      actions_.cutRange(inputs_.selection.selectedSegmentsRange->start, inputs_.selection.selectedSegmentsRange->end);
    }
  }
}

// cutRange gets the lower time first, even if the end was set before the start: points at 9 and 4
// give a cut from 4 to 9.
void TimelinePlaceholderView::cutEditRange() {
  const auto& in = inputs_.selection.editRangeStart;
  const auto& out = inputs_.selection.editRangeEnd;
  if (!in || !out || !actions_.cutRange) return;
  actions_.cutRange(std::min(*in, *out), std::max(*in, *out));
}

void TimelinePlaceholderView::toggleAudioMute() {
  if (actions_.toggleAudioMute) actions_.toggleAudioMute();
}

// The step starts from the percent in inputs_, not from a count kept here, so the next press moves
// on only after the changed volume has come back through setInputs.
void TimelinePlaceholderView::decreaseAudioVolume() {
  if (actions_.setAudioVolume) {
    actions_.setAudioVolume(steppedAudioVolumePercent(inputs_.audioVolumePercent, -kAudioVolumeStep));
  }
}

void TimelinePlaceholderView::increaseAudioVolume() {
  if (actions_.setAudioVolume) {
    actions_.setAudioVolume(steppedAudioVolumePercent(inputs_.audioVolumePercent, kAudioVolumeStep));
  }
}

void TimelinePlaceholderView::resetAudioVolume() {
  if (actions_.setAudioVolume) actions_.setAudioVolume(kResetAudioVolumePercent);
}

void TimelinePlaceholderView::selectChunk(const RecordingSegment& segment, bool addToSelection) {
  if (actions_.selectSegment) actions_.selectSegment(segment.id, addToSelection);
}

// Called for each move of a chunk drag; it replaces the whole drag state every time. The test
// `!(trackWidth > 0)` turns away zero, negative and NaN widths before the division below.
void TimelinePlaceholderView::updateChunkDrag(const RecordingSegment& segment, double x, double trackWidth,
                                              double translation) {
  if (!(trackWidth > 0) || !inputs_.isEditable || inputs_.isPlaying) return;
  // Dragging a chunk outside the selection first selects it alone. This precedes segmentIDsToDrag,
  // so the model answers for the new selection.
  if (!inputs_.selection.selectedSegmentIDs.contains(segment.id) && actions_.selectSegment) {
    actions_.selectSegment(segment.id, false);
  }
  std::set<Uuid> ids = actions_.segmentIDsToDrag ? actions_.segmentIDsToDrag(segment.id) : std::set<Uuid>{segment.id};
  // Maps the pointer to a time and holds it within the track. With a width of 600 and a duration
  // of 20, x = 300 gives 10, x = 700 gives 20 and a negative x gives 0.
  const double time = (x <= 0 ? 0.0 : std::min(x, trackWidth)) / trackWidth * displayDuration();
  // Without a drop index the drag is still drawn, but endChunkDrag() moves nothing.
  std::optional<std::ptrdiff_t> index;
  if (actions_.segmentDropIndex) index = actions_.segmentDropIndex(ids, time);
  chunkDrag_ = TimelineChunkDragState{std::move(ids), index, translation};
  area_->refreshChunkDrag();
}

void TimelinePlaceholderView::endChunkDrag() {
  if (chunkDrag_ && chunkDrag_->targetInsertionIndex && actions_.moveSegments) {
    // The state is copied and cleared before the move, because moveSegments can lead straight back
    // into setInputs, and that repaint should no longer show a drag. The copy keeps the ids alive
    // for the call.
    const TimelineChunkDragState drag = *chunkDrag_;
    chunkDrag_.reset();
    actions_.moveSegments(drag.segmentIDs, *drag.targetInsertionIndex);
  }
  chunkDrag_.reset();
  area_->refreshChunkDrag();
}

void TimelinePlaceholderView::cancelChunkDrag() {
  if (!chunkDrag_) return;
  chunkDrag_.reset();
  area_->refreshChunkDrag();
}

// A chunk drag owns the pointer, so the cursor stays put until it is over. Playback does not block
// seeking here.
void TimelinePlaceholderView::trackDragChanged(double trackTime) {
  if (chunkDrag_ || !inputs_.isEditable) return;
  if (actions_.seek) actions_.seek(trackTime);
}

void TimelinePlaceholderView::trackDragEnded(double trackTime) {
  if (chunkDrag_) return;
  // True if exactly one of the two points is set. With a start at 2 and a release at 5,
  // completeEditRange(5) is called; during playback, or without that callback, the release seeks
  // to 5 instead.
  const bool halfSet = inputs_.selection.editRangeStart.has_value() != inputs_.selection.editRangeEnd.has_value();
  if (halfSet && inputs_.isEditable && !inputs_.isPlaying && actions_.completeEditRange) {
    actions_.completeEditRange(trackTime);
  } else if (inputs_.isEditable && actions_.seek) {
    actions_.seek(trackTime);
  }
}

void TimelinePlaceholderView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  keyboardMonitor_.install();
}

void TimelinePlaceholderView::hideEvent(QHideEvent* event) {
  keyboardMonitor_.remove();
  QWidget::hideEvent(event);
}

// Clearing the hover time also makes a half-set range run to the cursor again, and
// setHoverTimestamp repaints it.
void TimelinePlaceholderView::leaveEvent(QEvent* event) {
  setHoverTimestamp(std::nullopt);
  QWidget::leaveEvent(event);
}

}  // namespace vorna
