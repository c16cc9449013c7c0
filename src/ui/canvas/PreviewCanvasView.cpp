/*
 * Turns one inputs value into the picture on screen and turns mouse and assistive actions back
 * into calls of the inputs' callbacks. setInputs replaces the inputs and refreshes in order the
 * layout target, the shape editor, the ghosts, the countdown and the playback players, then asks
 * for a repaint. Painting, hit testing and framing drags read displayedLayout, so they agree on
 * where a block is even in the middle of a blend. Two kinds of repaint exist: markDirty also
 * redraws the cached source layers, while a plain update reuses them. A callback may come back
 * through setInputs before it returns, so the mouse and framing code copies what it needs out of
 * the view's state before such a call.
 */
#include "ui/canvas/PreviewCanvasView.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <utility>

#include "capture/LivePictureMaker.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "export/ShapePainting.hpp"
#include "ui/canvas/ShapeHitTesting.hpp"
#include "ui/style/AccessibleParts.hpp"
#include "ui/style/BlurEffect.hpp"
#include "ui/style/ShapeKindTitle.hpp"

namespace vorna {

namespace {

// Exactly 2 points already starts a drag: a move by (2, 0) does, one by (1, 1), about 1.4 points,
// does not.
constexpr double kDragThreshold = 2;  // points, Euclidean
constexpr double kCountdownBlurRadius = 14;
constexpr double kFramingStepsAcrossOverflow = 5;  // per half of the travel

// The framing actions of a source block's part, with the direction each drags towards.
struct FramingAction {
  // Also the identifier of the action: accessibleParts hands it out and the constructor's handler
  // compares against it, so both must go on using this table.
  const char* name;
  // A unit step in canvas directions, where y grows downwards; up is therefore -1.
  QPointF steps;
};
constexpr FramingAction kFramingActions[] = {{"Move framing left", {-1, 0}},
                                             {"Move framing right", {1, 0}},
                                             {"Move framing up", {0, -1}},
                                             {"Move framing down", {0, 1}}};

// Whether moving from `a` to `b` changes what the layout animation blends: a slot's frame
// or zoom scale, or which slots there are.
bool differsInPlacement(const LayoutInstructions& a, const LayoutInstructions& b) {
  // With equal counts and each slot listed once, finding every slot of `b` in `a` is enough to
  // know that both hold the same slots.
  if (a.sources.size() != b.sources.size()) return true;
  for (const LayoutRenderInstruction& target : b.sources) {
    const auto match = std::find_if(a.sources.begin(), a.sources.end(),
                                    [&](const LayoutRenderInstruction& i) { return i.sourceID == target.sourceID; });
    if (match == a.sources.end()) return true;
    if (!(match->frame == target.frame) || match->zoomScale != target.zoomScale) return true;
  }
  return false;
}

// The framing geometry of the block `values` shows (its overflow: how far its content
// may move either way), when a drag inside the block moves its framing.
std::optional<SourceFramingGeometry> draggableFraming(const SourceBlockValues& values, bool hasCallback) {
  // The same test guards dragTo, so the actions offered to assistive technology and the drags that
  // take effect agree.
  if (!framingDragActs(values, hasCallback)) return std::nullopt;
  const Rect frame = values.instruction.frame.standardized();
  return SourceFramingGeometry::compute(Rect({0, 0}, frame.size), sourceBlockAspectRatio(values),
                                        values.instruction.framing, values.instruction.zoomScale);
}

// Stopping by hand does not emit finished, so the end handler of a replaced animation does not
// run. The object is deleted later by the event loop, but the pointer is null at once, which
// isLayoutAnimating relies on.
void stop(QPointer<QVariantAnimation>& animation) {
  if (animation) {
    animation->stop();
    animation->deleteLater();
  }
  animation.clear();
}

}  // namespace

PreviewCanvasView::PreviewCanvasView(QWidget* parent)
    : QWidget(parent), playbackClock_(std::make_shared<SteadyPlaybackClock>()) {
  // paintEvent leaves the margins around the canvas unpainted, so Qt must go on filling the
  // widget's background.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Move events come only while a button is held, so mouseMoveEvent handles no hovering.
  setMouseTracking(false);
  setAccessibleName(QStringLiteral("Preview"));
  setAccessibleParts(*this, QAccessible::Canvas, [this] { return accessibleParts(); });
  setAccessiblePartActions(*this, [this](const QString& key, const QString& action) {
    const SourceID slot = key == QStringLiteral("source2") ? SourceID::source2 : SourceID::source1;
    for (const FramingAction& framing : kFramingActions)
      if (action == QLatin1String(framing.name)) stepFraming(slot, framing.steps);
  });
}

std::vector<AccessiblePart> PreviewCanvasView::accessibleParts() const {
  std::vector<AccessiblePart> parts;
  const QRectF canvas = canvasRect();
  const LayoutInstructions layout = displayedLayout();
  // Shapes lie over the sources; the raised popup block over the base blocks.
  std::vector<const LayoutRenderInstruction*> blocks;
  // The pointers refer into the local `layout`, which must stay alive and unchanged until the loop
  // over `blocks` is done.
  for (const LayoutRenderInstruction& instruction : layout.sources) blocks.push_back(&instruction);
  std::stable_partition(blocks.begin(), blocks.end(), [](const auto* i) { return isRaisedLayerInstruction(*i); });
  const std::vector<ShapeClip> shapes = shapeDrawOrder(inputs_.shapeClips);
  // The draw order runs from back to front, so walking it backwards lists the topmost shape first.
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    AccessiblePart part;
    part.key = QStringLiteral("shape:") + QString::fromStdString(it->id.toString());
    part.name = shapeKindTitle(it->kind);
    // The hit path is in canvas points; the shift by the canvas's corner makes it widget
    // coordinates, and the aligned rectangle rounds outwards so that it covers the whole shape.
    part.rect = shapeHitPath(*it, canvasSize_).boundingRect().translated(canvas.topLeft()).toAlignedRect();
    part.selectable = true;
    part.selected = part.current = inputs_.selectedShapeID == it->id;
    parts.push_back(std::move(part));
  }
  for (const LayoutRenderInstruction* instruction : blocks) {
    const SourceID slot = instruction->sourceID;
    const Rect frame = instruction->frame.standardized();
    AccessiblePart part;
    part.key = slot == SourceID::source2 ? QStringLiteral("source2") : QStringLiteral("source1");
    part.role = QAccessible::Graphic;
    part.name = (slot == SourceID::source2 ? QStringLiteral("Source 2: ") : QStringLiteral("Source 1: ")) +
                QString::fromStdString(inputs_.source(slot).displayName);
    if (inputs_.onFramePositionChange) part.description = QStringLiteral("Drag inside to move its framing");
    const SourceBlockValues values = sourceBlockValues(inputs_, *instruction, canvasSize_.height, playbackPictures());
    if (const auto geometry = draggableFraming(values, static_cast<bool>(inputs_.onFramePositionChange))) {
      for (const FramingAction& framing : kFramingActions) {
        // An axis without overflow has nothing to move, so a block that overflows only sideways
        // gets the left and right actions alone.
        const bool moves = framing.steps.x() != 0 ? geometry->overflowX > 0 : geometry->overflowY > 0;
        if (moves) part.actions.push_back(QLatin1String(framing.name));
      }
    }
    // A frame may reach past the canvas; only the part inside it is reported.
    part.rect = QRectF(canvas.left() + frame.x(), canvas.top() + frame.y(), frame.width(), frame.height())
                    .intersected(canvas)
                    .toAlignedRect();
    parts.push_back(std::move(part));
  }
  return parts;
}

