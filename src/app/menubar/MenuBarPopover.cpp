#include "app/menubar/MenuBarPopover.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

QPoint popoverPosition(const QRect& item, QPoint pointer, const QRect& screen, QSize size) {
  QPoint at;
  if (item.isEmpty()) {
    at = QPoint(pointer.x() - size.width() / 2, pointer.y());
    if (at.y() + size.height() > screen.bottom() + 1) at.setY(pointer.y() - size.height());
  } else {
    at = QPoint(item.center().x() + 1 - size.width() / 2, item.bottom() + 1);
    if (at.y() + size.height() > screen.bottom() + 1) at.setY(item.top() - size.height());
  }
  at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
  return at;
}

MenuBarPopover::MenuBarPopover(MenuBarPopoverActions actions) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("MenuBarPopover"));
  setAttribute(Qt::WA_QuitOnClose, false);
  applyDarkPalette(*this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  content_ = new VornaMenuBarPopoverView(std::move(actions), this);
  layout->addWidget(content_);
  setFixedSize(VornaMenuBarPopoverView::kWidth, VornaMenuBarPopoverView::kHeight);
}

MenuBarPopover::~MenuBarPopover() = default;

void MenuBarPopover::showFor(const QRect& itemGeometry) {
  const QPoint pointer = QCursor::pos();
  QScreen* screen =
      itemGeometry.isEmpty() ? QGuiApplication::screenAt(pointer) : QGuiApplication::screenAt(itemGeometry.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  move(popoverPosition(itemGeometry, pointer, area, size()));
  show();
  raise();
  activateWindow();
}

void MenuBarPopover::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit closed();
}

}  // namespace vorna
