#include <algorithm>
#include <cmath>

#include "timeline/ShapeEdits.hpp"
#include "timeline/ShapeGeometryEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/WorkspaceLaneEditing.hpp"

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
  return found == timeline.shapeClips.end() ? nullptr : &*found;
}

// The shape edits that also run during a take leave no undo step while it runs: the take's
// start emptied the stacks, and a snapshot taken now would hold the open segment and the
// shorter duration, so undoing to it after the pause would cut the take back.
UndoSnapshot shapeUndoSnapshot(RecordingState state) {
  return state == RecordingState::recording ? UndoSnapshot::skipped : UndoSnapshot::pushed;
}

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

bool WorkspaceLaneEditing::canEditShapes() const {
  if (workspace_.isPreparingRecording() || workspace_.isExporting() || workspace_.isPlaybackPlaying()) return false;
  if (workspace_.recordingState() == RecordingState::countdown) return false;
  return workspace_.recordingState() != RecordingState::playback || timeline().duration > 0;
}

std::optional<ShapeClip> WorkspaceLaneEditing::selectedShape() const {
  if (!editing_.selectedShapeID()) return std::nullopt;
  if (const ShapeClip* shape = findShape(timeline(), *editing_.selectedShapeID())) return *shape;
  return std::nullopt;
}

void WorkspaceLaneEditing::addShape() {
  const Uuid id = Uuid::random();
  editing_.runTimelineEdit({
      .guard = [this] { return canEditShapes(); },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute =
          [&](const TimelineProject& current) {
            const double c = workspace_.currentTime();
            const double start = std::min(std::max(c, 0.0), std::max(c, current.duration));
            std::int64_t order = 0;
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
            editing_.setSelectedShapeID(id);
            editing_.setSelectedActionID(std::nullopt);
            editing_.setSelectedActionBlockID(std::nullopt);
            editing_.setSelectedSegmentID(std::nullopt);
            editing_.setSelectedSegmentIDs({});
          },
  });
}

void WorkspaceLaneEditing::setSelectedShapeKind(ShapeKind kind) {
  editing_.runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !editing_.selectedShapeID()) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            return !shape || shape->kind != kind;
          },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute =
          [&](const TimelineProject& current) {
            return settingShapeKind(current, *editing_.selectedShapeID(), kind, Date::now());
          },
  });
}

void WorkspaceLaneEditing::setSelectedShapeStyle(ShapeStyle style) {
  editing_.runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !editing_.selectedShapeID()) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            return !shape || shape->style != style;
          },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *editing_.selectedShapeID());
            // An arrow is always drawn solid: another style is refused (the undo step stays).
            if (!shape || (shape->kind == ShapeKind::arrow && style != ShapeStyle::solid)) return next;
            shape->style = style;
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void WorkspaceLaneEditing::setSelectedShapeColor(ShapeColor color) {
  editing_.runTimelineEdit({
      .guard =
          [&] {
            if (!canEditShapes() || !editing_.selectedShapeID()) return false;
            const std::optional<ShapeClip> shape = selectedShape();
            return !shape || (shape->style != ShapeStyle::pixelated && shape->color != color);
          },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *editing_.selectedShapeID());
            if (!shape) return next;
            shape->color = color;
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void WorkspaceLaneEditing::updateSelectedShapeGeometry(const ShapeGeometry& geometry) {
  if (!isFinite(geometry)) return;
  editing_.runTimelineEdit({
      .guard = [this] { return canEditShapes() && editing_.selectedShapeID(); },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, *editing_.selectedShapeID());
            if (!shape) return next;
            shape->geometry = clampedToCanvas(geometry);
            next.updatedAt = Date::now();
            return next;
          },
  });
}

void WorkspaceLaneEditing::selectShape(const ShapeClip& shape, bool seekIntoShape) {
  if (editing_.selectedShapeID() == shape.id) {
    editing_.setSelectedShapeID(std::nullopt);
    return;
  }
  editing_.setSelectedShapeID(shape.id);
  editing_.setSelectedActionID(std::nullopt);
  editing_.setSelectedActionBlockID(std::nullopt);
  editing_.setSelectedSegmentID(std::nullopt);
  editing_.setSelectedSegmentIDs({});
  if (seekIntoShape && !shape.isVisible(workspace_.currentTime(), timeline().duration))
    workspace_.seek(shape.startTime);
}