// Computed from the widget's size now. canvasSize_ is the value that relayout last stored, and it
// is what the layout, the ghosts and the hit tests were made for.
Size PreviewCanvasView::currentCanvasSize() const {
  return fittedCanvasSize({static_cast<double>(width()), static_cast<double>(height())});
}

QRectF PreviewCanvasView::canvasRect() const {
  // Rounding the corner keeps the canvas on whole points: in a widget of 401 by 640 a canvas of
  // 360 by 640 has its left edge at 20.5, which becomes 21.
  return {std::round((width() - canvasSize_.width) / 2), std::round((height() - canvasSize_.height) / 2),
          canvasSize_.width, canvasSize_.height};
}

LayoutInstructions PreviewCanvasView::layoutInstructions(Size canvasSize) {
  return resolver_.layoutInstructions(inputs_, canvasSize);
}

LayoutInstructions PreviewCanvasView::displayedLayout() const {
  // The live framing is applied after the blend and is not part of target_, so a framing drag
  // shows at once even while the frames are still moving.
  LayoutInstructions shown = from_ ? LayoutInstructions::interpolated(*from_, target_, layoutProgress_) : target_;
  return applyingLiveFraming(std::move(shown), inputs_.composition);
}

void PreviewCanvasView::markDirty() {
  layersDirty_ = true;
  update();
}

