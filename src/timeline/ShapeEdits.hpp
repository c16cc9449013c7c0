#pragma once

// Edits of the shape clips of a timeline. Each takes the timeline and returns either the
// same value (its `updatedAt` included) when nothing changes, or an edited copy whose
// `updatedAt` is `now`. A shape is found by id as the first clip in `shapeClips` order with
// that id; when there is none the timeline comes back unchanged. Nothing is reported as an
// error. A shape's span ends at its effective end (`ShapeClip::effectiveEnd`).

#include "document/Date.hpp"
#include "document/ShapeEnums.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// Sets the shape's kind, converts its geometry to the kind (`converted`) and, for an arrow,
// makes its style solid. Stamps `updatedAt` even when the kind was already set: the caller
// decides whether the kind changes.
TimelineProject settingShapeKind(const TimelineProject& timeline, const Uuid& id, ShapeKind kind, Date now);

// Splits the shape at `time` into two parts that take its place, first then second. Only
// when both parts would last at least the minimum span; otherwise nothing changes. The first
// part keeps the id, ends at `time` and is fixed; the second has a fresh id, runs from
// `time` to the effective end and keeps the shape's end behaviour (a linked shape's second
// part stays linked).
TimelineProject splittingShape(const TimelineProject& timeline, const Uuid& id, double time, Date now);

// Removes every shape with this id.
TimelineProject removingShape(const TimelineProject& timeline, const Uuid& id, Date now);

// Moves the shape so that it starts at `start`, keeping its length, held inside 0...duration.
// The moved shape is linked to the timeline end exactly when it ends there (within the time
// tolerance), else fixed. A move by no more than the time tolerance changes nothing.
TimelineProject movingShape(const TimelineProject& timeline, const Uuid& id, double start, Date now);

// Moves only the shape's start to `start`, held at 0 or later and at least the minimum span
// before the effective end; `endTime` and the end behaviour stay. A change by no more than
// the time tolerance changes nothing.
TimelineProject trimmingShapeStart(const TimelineProject& timeline, const Uuid& id, double start, Date now);

// The common form of `movingShape` and `trimmingShapeStart`, which a shape drag is handed.
using ShapeTimeEdit = TimelineProject (*)(const TimelineProject&, const Uuid&, double, Date);

}  // namespace vorna
