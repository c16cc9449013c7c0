/*
 * Adds, selects, restyles, reshapes, moves, trims, splits and deletes the shape clips of the
 * workspace's timeline. An edit is a set of steps given to runTimelineEdit: compute takes the
 * current timeline as const and returns the next one, and select then says what is selected.
 * Restyling, reshaping, splitting and deleting act on the shape named by state_.selectedShapeID,
 * while moving and trimming are told the shape and select it. The edits that may run during a take
 * get their undo choice from shapeUndoSnapshot. An id that names no clip gives null or none from
 * the lookups here, so the callers test for it.
 */
#include <algorithm>
#include <cmath>

#include "timeline/ShapeEdits.hpp"
#include "timeline/ShapeGeometryEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The shape commands of the control center, the preview canvas and the timeline's shape
// lane, and the Delete key's dispatcher.

namespace vorna {
namespace {

// Where a new shape stands on the canvas: a box centred on it, 40% of its width and 20% of
// its height.
constexpr NormalizedRect kDefaultShapeFrame{0.3, 0.4, 0.4, 0.2};

// The first shape with the id, or null.
template <class Timeline>
auto* findShape(Timeline& timeline, const Uuid& id) {
  const auto found = std::find_if(timeline.shapeClips.begin(), timeline.shapeClips.end(),
                                  [&](const ShapeClip& shape) { return shape.id == id; });
  // The pointer leads into shapeClips itself, so it holds only until that vector grows or is
  // replaced. A const timeline gives a pointer to const, a mutable copy one that can be written
  // through.
  return found == timeline.shapeClips.end() ? nullptr : &*found;
}

// The shape edits that also run during a take leave no undo step while it runs: the take's
// start emptied the stacks, and a snapshot taken now would hold the open segment and the
// shorter duration, so undoing to it after the pause would cut the take back.
UndoSnapshot shapeUndoSnapshot(RecordingState state) {
  return state == RecordingState::recording ? UndoSnapshot::skipped : UndoSnapshot::pushed;
}

// A geometry is taken to be either a frame or an arrow: once frameRect gives null, arrowEnds is
// dereferenced without a test. A further form of geometry would need its own branch here.
bool isFinite(const ShapeGeometry& geometry) {
  if (const NormalizedRect* rect = geometry.frameRect()) {
    return std::isfinite(rect->x) && std::isfinite(rect->y) && std::isfinite(rect->width) &&
           std::isfinite(rect->height);
  }
  const ShapeGeometry::Arrow* arrow = geometry.arrowEnds();
  return std::isfinite(arrow->start.x) && std::isfinite(arrow->start.y) && std::isfinite(arrow->end.x) &&
         std::isfinite(arrow->end.y);
}

}  // namespace

// A running take passes, so shapes can be added and restyled while it records. The playback state
// passes only when the timeline has some length and is not playing.
bool RecordingWorkspaceModel::canEditShapes() const {
  if (isPreparingRecording() || isExporting() || isPlaybackPlaying()) return false;
  if (state_.recordingState == RecordingState::countdown) return false;
  return state_.recordingState != RecordingState::playback || state_.timeline.duration > 0;
}

// Gives a copy, so a caller can keep it across an edit that replaces the timeline. A selected id
// whose clip is gone gives none, the same as no selection.
std::optional<ShapeClip> RecordingWorkspaceModel::selectedShape() const {
  if (!state_.selectedShapeID) return std::nullopt;
  if (const ShapeClip* shape = findShape(state_.timeline, *state_.selectedShapeID)) return *shape;
  return std::nullopt;
}

// The id is drawn before the edit so that compute and select name the same clip. The steps capture
// locals by reference, so they must run before this method returns.
void RecordingWorkspaceModel::addShape() {
  const Uuid id = Uuid::random();
  runTimelineEdit({
      .guard = [this] { return canEditShapes(); },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute =
          [&](const TimelineProject& current) {
            const double c = currentTime();
            // The upper bound is the later of cursor and duration, so a cursor past the stored
            // duration is kept. With duration 10, a cursor at -1 starts the shape at 0, one at 4
            // at 4, and one at 12 at 12, where the end below becomes 12 too.
            const double start = std::min(std::max(c, 0.0), std::max(c, current.duration));
            std::int64_t order = 0;
            // One above the highest order in use, not the number of clips, so a deletion leaves no
            // clash: orders 0, 4 and 2 give 5, and the first shape gets 0.
            for (const ShapeClip& shape : current.shapeClips) order = std::max(order, shape.creationOrder + 1);
            TimelineProject next = current;
            ShapeClip shape;
            shape.id = id;
            shape.geometry = ShapeGeometry::frame(kDefaultShapeFrame);
            shape.startTime = start;
            shape.endTime = std::max(start, current.duration);
            shape.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
            shape.creationOrder = order;
            next.shapeClips.push_back(shape);
            next.updatedAt = Date::now();
            return next;
          },
      .select =
          [&] {
            // The new shape becomes the sole selection; actions, action blocks and segments are
            // let go with it.
            setSelectedShapeID(id);
            setSelectedActionID(std::nullopt);
            setSelectedActionBlockID(std::nullopt);
            setSelectedSegmentID(std::nullopt);
            setSelectedSegmentIDs({});
          },
  });
}

void RecordingWorkspaceModel::setSelectedShapeKind(ShapeKind kind) {
  runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !state_.selectedShapeID) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            // Picking the kind the shape already has stops at the guard, so it neither changes
            // updatedAt nor reaches compute.
            return !shape || shape->kind != kind;
          },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute =
          [&](const TimelineProject& current) {
            return settingShapeKind(current, *state_.selectedShapeID, kind, Date::now());
          },
  });
}