void PreviewCanvasView::setInputs(PreviewCanvasInputs inputs) {
  const std::optional<int> previousCountdown = inputs_.recordCountdownValue;
  PreviewCanvasInputs previous = std::exchange(inputs_, std::move(inputs));
  // Comes first because the ghosts below are computed from the target_ and canvasSize_ it sets.
  relayout(true);
  editor_.sync(inputs_);
  // Once the shape editor takes every press, a pending press on a shape must not end as a click
  // that selects it. A framing drag of a block is kept and goes on.
  if (drag_ && drag_->shapeID && ShapeEditorLayer::blocksCanvas(inputs_)) drag_.reset();
  updateGhosts();
  updateCountdown(previousCountdown);
  updatePlaybackPlayers(previous);
  markDirty();
  updateAccessibleParts(*this);
}

const SourcePlaybackPlayer* PreviewCanvasView::playbackPlayer(SourceID slot) const {
  const auto player = players_.find(slot);
  return player == players_.end() ? nullptr : player->second.get();
}

std::size_t PreviewCanvasView::playbackListsReadyAhead() const { return spareWorkers_->prepared(); }

void PreviewCanvasView::updatePlaybackPlayers(const PreviewCanvasInputs& previous) {
  // A clip that appears makes a player, one that stays only updates it, and one that is withdrawn
  // removes it. The player is erased before the spares prepare, so its thread is already set aside
  // by then.
  for (SourceID slot : {SourceID::source1, SourceID::source2}) {
    const std::optional<SourcePlaybackClip>& clip = inputs_.playbackClip(slot);
    if (!clip) {
      players_.erase(slot);  // stops its thread's work and keeps the thread aside
      spareWorkers_->prepare(inputs_.piecesAhead(slot));
      continue;
    }
    std::unique_ptr<SourcePlaybackPlayer>& player = players_[slot];
    if (!player) {
      player = std::make_unique<SourcePlaybackPlayer>(
          playbackClock_, [this] { markDirty(); }, fileProbes_, spareWorkers_, clip->segments);
      // The slot showed its live picture until now (at the end of a take, the take's last
      // picture): it stays until the media's first picture is ready.
      const std::optional<LiveSourcePreviewFrame>& live =
          previous.previewFrame(slot) ? previous.previewFrame(slot) : inputs_.previewFrame(slot);
      // Only a slot that had no clip before was showing its live picture. The previous inputs'
      // frame is preferred, since the new inputs may no longer carry one.
      if (live && !live->image.isNull() && !previous.playbackClip(slot)) {
        const QSize captured = livePictureSourceSize(live->image);
        // The aspect ratio is that of the captured size, for example 1920 / 1080 = 1.78; the lower
        // bound of 1 keeps an empty size from dividing by zero.
        player->holdPicture({live->image, static_cast<double>(captured.width()) / std::max(captured.height(), 1)});
      }
    }
    // Runs for new and existing players alike, so a change of the clip or of play and pause
    // reaches them through every setInputs.
    player->update(*clip, inputs_.isPlaybackPlaying);
  }
}

