#pragma once

// The Shapes lane's arithmetic: where a bar sits, where a dragged shape would land (clamped
// to the timeline and snapped to the playhead within 8 points on screen), the drag preview
// that the lane shows while a drag runs, and the lane's texts. Lengths are points along the
// track (W wide, showing `displayDuration` seconds), times seconds. Pure; nothing fails:
// a display duration of 0 or less puts every bar 18 points wide at the leading edge and
// snaps only exact hits, and a track narrower than 1 point counts as 1 point wide.

#include <string>
#include <utility>

#include "document/ShapeClip.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// The lane's view of time: the timeline's length (max of its duration and the elapsed
// recording time; a linked shape's end and the latest time a shape may reach), the display
// duration and the playhead, the snapping target.
struct ShapeLaneTimes {
  double timelineDuration = 0;
  double displayDuration = 0;
  double playheadTime = 0;
};

// A drag of a shape in progress: the shape, what the drag does, its horizontal translation
// so far and the track width it was measured with.
struct ShapeTimelineDragPreview {
  enum class Operation { move, trimStart, trimEnd };
  Uuid shapeID;
  Operation operation = Operation::move;
  double translationWidth = 0;
  double trackWidth = 1;

  friend bool operator==(const ShapeTimelineDragPreview&, const ShapeTimelineDragPreview&) = default;
};

inline constexpr double kShapeBarMinimumWidth = 18;
inline constexpr double kShapeSnapDistance = 8;
inline constexpr double kShapeMinimumLength = 0.05;

// The seconds a drag of `translation` points stands for.
double shapeDragDelta(const ShapeLaneTimes& times, double translation, double trackWidth);

// Moving: the start kept in 0...max(0, timelineDuration - length), then put on the playhead
// (the start's or the end's, the nearer; the start on a tie) when within 8 points.
double snappedMoveStart(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times);
// Trimming the start: kept in 0...effective end - 0.05, snapped to the playhead.
double snappedTrimStart(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times);
// Trimming the end: kept in start + 0.05...timelineDuration (the duration winning a
// conflict), snapped to the playhead.
double snappedTrimEnd(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times);

// Where a shape is drawn: its stored span, or for the shape `preview` drags, where the drop
// would put it.
std::pair<double, double> displayedShapeSpan(const ShapeClip& shape, const ShapeTimelineDragPreview* preview,
                                             const ShapeLaneTimes& times);
// The time the drop would give, handed to the model at release.
double droppedShapeTime(const ShapeClip& shape, const ShapeTimelineDragPreview& preview, const ShapeLaneTimes& times);
// The edge the preview line and pill mark: the displayed start, or the end for trimEnd.
double draggedEdgeTime(const ShapeClip& shape, const ShapeTimelineDragPreview& preview, const ShapeLaneTimes& times);

// A bar's x from the track's leading edge and its width: at least 18 points; a shape ending
// before its start is 18 points wide at its start.
struct ShapeBarPlacement {
  double x = 0;
  double width = kShapeBarMinimumWidth;
};
ShapeBarPlacement shapeBarPlacement(double start, double end, double trackWidth, double displayDuration);

// "Rectangle", "Circle", "Arrow"; the symbol images "rectangle", "circle", "arrow.up.right".
std::string shapeKindName(ShapeKind kind);
std::string shapeKindSymbol(ShapeKind kind);
// "Rectangle • 1.00s–4.50s": the stored start and effective end.
std::string shapeTooltip(const ShapeClip& shape, double timelineDuration);
// The pill's time: "01:05.26" for 65.257 s, negative times as 0.
std::string shapeDragPillText(double time);

}  // namespace vorna
