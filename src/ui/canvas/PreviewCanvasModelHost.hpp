#pragma once

// The preview canvas's two hosts over the workspace model: the workspace screen, which shows
// everything and turns the canvas's edits into model operations, and the menu-bar popover,
// which shows the live composition only (no timeline, guides, selection or edits).
//
// The reading functions build one PreviewCanvasInputs value from the model as it is now; the
// binding applies it to a canvas on every change signal of a property the canvas shows, one
// refresh per turn of the event loop however many signals arrive.
//
// The workspace's callbacks hold the model weakly: once the model is gone they do nothing.
// Main thread only.

#include <QObject>
#include <QPointer>

#include "ui/canvas/PreviewCanvasInputs.hpp"

namespace vorna {

class PreviewCanvasView;
class RecordingWorkspaceModel;

// Which host fills the canvas.
enum class PreviewCanvasHost { workspace, menuBar };

// What each slot plays at the cursor (`sourcePlaybackClip`). Each is a copy of the slot's
// pieces, so the binding keeps them until something they are made of changes.
struct CanvasPlaybackClips {
  std::optional<SourcePlaybackClip> source1;
  std::optional<SourcePlaybackClip> source2;
};
CanvasPlaybackClips canvasPlaybackClips(const RecordingWorkspaceModel& model);

// Whether the workspace shows the timeline's layout: paused or in playback, unless playback
// stands with the cursor at the timeline's end (the live composition is shown then).
bool usesTimelineResolvedLayout(const RecordingWorkspaceModel& model);

// The workspace screen's canvas: every value from the model and all four callbacks.
// - framing: clears the shape selection, then hands the slot's position and the ended flag
//   to `setFramingPosition` (only the drag's end records a framing action);
// - a shape clicked: `selectShape` without seeking, so the cursor never moves;
// - a shape moved or resized: `updateSelectedShapeGeometry`;
// - deselect: clears the shape selection.
PreviewCanvasInputs workspaceCanvasInputs(RecordingWorkspaceModel& model);
PreviewCanvasInputs workspaceCanvasInputs(RecordingWorkspaceModel& model, CanvasPlaybackClips clips);

// The menu-bar popover's canvas: the live composition with its sources, live pictures,
// playback clips, shapes, countdown and watermark; no timeline, guides, selection or
// callbacks; the transition ghost allowed.
PreviewCanvasInputs menuBarCanvasInputs(const RecordingWorkspaceModel& model);
PreviewCanvasInputs menuBarCanvasInputs(const RecordingWorkspaceModel& model, CanvasPlaybackClips clips);

// Keeps a canvas filled from the model. Fills it at construction; afterwards each burst of
// change signals gives one refresh on the next turn of the event loop. The playback clips are
// found again only after a change of the timeline, the recorded files, the cursor or the
// recording state (a framing drag or a live picture reuses them). The sizes the canvas draws
// the live pictures at go to the model's `livePictureSizes` (with the canvas as the drawer)
// until the binding goes. Owned by the canvas (its Qt parent) unless given another parent; it
// does nothing once the model is gone.
class PreviewCanvasModelBinding final : public QObject {
  Q_OBJECT
 public:
  PreviewCanvasModelBinding(RecordingWorkspaceModel& model, PreviewCanvasView& view, PreviewCanvasHost host,
                            QObject* parent = nullptr);
  ~PreviewCanvasModelBinding() override;

  // Fills the canvas from the model now (and drops a refresh that was pending).
  void update();
  // Asks for a refresh on the next turn of the event loop; more asks before then add none.
  void scheduleUpdate();

  bool isUpdatePending() const { return isUpdatePending_; }
  // How many times the canvas was filled; tests count refreshes with it.
  int updateCount() const { return updateCount_; }

 private:
  QPointer<RecordingWorkspaceModel> model_;
  QPointer<PreviewCanvasView> view_;
  PreviewCanvasHost host_;
  const void* drawer_;                        // the canvas, as the drawer of its live pictures
  std::optional<CanvasPlaybackClips> clips_;  // none: find them at the next refresh
  bool isUpdatePending_ = false;
  int updateCount_ = 0;
};

}  // namespace vorna