// Called with the layout about to be painted, so during a blend the players follow the block's
// size and zoom on screen rather than the final ones.
void PreviewCanvasView::updatePlaybackTargets(const LayoutInstructions& layout) {
  for (const LayoutRenderInstruction& instruction : layout.sources) {
    const auto player = players_.find(instruction.sourceID);
    if (player == players_.end()) continue;
    const Rect frame = instruction.frame.standardized();
    player->second->setDrawTarget(
        {frame.size, instruction.framing, instruction.zoomScale, devicePixelRatioF(), std::nullopt});
  }
}

CanvasPlaybackPictures PreviewCanvasView::playbackPictures() const {
  CanvasPlaybackPictures pictures;
  if (const SourcePlaybackPlayer* player = playbackPlayer(SourceID::source1)) pictures.source1 = player->picture();
  if (const SourcePlaybackPlayer* player = playbackPlayer(SourceID::source2)) pictures.source2 = player->picture();
  return pictures;
}

void PreviewCanvasView::updateGhosts() {
  const SortedTimelineActions& actions =
      resolver_.sorted(inputs_.timeline ? inputs_.timeline->actions : std::vector<TimelineAction>{});
  // Uses target_, not the blend on screen, so the ghost does not move along with a running layout
  // animation.
  popupGhost_ = vorna::popupDestinationGhost(inputs_, actions, target_, canvasSize_);
  rangeGhosts_ = vorna::rangeEditDestinationGhosts(inputs_, canvasSize_);
}

void PreviewCanvasView::relayout(bool animate) {
  const Size size = currentCanvasSize();
  LayoutInstructions target = resolver_.layoutBeforeFraming(inputs_, size);
  const bool resized = !(size == canvasSize_);
  canvasSize_ = size;
  // Frames are in canvas points, so a blend between two canvas sizes would mix two scales. These
  // cases jump to the target and end any blend.
  if (resized || inputs_.isPlaybackPlaying || !animate) {
    stop(layoutAnimation_);
    from_.reset();
    layoutProgress_ = 1;
    target_ = std::move(target);
    return;
  }
  // Compares target with target rather than with the blend on screen, so setting the same layout
  // again does not restart a running animation.
  if (!differsInPlacement(target_, target)) {
    // A framing, visibility or shape change: a running blend carries on towards the new
    // values, nothing new starts.
    target_ = std::move(target);
    return;
  }
  // Blend from what is on screen now.
  from_ = from_ ? LayoutInstructions::interpolated(*from_, target_, layoutProgress_) : target_;
  target_ = std::move(target);
  layoutProgress_ = 0;
  stop(layoutAnimation_);
  layoutAnimation_ = startProgressAnimation(this, durations_.easeInOutMs, easeInOutCurve(), [this](double p) {
    layoutProgress_ = p;
    if (p >= 1) from_.reset();
    markDirty();
  });
  // No animation object was made, so no finished signal will come, and the end state has to be set
  // here.
  if (!layoutAnimation_) {
    from_.reset();
    layoutProgress_ = 1;
  } else {
    connect(layoutAnimation_, &QVariantAnimation::finished, this, [this] {
      from_.reset();
      layoutProgress_ = 1;
      markDirty();
    });
  }
}

void PreviewCanvasView::updateCountdown(const std::optional<int>& previous) {
  const std::optional<int>& current = inputs_.recordCountdownValue;
  if (current == previous) return;
  // A change from 3 to 2 keeps 3 as the previous value, shows 2 and runs the digit's progress from
  // 0 to 1; the presence is left as it is.
  if (current && previous) {
    countdown_.previousValue = countdown_.value;
    countdown_.value = *current;
    countdown_.digitProgress = 0;
    stop(digitAnimation_);
    digitAnimation_ = startProgressAnimation(this, durations_.easeOutMs, easeOutCurve(), [this](double p) {
      countdown_.digitProgress = p;
      if (p >= 1) countdown_.previousValue.reset();
      update();
    });
    return;
  }
  // When the countdown goes, its last value is kept, so the overlay still has a number to draw
  // while it leaves.
  if (current) {
    countdown_.value = *current;
    countdown_.previousValue.reset();
    countdown_.digitProgress = 1;
  }
  animateCountdownPresence(current ? 1.0 : 0.0);
}