void RecordingWorkspaceModel::setSelectedShapeStyle(ShapeStyle style) {
  runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !state_.selectedShapeID) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            return !shape || shape->style != style;
          },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *state_.selectedShapeID);
            // An arrow is always drawn solid: another style is refused (the undo step stays).
            if (!shape || (shape->kind == ShapeKind::arrow && style != ShapeStyle::solid)) return next;
            shape->style = style;
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void RecordingWorkspaceModel::setSelectedShapeColor(ShapeColor color) {
  runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !state_.selectedShapeID) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            // A pixelated shape takes no colour, so the guard refuses before compute is reached.
            return !shape || (shape->style != ShapeStyle::pixelated && shape->color != color);
          },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *state_.selectedShapeID);
            if (!shape) return next;
            shape->color = color;
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void RecordingWorkspaceModel::updateSelectedShapeGeometry(const ShapeGeometry& geometry) {
  // Tested ahead of the edit, so a NaN or infinite coordinate never gets to clampedToCanvas or
  // into the timeline.
  if (!isFinite(geometry)) return;
  runTimelineEdit({
      .guard = [this] { return canEditShapes() && state_.selectedShapeID; },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *state_.selectedShapeID);
            if (!shape) return next;
            shape->geometry = clampedToCanvas(geometry);
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void RecordingWorkspaceModel::selectShape(const ShapeClip& shape, bool seekIntoShape) {
  // Selecting the selected shape again deselects it, and leaves the other selections and the
  // cursor alone.
  if (state_.selectedShapeID == shape.id) {
    setSelectedShapeID(std::nullopt);
    return;
  }
  setSelectedShapeID(shape.id);
  setSelectedActionID(std::nullopt);
  setSelectedActionBlockID(std::nullopt);
  setSelectedSegmentID(std::nullopt);
  setSelectedSegmentIDs({});
  // The cursor moves only when the shape does not show at the current time, so picking a shape
  // already in view keeps the place.
  if (seekIntoShape && !shape.isVisible(currentTime(), state_.timeline.duration)) playback_.seek(shape.startTime);
}

std::optional<RecordingWorkspaceModel::ShapeSplitPoint> RecordingWorkspaceModel::canSplitSelectedShape() const {
  std::optional<ShapeClip> shape = selectedShape();
  if (!shape) return std::nullopt;
  const double t = currentTime();
  const double end = shape->effectiveEnd(state_.timeline.duration);
  // Both parts must last the minimum span, so a cursor outside the shape or too near either end
  // gives none. The end is the effective one for the current duration, not the stored endTime.
  if (!lastsMinimumSpan(shape->startTime, t) || !lastsMinimumSpan(t, end)) return std::nullopt;
  return ShapeSplitPoint{std::move(*shape), t};
}

void RecordingWorkspaceModel::splitSelectedShape() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const std::optional<ShapeSplitPoint> point = canSplitSelectedShape();
  if (!point) return;
  const Uuid id = point->shape.id;
  // Taken before compute stops playback; the same value then serves as the split point and as the
  // cursor to reconcile at, so the two cannot drift apart.
  const double time = point->timestamp;
  runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            stopPlayback();
            return splittingShape(current, id, time, Date::now());
          },
      .select = [&] { setSelectedShapeID(id); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [time] { return time; },
  });
}

