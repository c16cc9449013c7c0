#include "ui/workspace/WorkspaceOverlay.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/PaintHelpers.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

WorkspaceOverlayCard::WorkspaceOverlayCard(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void WorkspaceOverlayCard::keyPressEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (isReturn && plain && !event->isAutoRepeat() && defaultAction_) {
    defaultAction_();
  }
  event->accept();
}

void WorkspaceOverlayCard::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

WorkspaceOverlay::WorkspaceOverlay(int cardWidth, QWidget* parent) : InputVeil(parent), cardWidth_(cardWidth) {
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

void WorkspaceOverlay::focusCard() { card_->setFocus(Qt::OtherFocusReason); }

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
  const int height =
      layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(cardWidth_) : layout_->totalSizeHint().height();
  const QRect geometry((width() - cardWidth_) / 2, (this->height() - height) / 2, cardWidth_, height);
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
  shadows_.draw(painter, outline, DropShadow{VornaPalette::withOpacity(Qt::black, 0.36), 30, QPointF(0, 18)},
                devicePixelRatioF());
  if (material_.isNull()) material_ = renderMaterial(cardRect);
  painter.save();
  painter.setClipPath(outline);
  painter.drawImage(cardRect, material_);
  painter.restore();
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.12), 1));
  painter.setBrush(Qt::NoBrush);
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
  painter.end();
  return layer;
}

}  // namespace vorna