void PreviewCanvasView::animateCountdownPresence(double target) {
  // Starts at the current presence, so a reversal does not jump: withdrawn at 0.6, it is at 0.6 +
  // (0 - 0.6) * 0.5 = 0.3 halfway.
  const double start = countdownPresence_;
  stop(presenceAnimation_);
  presenceAnimation_ =
      startProgressAnimation(this, durations_.easeOutMs, easeOutCurve(), [this, start, target](double p) {
        countdownPresence_ = start + (target - start) * p;
        update();
      });
}

void PreviewCanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The ghosts are recomputed after this because they depend on the new canvas size. Qt repaints a
  // resized widget by itself, so marking the layers dirty is enough.
  relayout(false);
  updateGhosts();
  layersDirty_ = true;
}

void PreviewCanvasView::reportLiveDrawnSizes() {
  if (!inputs_.onLivePictureDrawnSize) return;
  for (const auto& [slot, size] : painter_.blocks().liveDrawnSizes()) {
    // A slot seen for the first time gets an invalid QSize, which differs from any real size, so
    // its first drawn size is reported.
    QSize& reported = reportedLiveSizes_[slot];
    if (reported == size) continue;
    // Stored before the call, so a repaint that the callback causes does not report the same size
    // again.
    reported = size;
    inputs_.onLivePictureDrawnSize(slot, size);
  }
}

void PreviewCanvasView::paintEvent(QPaintEvent*) {
  if (!(canvasSize_.width > 0) || !(canvasSize_.height > 0)) return;
  const double ratio = devicePixelRatioF();
  const QRectF rect = canvasRect();
  // Rounded up so that a fractional size is fully covered: 333 points at a ratio of 1.5 are 499.5
  // pixels, so the image gets 500. The clip to the canvas cuts off the surplus when it is drawn.
  const QSize pixels(static_cast<int>(std::ceil(canvasSize_.width * ratio)),
                     static_cast<int>(std::ceil(canvasSize_.height * ratio)));
  if (layers_.size() != pixels || layers_.devicePixelRatio() != ratio) {
    layers_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layers_.setDevicePixelRatio(ratio);
    layersDirty_ = true;
  }
  // A failed allocation leaves a null image whose size does not match, so the next paint tries
  // again.
  if (layers_.isNull()) return;
  if (layersDirty_) {
    const LayoutInstructions layout = displayedLayout();
    updatePlaybackTargets(layout);
    painter_.paintLayers(layers_, inputs_, layout, playbackPictures());
    // Cleared before the report: its callback may replace the inputs and mark the layers dirty
    // again, and clearing afterwards would lose that.
    layersDirty_ = false;
    reportLiveDrawnSizes();
  }

  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter_.paintBackground(painter, rect, ratio);
  if (countdownPresence_ > 0) {
    // Every layer blurs beneath the countdown: composed first, then blurred as one.
    if (composite_.size() != layers_.size() || composite_.devicePixelRatio() != ratio) {
      composite_ = QImage(layers_.size(), QImage::Format_ARGB32_Premultiplied);
      composite_.setDevicePixelRatio(ratio);
    }
    if (composite_.isNull()) return;
    composite_.fill(Qt::transparent);
    {
      // This painter ends with its block, before the blur reads the image it draws into.
      QPainter p(&composite_);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QPointF(0, 0), layers_);
      paintOverLayers(p, false);
    }
    painter.save();
    painter.setClipRect(rect);
    // The target size comes from the image's pixels, not from the canvas, so nothing is rescaled:
    // 500 pixels at 1.5 are 333.33 points, not 333. The radius grows with the presence, to 7 at
    // one half.
    drawBlurredImage(painter, QRectF(rect.topLeft(), QSizeF(layers_.width() / ratio, layers_.height() / ratio)),
                     composite_, kCountdownBlurRadius * countdownPresence_, BlurEdges::transparent);
    painter.restore();
    // A copy, because the presence is animated in countdownPresence_ while countdown_ holds only
    // the digits' state.
    CountdownAppearance appearance = countdown_;
    appearance.presence = countdownPresence_;
    painter.save();
    painter.setClipRect(rect);
    paintRecordCountdownOverlay(painter, rect, appearance, painter_.shadows(), ratio);
    painter.restore();
    return;
  }
  painter.save();
  painter.setClipRect(rect);
  painter.drawImage(rect.topLeft(), layers_);
  painter.restore();
  painter.save();
  painter.translate(rect.topLeft());
  paintOverLayers(painter, true);
  painter.restore();
}

