#include "ui/style/Popover.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

Popover::Popover(int width, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), width_(std::max(1, width)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(width_);
  setAccessibleRole(*this, QAccessible::Dialog);
}

void Popover::setContent(QWidget* content) {
  if (content_ == content) return;
  delete content_;
  content_ = content;
  if (content_) {
    content_->setParent(this);
    content_->show();
  }
  if (isVisible()) reposition();
}

int Popover::bodyHeight() const {
  if (!content_) return 0;
  if (content_->hasHeightForWidth()) return std::max(content_->heightForWidth(width_), 0);
  return std::max(content_->sizeHint().height(), content_->minimumSizeHint().height());
}

QRectF Popover::bodyRect() const {
  const double top = placement_ == Placement::below ? kArrowHeight : 0;
  return {0, top, static_cast<double>(width_), static_cast<double>(height()) - kArrowHeight};
}

void Popover::showFor(QWidget* anchor) {
  anchor_ = anchor;
  // The anchor opened it, though it may have lost the focus meanwhile (disabled while its
  // owner refreshed what the popover lists); an anchor that takes no focus leaves it where it is.
  opener_ = anchor;
  if (anchor == nullptr || (anchor->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) {
    opener_ = QApplication::focusWidget();
    if (opener_ == this || isAncestorOf(opener_)) opener_ = nullptr;
  }
  closedByOutsideClick_ = false;
  // Named after what opened it, unless its owner named it.
  if (anchor != nullptr && accessibleName().isEmpty()) {
    QAccessibleInterface* opener = QAccessible::queryAccessibleInterface(anchor);
    setAccessibleName(opener != nullptr ? opener->text(QAccessible::Name) : anchor->accessibleName());
  }
  reposition();
  show();
  raise();
  // Not activated: a popup takes the keyboard by its grab, and asking the window manager to
  // activate a window it does not manage has it give the activation back to the main window,
  // which a screen reader then announces while the keys go on to the popover.
  if (!content_) return;
  // Into the popover: its chosen option, else its first option (a picker's list comes after
  // its header's buttons), else its first control, else the content.
  QWidget* first = nullptr;
  QWidget* firstOption = nullptr;
  QWidget* chosen = nullptr;
  for (QWidget* child : content_->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(this) || !child->isEnabled() || (child->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) {
      continue;
    }
    if (first == nullptr) first = child;
    const auto* button = qobject_cast<QAbstractButton*>(child);
    if (button == nullptr || !button->isCheckable()) continue;
    if (firstOption == nullptr) firstOption = child;
    if (chosen == nullptr && button->isChecked()) chosen = child;
  }
  QWidget* target = chosen != nullptr ? chosen : firstOption;
  if (target == nullptr) target = first != nullptr ? first : content_;
  target->setFocus(Qt::PopupFocusReason);
}

void Popover::reposition() {
  const int natural = bodyHeight() + static_cast<int>(kArrowHeight);
  if (!anchor_) {
    setFixedHeight(natural);
    return;
  }

  const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
  QScreen* screen = anchor_->screen() ? anchor_->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(anchorRect.topLeft(), QSize(width_, natural));

  const int roomBelow = available.bottom() - anchorRect.bottom();
  const int roomAbove = anchorRect.top() - available.top();
  placement_ =
      natural <= roomBelow || (natural > roomAbove && roomBelow >= roomAbove) ? Placement::below : Placement::above;
  const int room = placement_ == Placement::below ? roomBelow : roomAbove;
  const int total = std::max(std::min(natural, room), static_cast<int>(kArrowHeight) + 1);
  setFixedHeight(total);
  const int centreX = anchorRect.left() + anchorRect.width() / 2;
  const int maxX = std::max(available.left(), available.right() + 1 - width_);
  const int x = std::clamp(centreX - width_ / 2, available.left(), maxX);
  const int y = placement_ == Placement::below ? anchorRect.bottom() + 1 : anchorRect.top() - total;
  move(x, y);

  const double tipX = std::clamp(static_cast<double>(centreX - x), kCornerRadius + kArrowWidth / 2,
                                 width_ - kCornerRadius - kArrowWidth / 2);
  arrowTip_ = placement_ == Placement::below ? QPointF(tipX, 0) : QPointF(tipX, total);
  if (content_) content_->setGeometry(bodyRect().toAlignedRect());
  update();
}

void Popover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF body = bodyRect().adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(body, kCornerRadius, kCornerRadius);
  QPainterPath arrow;
  const double direction = placement_ == Placement::below ? 1 : -1;
  arrow.moveTo(arrowTip_);
  arrow.lineTo(arrowTip_.x() - kArrowWidth / 2, arrowTip_.y() + direction * (kArrowHeight + 1));
  arrow.lineTo(arrowTip_.x() + kArrowWidth / 2, arrowTip_.y() + direction * (kArrowHeight + 1));
  arrow.closeSubpath();
  path = path.united(arrow);
  painter.fillPath(path, VornaPalette::rgb(0.13, 0.14, 0.16));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.12), 1));
  painter.drawPath(path);
}

void Popover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Popover::mousePressEvent(QMouseEvent* event) {
  // Qt closes a popup on a press outside it; the press then belongs to whatever is there.
  if (!rect().contains(event->position().toPoint())) closedByOutsideClick_ = true;
  QWidget::mousePressEvent(event);
}

void Popover::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (opener_ != nullptr && !closedByOutsideClick_) {
    // Once the popup has let the keyboard go back to its window; the owner may delete the
    // popover on `dismissed`, the opener may go meanwhile.
    QPointer<QWidget> opener = opener_;
    QTimer::singleShot(0, opener, [opener] {
      if (opener != nullptr && opener->isVisible() && opener->isEnabled()) opener->setFocus(Qt::PopupFocusReason);
    });
  }
  emit dismissed();
}

}  // namespace vorna