bool RecordingWorkspaceModel::canDeleteSelectedShape() const {
  return isTimelineEditable() && !isPlaybackPlaying() && selectedShape();
}

void RecordingWorkspaceModel::deleteSelectedShape() {
  if (!state_.selectedShapeID) return;
  const Uuid id = *state_.selectedShapeID;
  runTimelineEdit({
      .guard =
          [this] {
            // Wider than canDeleteSelectedShape: a recording take is let through here by name.
            return (isTimelineEditable() && !isPlaybackPlaying()) || state_.recordingState == RecordingState::recording;
          },
      .undoSnapshot = shapeUndoSnapshot(state_.recordingState),
      .compute = [&](const TimelineProject& current) { return removingShape(current, id, Date::now()); },
      .select = [this] { setSelectedShapeID(std::nullopt); },
  });
}

// One call deletes one kind of thing, the first that applies: the shape, then the action block,
// then the span of the selected segments. A segment selection that gives no range deletes nothing.
void RecordingWorkspaceModel::deleteSelection() {
  if (canDeleteSelectedShape()) {
    deleteSelectedShape();
  } else if (canDeleteSelectedActionBlock()) {
    deleteSelectedActionBlock();
  } else if (isTimelineEditable() && !isPlaybackPlaying()) {
    if (const std::optional<TimeSpan> range = selectedSegmentsRange()) cutRange(range->start, range->end);
  }
}

void RecordingWorkspaceModel::moveShape(const Uuid& shapeID, double time) { editShapeTime(shapeID, time, movingShape); }

void RecordingWorkspaceModel::trimShapeStart(const Uuid& shapeID, double time) {
  editShapeTime(shapeID, time, trimmingShapeStart);
}

// Shared by moving and start trimming, which differ only in the operation passed. The cursor is
// read before the edit and handed back for reconciling, so dragging a shape does not take the
// playhead along.
void RecordingWorkspaceModel::editShapeTime(const Uuid& shapeID, double time, ShapeTimeEdit operation) {
  if (!std::isfinite(time)) return;
  const double cursor = currentTime();
  runTimelineEdit({
      .compute = [&](const TimelineProject& current) { return operation(current, shapeID, time, Date::now()); },
      .select = [&] { setSelectedShapeID(shapeID); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [cursor] { return cursor; },
  });
}

void RecordingWorkspaceModel::trimShapeEnd(const Uuid& shapeID, double time) {
  if (!std::isfinite(time)) return;
  const double cursor = currentTime();
  runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, shapeID);
            if (!shape) return next;
            // The duration is applied last and so wins over the minimum span. With a start of 4
            // and a duration of 10, a time of 7 ends the shape at 7, 12 ends it at 10, and 1 ends
            // it at 4 plus the minimum span.
            const double end = std::min(std::max(shape->startTime + kMinimumSpan, time), next.duration);
            shape->endTime = end;
            // An end dragged to the timeline's end is linked to it again; one dragged short of it
            // becomes fixed.
            shape->endBehavior =
                sameTime(end, next.duration) ? ShapeEndBehavior::linkedToTimelineEnd : ShapeEndBehavior::fixed;
            next.updatedAt = Date::now();
            return next;
          },
      .select = [&] { setSelectedShapeID(shapeID); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [cursor] { return cursor; },
  });
}

}  // namespace vorna