void PreviewCanvasView::paintOverLayers(QPainter& painter, bool clipToCanvas) {
  // The chrome's handles may reach past the canvas's edges; the layers above it may not.
  editor_.paint(painter, inputs_, canvasSize_);
  // The painter's origin is the canvas's corner in both uses. In the composite the image's edges
  // do the clipping; on the widget the caller's restore removes this clip.
  if (clipToCanvas) painter.setClipRect(QRectF(0, 0, canvasSize_.width, canvasSize_.height));
  painter_.paintUpperLayers(painter, inputs_, displayedLayout(), popupGhost_, rangeGhosts_,
                            painter.device()->devicePixelRatioF());
}

std::optional<SourceID> PreviewCanvasView::blockAt(QPointF canvasPoint, bool raised) const {
  const LayoutInstructions layout = displayedLayout();
  // From the top of the layer's stack down.
  for (auto it = layout.sources.rbegin(); it != layout.sources.rend(); ++it) {
    if (isRaisedLayerInstruction(*it) != raised) continue;
    const Rect f = it->frame.standardized();
    // Tests the frame's rectangle with its edges included, not the outline. On an edge shared by
    // two blocks, the one later in the layout wins.
    if (canvasPoint.x() >= f.minX() && canvasPoint.x() <= f.maxX() && canvasPoint.y() >= f.minY() &&
        canvasPoint.y() <= f.maxY())
      return it->sourceID;
  }
  return std::nullopt;
}

void PreviewCanvasView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QRectF rect = canvasRect();
  const QPointF point = event->position() - rect.topLeft();
  drag_.reset();
  event->accept();
  if (ShapeEditorLayer::blocksCanvas(inputs_)) {
    // The editor gets presses outside the canvas too, with a flag that says so; without it they
    // are dropped below.
    editor_.press(inputs_, canvasSize_, point, rect.contains(event->position()));
    return;
  }
  if (!rect.contains(event->position())) return;
  if (const std::optional<SourceID> raised = blockAt(point, true)) {
    drag_ = Drag{point, raised, false, std::nullopt, std::nullopt, 0};
  } else if (const std::optional<ShapeClip> shape = topmostShapeAt(inputs_.shapeClips, canvasSize_, point)) {
    drag_ = Drag{point, std::nullopt, false, std::nullopt, shape->id, 0};
  } else {
    // The slot may be empty here. The drag is still recorded, so that releasing without a move
    // counts as a click and clears the shape selection.
    drag_ = Drag{point, blockAt(point, false), false, std::nullopt, std::nullopt, 0};
  }
}

void PreviewCanvasView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position() - canvasRect().topLeft();
  if (editor_.hasGesture()) return editor_.move(inputs_, canvasSize_, point);
  if (!drag_) return QWidget::mouseMoveEvent(event);
  const QPointF delta = point - drag_->pressPoint;
  // Keeps the greatest distance rather than the last one: a pointer that went 30 points away and
  // came back to the shape does not count as a click.
  drag_->farthest = std::max(drag_->farthest, std::hypot(delta.x(), delta.y()));
  if (drag_->shapeID) return;  // a drag that starts on a shape does nothing
  // Once set, the flag stays, so returning to the press point moves the framing back instead of
  // turning the drag into a click.
  if (!drag_->isDragging) {
    const QPointF d = point - drag_->pressPoint;
    if (std::hypot(d.x(), d.y()) < kDragThreshold) return;
    drag_->isDragging = true;
  }
  dragTo(point, false);
}

void PreviewCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPointF point = event->position() - canvasRect().topLeft();
  if (editor_.hasGesture()) return editor_.release(inputs_, canvasSize_, point);
  if (!drag_) return QWidget::mouseReleaseEvent(event);
  const QPointF delta = point - drag_->pressPoint;
  // The release may lie farther away than the last move event reported.
  drag_->farthest = std::max(drag_->farthest, std::hypot(delta.x(), delta.y()));
  const Drag drag = *drag_;
  if (drag.shapeID) {
    drag_.reset();
    releaseOnShape(drag);
    return;
  }
  if (drag.isDragging) {
    // dragTo reads drag_, so the reset must come after it.
    dragTo(point, true);
  } else if (inputs_.onDeselectShape) {
    // A click on either block layer, which both cover the whole canvas.
    drag_.reset();
    const auto deselect = inputs_.onDeselectShape;
    deselect();
  }
  drag_.reset();
}

void PreviewCanvasView::releaseOnShape(const Drag& drag) {
  // Shapes use the platform's drag distance, not the 2 points of a framing drag, because a small
  // slip on a shape should still select it.
  if (drag.farthest >= QGuiApplication::styleHints()->startDragDistance() || !inputs_.onSelectShape) return;
  const auto shape = std::find_if(inputs_.shapeClips.begin(), inputs_.shapeClips.end(),
                                  [&](const ShapeClip& s) { return s.id == *drag.shapeID; });
  // The shape may have been removed between press and release.
  if (shape == inputs_.shapeClips.end()) return;
  // A copy, since the reference would point into a list that the callback can replace.
  const ShapeClip clicked = *shape;
  const auto select = inputs_.onSelectShape;  // the call may replace the inputs
  select(clicked);
}

void PreviewCanvasView::dragTo(QPointF canvasPoint, bool ended) {
  if (!drag_ || !drag_->slot) return;
  const LayoutInstructions layout = displayedLayout();
  const auto instruction = std::find_if(layout.sources.begin(), layout.sources.end(),
                                        [&](const LayoutRenderInstruction& i) { return i.sourceID == *drag_->slot; });
  if (instruction == layout.sources.end()) return;
  const SourceBlockValues values = sourceBlockValues(inputs_, *instruction, canvasSize_.height, playbackPictures());
  if (!framingDragActs(values, static_cast<bool>(inputs_.onFramePositionChange))) return;
  // The position at the first move is kept for the whole drag, because the translation is measured
  // from the press. The displayed framing already holds earlier moves: after moves to 10 and then
  // 20 points, starting from it would add up to 30 instead of 20.
  const SourceFramePosition start = drag_->startPosition.value_or(instruction->framing.position);
  if (!ended) drag_->startPosition = start;
  const Rect frame = instruction->frame.standardized();
  const SourceFramePosition position = draggedFramePosition(values, start, canvasPoint - drag_->pressPoint, frame.size);
  // Taken out of drag_ before the call, since the inputs that the callback sets may end the drag.
  const SourceID slot = *drag_->slot;
  const auto callback = inputs_.onFramePositionChange;  // the call may replace the inputs
  callback(slot, position, ended);
}

void PreviewCanvasView::stepFraming(SourceID slot, QPointF steps) {
  const LayoutInstructions layout = displayedLayout();
  const auto instruction = std::find_if(layout.sources.begin(), layout.sources.end(),
                                        [&](const LayoutRenderInstruction& i) { return i.sourceID == slot; });
  if (instruction == layout.sources.end()) return;
  const SourceBlockValues values = sourceBlockValues(inputs_, *instruction, canvasSize_.height, playbackPictures());
  const auto geometry = draggableFraming(values, static_cast<bool>(inputs_.onFramePositionChange));
  if (!geometry) return;
  // The overflow is the travel to one side of the centre: with 50 points each step moves 10, so
  // five steps go from the centre to an edge.
  const QPointF translation(steps.x() * geometry->overflowX / kFramingStepsAcrossOverflow,
                            steps.y() * geometry->overflowY / kFramingStepsAcrossOverflow);
  const SourceFramePosition position =
      draggedFramePosition(values, instruction->framing.position, translation, instruction->frame.standardized().size);
  const auto callback = inputs_.onFramePositionChange;  // the call may replace the inputs
  // Each step is a complete drag, reported as ended at once, and the next one starts from the
  // framing displayed by then.
  callback(slot, position, true);
}

}  // namespace vorna
