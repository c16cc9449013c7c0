/*
 * Lays a dimming veil over its whole area with one centred card on it, and keeps keyboard and
 * mouse input from passing through to what lies beneath. The card handles Return, Escape and Tab;
 * the overlay sizes the card from its layout and paints the shadow, blurred material and border
 * behind the card's controls. The rendered material is a cache: a new backdrop or card geometry
 * empties it, and the next paint fills it again.
 */
#include "ui/workspace/WorkspaceOverlay.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/PaintHelpers.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

WorkspaceOverlayCard::WorkspaceOverlayCard(QWidget* parent) : QWidget(parent) {
  // The card can hold the focus itself, so its keys work even when no control inside takes focus.
  setFocusPolicy(Qt::StrongFocus);
  // A dialog to assistive technology; its overlay names it by its title.
  setAccessibleRole(*this, QAccessible::Dialog);
}

// Keys the focused control leaves unhandled arrive here. The keypad modifier is ignored because
// the keypad's Enter carries it, and auto-repeat is refused so that a key held down triggers an
// action once at most. Every key is accepted, also one without an action, so none travels on to
// the widgets behind.
void WorkspaceOverlayCard::keyPressEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (isReturn && plain && !event->isAutoRepeat() && defaultAction_) {
    defaultAction_();
  } else if (event->key() == Qt::Key_Escape && plain && !event->isAutoRepeat() && escapeAction_) {
    escapeAction_();
  }
  event->accept();
}

// Keeps Tab inside the card by walking its own ring of visible, enabled controls. It returns true
// in each case, since false would tell Qt that no widget was found here.
bool WorkspaceOverlayCard::focusNextPrevChild(bool next) {
  QList<QWidget*> ring;
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      ring.push_back(child);
    }
  }
  if (ring.isEmpty()) {
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  // In the order of the focus chain, which is the order the controls were made in.
  QList<QWidget*> ordered;
  for (QWidget* w = nextInFocusChain(); w != this && ordered.size() < ring.size(); w = w->nextInFocusChain()) {
    if (ring.contains(w)) ordered.push_back(w);
  }
  const qsizetype at = ordered.indexOf(QApplication::focusWidget());
  const qsizetype count = ordered.size();
  qsizetype target = 0;
  // No control of the ring has the focus, as when the card itself holds it: Tab enters at the
  // first, Shift+Tab at the last.
  if (at < 0) {
    target = next ? 0 : count - 1;
  } else {
    // Adding count - 1 steps back without going negative: with 3 controls, back from 0 is (0 + 2)
    // % 3 = 2, and forward from 2 is (2 + 1) % 3 = 0.
    target = (at + (next ? 1 : count - 1)) % count;
  }
  ordered[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void WorkspaceOverlayCard::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

WorkspaceOverlay::WorkspaceOverlay(int cardWidth, QWidget* parent) : InputVeil(parent), cardWidth_(cardWidth) {
  // Mouse events the veil leaves unhandled stop here instead of going up to the parent widget.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::NoFocus);
  card_ = new WorkspaceOverlayCard(this);
  layout_ = new QVBoxLayout(card_);
  layout_->setContentsMargins(kInset, kInset, kInset, kInset);
  layout_->setSpacing(kSpacing);
  card_->setFixedWidth(cardWidth_);
  card_->installEventFilter(this);
}

bool WorkspaceOverlay::eventFilter(QObject* watched, QEvent* event) {
  // A child's size hint changed (a longer text): the card takes its new height.
  if (watched == card_ && event->type() == QEvent::LayoutRequest) relayoutCard();
  return QWidget::eventFilter(watched, event);
}

void WorkspaceOverlay::setBackdrop(QImage backdrop) {
  backdrop_ = std::move(backdrop);
  material_ = QImage();
  update();
}

void WorkspaceOverlay::focusCard() {
  QWidget* preferred = preferredFocus();
  // Visibility is asked relative to the card, so a control counts even while the overlay itself is
  // not shown yet.
  if (preferred != nullptr && preferred->isVisibleTo(card_) && preferred->isEnabled()) {
    preferred->setFocus(Qt::OtherFocusReason);
  } else {
    card_->setFocus(Qt::OtherFocusReason);
  }
}

void WorkspaceOverlay::relayoutCard() {
  // The layouts' cached heights are stale until the posted layout request runs; the card is
  // measured now, for the text just set.
  for (QWidget* group : card_->findChildren<QWidget*>()) {
    if (group->layout() != nullptr) {
      group->layout()->invalidate();
      group->updateGeometry();
    }
  }
  layout_->invalidate();
  // Wrapped labels grow taller as the width shrinks, so the height is asked for the card's fixed
  // width.
  const int height =
      layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(cardWidth_) : layout_->totalSizeHint().height();
  const QRect geometry((width() - cardWidth_) / 2, (this->height() - height) / 2, cardWidth_, height);
  // An unchanged geometry keeps the rendered material, so a layout request that moves nothing
  // costs no new blur.
  if (geometry == card_->geometry()) return;
  card_->setGeometry(geometry);
  material_ = QImage();
  update();
}

void WorkspaceOverlay::resizeEvent(QResizeEvent*) { relayoutCard(); }

void WorkspaceOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), VornaPalette::withOpacity(Qt::black, kVeilOpacity));

  const QRectF cardRect = QRectF(card_->geometry());
  QPainterPath outline;
  outline.addRoundedRect(cardRect, kCornerRadius, kCornerRadius);
  // Drawn before the material, which then covers the part of the shadow under the card.
  shadows_.draw(painter, outline, DropShadow{VornaPalette::withOpacity(Qt::black, 0.36), 30, QPointF(0, 18)},
                devicePixelRatioF());
  if (material_.isNull()) material_ = renderMaterial(cardRect);
  painter.save();
  painter.setClipPath(outline);
  painter.drawImage(cardRect, material_);
  painter.restore();
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.12), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel inward, the line of width 1 lies wholly within the card's edge instead of
  // straddling it.
  painter.drawRoundedRect(cardRect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

QImage WorkspaceOverlay::renderMaterial(const QRectF& cardRect) const {
  // The blur is the costly part: it is made once per backdrop and card geometry, and each
  // repaint of the card's content (the percentage) only draws it back.
  QImage layer = makeLayer(cardRect, devicePixelRatioF());
  QPainter painter;
  beginLayerPainter(painter, layer, cardRect);
  painter.fillRect(cardRect, VornaPalette::panelBackground());
  drawMaterialVeil(painter, cardRect, backdrop_, QRectF(rect()), 1.0);
  // The painter lets go of the image before it is returned.
  painter.end();
  return layer;
}

}  // namespace vorna
