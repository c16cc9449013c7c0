#pragma once

// The edits of the timeline's lanes: the action blocks of the timeline editor and the paused
// live change written into the timeline (ActionBlockCommands.cpp), the shapes of the control
// center, the preview canvas and the shape lane with the Delete key's dispatcher
// (ShapeCommands.cpp), and the highlight markers and the audio volume
// (HighlightAndVolumeCommands.cpp). It keeps no state of its own: every edit goes through the
// editing owner's transaction, and the selections it reads and sets are the editing owner's
// (WorkspaceEditing.hpp). It reaches the rest of the workspace through the same
// `EditingWorkspace`.
//
// Shape commands that work during a take (add, kind, style, colour, geometry, delete) leave
// no undo step while it runs: a snapshot taken mid-take holds the open segment, and undoing
// to it after the pause would cut the take back.
//
// Threads and lifetime: main thread only; every operation runs to its end synchronously, its
// save included. The editing owner and the workspace it is lent must outlive it.

#include <optional>

#include "document/ShapeClip.hpp"
#include "document/TimelineAction.hpp"
#include "document/Uuid.hpp"
#include "timeline/ShapeEdits.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"
#include "workspace/WorkspaceEditing.hpp"

namespace vorna {

class WorkspaceLaneEditing final {
 public:
  WorkspaceLaneEditing(EditingWorkspace& workspace, WorkspaceEditing& editing)
      : workspace_(workspace), editing_(editing) {}

  // -- Action blocks and live changes (ActionBlockCommands.cpp) --

  // The block click: selects the block (its source action too), clears the chunk selection
  // and moves the cursor to the block's start; a click on the selected block deselects it and
  // leaves the cursor. The shape stays selected. Not while exporting. Saves nothing.
  void selectActionBlock(const TimelineActionBlock& block);
  // Editable, not playing, and the selected block exists and has a source action.
  bool canDeleteSelectedActionBlock() const;
  // Removes the selected block's source action (the block merges into the one before it) and
  // clears the block selection. A stale block id still leaves its undo step and saves.
  void deleteSelectedActionBlock();
  // Moves the block's start to the snapped `time` and selects the moved block again.
  void moveActionBlock(const TimelineActionBlock& block, double time);
  // Writes one paused live change into the timeline: over the In/Out range when it is at
  // least the minimum span (the range ghost set, the block selection cleared, the points
  // kept), else onto the selected block of the same lane, else as an action at `time` in the
  // segment under it. Commits through the `timeline` setter; pushes no undo snapshot and
  // saves nothing: its caller, the live controls' recording of a change, does both.
  void applyLiveChangeToTimeline(double time, const TimelineActionType& type, TimelineActionLane lane);
  // The value of `lane` at `time` with the change `type` applied on top of the timeline.
  TimelineActionBlockValue blockValue(const TimelineActionType& type, TimelineActionLane lane, double time) const;

  // -- Shapes (ShapeCommands.cpp) --

  // No take being prepared, no countdown, no export, nothing playing, and in playback only
  // on a timeline with a duration.
  bool canEditShapes() const;
  std::optional<ShapeClip> selectedShape() const;
  // A default shape from the cursor to the end, linked to the end, selected alone.
  void addShape();
  // Each does nothing when the selected shape already has the value; an arrow takes only the
  // solid style (any other leaves it, with an undo step); a pixelated shape takes no colour.
  void setSelectedShapeKind(ShapeKind kind);
  void setSelectedShapeStyle(ShapeStyle style);
  void setSelectedShapeColor(ShapeColor color);
  // Replaces the selected shape's geometry, kept on the canvas; one undo step per call. A
  // geometry with a coordinate that is not finite is ignored.
  void updateSelectedShapeGeometry(const ShapeGeometry& geometry);
  // Selects the shape alone, or deselects it when it is selected; with `seekIntoShape` set
  // the cursor moves to the shape's start when the shape is not visible at the cursor.
  void selectShape(const ShapeClip& shape, bool seekIntoShape);
  // The selected shape and the cursor when both parts would last the minimum span.
  struct ShapeSplitPoint {
    ShapeClip shape;
    double timestamp = 0;
  };
  std::optional<ShapeSplitPoint> canSplitSelectedShape() const;
  void splitSelectedShape();
  bool canDeleteSelectedShape() const;
  // Removes the selected shape; also during a take.
  void deleteSelectedShape();
  // The Delete key: the selected shape, else the selected block with a source action, else
  // the selected chunks' whole span.
  void deleteSelection();
  // Shape lane drags; times that are not finite are ignored. The shape ends up selected and
  // the cursor stays.
  void moveShape(const Uuid& shapeID, double time);
  void trimShapeStart(const Uuid& shapeID, double time);
  void trimShapeEnd(const Uuid& shapeID, double time);
  void editShapeTime(const Uuid& shapeID, double time, ShapeTimeEdit operation);

  // -- Highlights and audio volume (HighlightAndVolumeCommands.cpp) --

  // A highlight at the cursor, neither snapped nor clamped.
  void addHighlightMarker();
  // Editable, not playing, recorded audio, and a volume span: the In/Out range when it is at
  // least the minimum span, else the selected chunks' span.
  bool canAdjustAudioVolume() const;
  // The volume over that span; 100 without recorded audio or without a span.
  double audioVolumePercent() const;
  // Sets the volume (held within 0...200) over the span; a change below 0.001 does nothing.
  void setAudioVolume(double percent);

 private:
  bool isEditable() const { return workspace_.isTimelineEditable() && !workspace_.isPlaybackPlaying(); }
  const TimelineProject& timeline() const { return workspace_.timeline(); }
  const CompositionState& baseComposition() const { return workspace_.projectMetadata().compositionState; }

  EditingWorkspace& workspace_;
  WorkspaceEditing& editing_;
};

}  // namespace vorna
