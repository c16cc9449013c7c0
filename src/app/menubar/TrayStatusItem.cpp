#include "app/menubar/TrayStatusItem.hpp"

#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/style/VornaPalette.hpp"

namespace vorna {

TrayStatusItem::TrayStatusItem(std::function<void()> onToggle)
    : menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
  applyDarkPalette(*menu_);
  QObject::connect(menu_->addAction(QString::fromLatin1(kShowControlsTitle)), &QAction::triggered, tray_.get(),
                   [onToggle] { onToggle(); });
  tray_->setContextMenu(menu_.get());
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                   [onToggle = std::move(onToggle)](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger) onToggle();
                   });
}

TrayStatusItem::~TrayStatusItem() {
  tray_->hide();
  // The icon goes before the menu it refers to.
  tray_.reset();
}

void TrayStatusItem::setIcon(const QIcon& icon) {
  tray_->setIcon(icon);
  // Shown once it has an icon: Qt warns about an item without one.
  if (!tray_->isVisible()) tray_->show();
}

void TrayStatusItem::setToolTip(const QString& text) { tray_->setToolTip(text); }

QRect TrayStatusItem::geometry() const { return tray_->geometry(); }

bool TrayStatusItemHost::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<StatusItem> TrayStatusItemHost::makeItem(std::function<void()> onToggle) {
  return std::make_unique<TrayStatusItem>(std::move(onToggle));
}

}  // namespace vorna
