#pragma once

// The status item on QSystemTrayIcon: the tray of the desktop (a StatusNotifierItem host, or
// an XEmbed tray on X11, whichever Qt finds). A left click (Trigger) toggles; the context menu
// holds the one item "Show Controls", which does the same.
//
// Main thread only.

#include <QPointer>
#include <memory>

#include "app/menubar/StatusItem.hpp"

class QMenu;
class QSystemTrayIcon;

namespace vorna {

class TrayStatusItem final : public StatusItem {
 public:
  static constexpr const char* kShowControlsTitle = "Show Controls";

  explicit TrayStatusItem(std::function<void()> onToggle);
  ~TrayStatusItem() override;

  void setIcon(const QIcon& icon) override;
  void setToolTip(const QString& text) override;
  QRect geometry() const override;

  QSystemTrayIcon& trayIcon() const { return *tray_; }
  QMenu& contextMenu() const { return *menu_; }

 private:
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
};

class TrayStatusItemHost final : public StatusItemHost {
 public:
  bool isAvailable() const override;
  std::unique_ptr<StatusItem> makeItem(std::function<void()> onToggle) override;
};

}  // namespace vorna
