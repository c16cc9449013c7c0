#pragma once

// The preview canvas: the composition of the two source slots on the largest 9:16 canvas
// that fits the widget, centred, drawn from one PreviewCanvasInputs value that its host
// replaces on every change. It keeps only view state: the layout animation, the countdown's
// entrance and the framing drag in progress. Edits leave only through the inputs' callbacks.
//
// Layout changes blend frames and zoom scales from what is on screen to the new layout over
// 0.28 s ease-in-out; nothing animates while playback plays, when the widget is resized, or
// for a framing change (a framing drag follows the pointer). The countdown enters and leaves
// over 0.18 s ease-out while the layers beneath blur with a radius of up to 14.
//
// Each slot given a playback clip plays its recorded media with a SourcePlaybackPlayer of its
// own (decoding on a thread per slot), made when the clip appears and stopped when it is
// withdrawn; the threads of players that went are kept for the next players (every take
// withdraws the clips) and joined when the canvas goes.
//
// Input goes to what is seen on top. While a shape is selected the shape editor layer takes
// every press (ShapeEditorLayer: handles, the shape's move and click, and a click elsewhere
// that clears the selection); nothing beneath gets it. Otherwise a press on the raised popup
// block, else on a shape (topmost first), else on the base block beneath: on a block, a
// press that moves 2 points or more is a framing drag of that block and less is a click,
// which clears the shape selection (onDeselectShape); on a shape, a click selects it
// (onSelectShape) and a drag does nothing.
//
// Assistive technology reads the canvas as a part per source block on screen (its slot and
// source's name, its rectangle, what a drag inside it does) and a part per shape shown (its
// kind, its bounds, whether it is selected), from the top of the drawing down to what lies
// beneath: AccessibleParts.hpp. A block whose framing a drag moves has the actions "Move
// framing left", "Move framing right" (where the content overflows the block sideways),
// "Move framing up" and "Move framing down" (where it overflows it vertically): each is a
// drag that ends a fifth of the overflow away, so ten steps cross from one edge to the other.
//
// Main thread only.

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "document/LayoutInstructions.hpp"
#include "ui/canvas/CanvasLayoutResolver.hpp"
#include "ui/canvas/DestinationGhosts.hpp"
#include "ui/canvas/PlaybackClock.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"
#include "ui/canvas/PreviewCanvasPainter.hpp"
#include "ui/canvas/RecordCountdownOverlay.hpp"
#include "ui/canvas/ShapeEditorLayer.hpp"
#include "ui/canvas/SourcePlaybackPlayer.hpp"
#include "ui/style/Animation.hpp"

namespace vorna {

class PreviewCanvasView : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewCanvasView(QWidget* parent = nullptr);

  void setInputs(PreviewCanvasInputs inputs);
  const PreviewCanvasInputs& inputs() const { return inputs_; }

  // The clock the playback videos play on; players made later use it. Tests move their own.
  void setPlaybackClock(std::shared_ptr<const PlaybackClock> clock) { playbackClock_ = std::move(clock); }
  // The playback video of a slot, while it has a clip.
  const SourcePlaybackPlayer* playbackPlayer(SourceID slot) const;
  // The slots' lists open ahead, their first pictures decoded (see `PreviewCanvasInputs`).
  std::size_t playbackListsReadyAhead() const;

  // Tests run every animation with AnimationDurations::none().
  void setAnimationDurations(const AnimationDurations& durations) { durations_ = durations; }

  // The canvas rectangle in the widget (whole points, centred).
  QRectF canvasRect() const;
  // The layout the canvas draws for a canvas size, with the live framing (no animation).
  LayoutInstructions layoutInstructions(Size canvasSize);
  // The layout on screen now: the animation's blend, with the live framing.
  LayoutInstructions displayedLayout() const;

  bool isLayoutAnimating() const { return layoutAnimation_ != nullptr; }

  // The destination ghosts of the current inputs and canvas size.
  const std::optional<LayoutRenderInstruction>& popupDestinationGhost() const { return popupGhost_; }
  const std::vector<RangeEditDestinationGhostInstruction>& rangeEditDestinationGhosts() const { return rangeGhosts_; }

  const ShapeEditorLayer& shapeEditor() const { return editor_; }
  double countdownPresence() const { return countdownPresence_; }

  QSize sizeHint() const override { return {360, 640}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Drag {
    QPointF pressPoint;            // canvas points
    std::optional<SourceID> slot;  // the block pressed, if any
    bool isDragging = false;       // moved 2 points or more
    std::optional<SourceFramePosition> startPosition;
    std::optional<Uuid> shapeID;  // the shape pressed, instead of a block
    double farthest = 0;          // points from the press
  };

  Size currentCanvasSize() const;
  void relayout(bool animate);
  void updateCountdown(const std::optional<int>& previous);
  void animateCountdownPresence(double target);
  std::optional<SourceID> blockAt(QPointF canvasPoint, bool raised) const;
  void updateGhosts();
  void paintOverLayers(QPainter& painter, bool clipToCanvas);
  void releaseOnShape(const Drag& drag);
  void dragTo(QPointF canvasPoint, bool ended);
  // Moves the block's framing as a drag by `steps` framing steps does (see above).
  void stepFraming(SourceID slot, QPointF steps);
  void markDirty();
  void updatePlaybackPlayers(const PreviewCanvasInputs& previous);
  void updatePlaybackTargets(const LayoutInstructions& layout);
  CanvasPlaybackPictures playbackPictures() const;
  // Tells `onLivePictureDrawnSize` the live pictures' drawn sizes that changed.
  void reportLiveDrawnSizes();
  std::vector<struct AccessiblePart> accessibleParts() const;

  PreviewCanvasInputs inputs_;
  CanvasLayoutResolver resolver_;
  PreviewCanvasPainter painter_;
  AnimationDurations durations_;

  Size canvasSize_;
  LayoutInstructions target_;               // before the live framing
  std::optional<LayoutInstructions> from_;  // the blend's start while animating
  double layoutProgress_ = 1;
  QPointer<QVariantAnimation> layoutAnimation_;

  CountdownAppearance countdown_;
  double countdownPresence_ = 0;
  QPointer<QVariantAnimation> presenceAnimation_;
  QPointer<QVariantAnimation> digitAnimation_;

  std::optional<Drag> drag_;
  ShapeEditorLayer editor_{*this};

  std::optional<LayoutRenderInstruction> popupGhost_;
  std::vector<RangeEditDestinationGhostInstruction> rangeGhosts_;

  QImage layers_;  // layers 1 to 4 (PreviewCanvasPainter)
  bool layersDirty_ = true;
  std::map<SourceID, QSize> reportedLiveSizes_;  // told to onLivePictureDrawnSize
  QImage composite_;                             // every layer, for the countdown's blur

  std::shared_ptr<const PlaybackClock> playbackClock_;
  // What the players found in the recorded files, kept while the view lives.
  std::shared_ptr<PlaybackFileProbes> fileProbes_ = std::make_shared<PlaybackFileProbes>();
  // The threads of players that went, for the players that come (after every take).
  std::shared_ptr<SourcePlaybackWorkerSpares> spareWorkers_ = std::make_shared<SourcePlaybackWorkerSpares>();
  // Declared last: the players' threads stop before the view's state goes.
  std::map<SourceID, std::unique_ptr<SourcePlaybackPlayer>> players_;
};

}  // namespace vorna