std::optional<WorkspaceLaneEditing::ShapeSplitPoint> WorkspaceLaneEditing::canSplitSelectedShape() const {
  std::optional<ShapeClip> shape = selectedShape();
  if (!shape) return std::nullopt;
  const double t = workspace_.currentTime();
  const double end = shape->effectiveEnd(timeline().duration);
  if (!lastsMinimumSpan(shape->startTime, t) || !lastsMinimumSpan(t, end)) return std::nullopt;
  return ShapeSplitPoint{std::move(*shape), t};
}

void WorkspaceLaneEditing::splitSelectedShape() {
  if (!isEditable()) return;
  const std::optional<ShapeSplitPoint> point = canSplitSelectedShape();
  if (!point) return;
  const Uuid id = point->shape.id;
  const double time = point->timestamp;
  editing_.runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            workspace_.stopPlayback();
            return splittingShape(current, id, time, Date::now());
          },
      .select = [&] { editing_.setSelectedShapeID(id); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [time] { return time; },
  });
}

bool WorkspaceLaneEditing::canDeleteSelectedShape() const { return isEditable() && selectedShape(); }

void WorkspaceLaneEditing::deleteSelectedShape() {
  if (!editing_.selectedShapeID()) return;
  const Uuid id = *editing_.selectedShapeID();
  editing_.runTimelineEdit({
      .guard = [this] { return (isEditable()) || workspace_.recordingState() == RecordingState::recording; },
      .undoSnapshot = shapeUndoSnapshot(workspace_.recordingState()),
      .compute = [&](const TimelineProject& current) { return removingShape(current, id, Date::now()); },
      .select = [this] { editing_.setSelectedShapeID(std::nullopt); },
  });
}

void WorkspaceLaneEditing::deleteSelection() {
  if (canDeleteSelectedShape()) {
    deleteSelectedShape();
  } else if (canDeleteSelectedActionBlock()) {
    deleteSelectedActionBlock();
  } else if (isEditable()) {
    if (const std::optional<TimeSpan> range = editing_.selectedSegmentsRange())
      editing_.cutRange(range->start, range->end);
  }
}

void WorkspaceLaneEditing::moveShape(const Uuid& shapeID, double time) { editShapeTime(shapeID, time, movingShape); }

void WorkspaceLaneEditing::trimShapeStart(const Uuid& shapeID, double time) {
  editShapeTime(shapeID, time, trimmingShapeStart);
}

void WorkspaceLaneEditing::editShapeTime(const Uuid& shapeID, double time, ShapeTimeEdit operation) {
  if (!std::isfinite(time)) return;
  const double cursor = workspace_.currentTime();
  editing_.runTimelineEdit({
      .compute = [&](const TimelineProject& current) { return operation(current, shapeID, time, Date::now()); },
      .select = [&] { editing_.setSelectedShapeID(shapeID); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [cursor] { return cursor; },
  });
}

void WorkspaceLaneEditing::trimShapeEnd(const Uuid& shapeID, double time) {
  if (!std::isfinite(time)) return;
  const double cursor = workspace_.currentTime();
  editing_.runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            TimelineProject next = current;
            ShapeClip* shape = findShape(next, shapeID);
            if (!shape) return next;
            const double end = std::min(std::max(shape->startTime + kMinimumSpan, time), next.duration);
            shape->endTime = end;
            shape->endBehavior =
                sameTime(end, next.duration) ? ShapeEndBehavior::linkedToTimelineEnd : ShapeEndBehavior::fixed;
            next.updatedAt = Date::now();
            return next;
          },
      .select = [&] { editing_.setSelectedShapeID(shapeID); },
      .reconcile = Reconciliation::atCursor,
      .cursor = [cursor] { return cursor; },
  });
}

}  // namespace vorna
