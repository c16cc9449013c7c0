#pragma once

// The application's item in the desktop's status area (the system tray): the small interface
// the menu-bar controller drives, so that tests can stand in for a tray host. The real one is
// `TrayStatusItemHost` over QSystemTrayIcon.
//
// Main thread only. An item shows from `makeItem` until it is destroyed.

#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace vorna {

class StatusItem {
 public:
  virtual ~StatusItem() = default;

  virtual void setIcon(const QIcon& icon) = 0;
  virtual void setToolTip(const QString& text) = 0;
  // The item's place on screen in global coordinates; empty when the host does not say.
  virtual QRect geometry() const = 0;
};

class StatusItemHost {
 public:
  virtual ~StatusItemHost() = default;

  // Whether the desktop has a status area now. Without one no item is made.
  virtual bool isAvailable() const = 0;
  // Runs `changed` whenever `isAvailable` may have changed (a host that learns it
  // asynchronously); never for a host that knows it at once.
  virtual void onAvailabilityChange(std::function<void()> changed) { static_cast<void>(changed); }
  // A new item, shown at once. `onToggle` runs on each click on it, and from its one-item
  // context menu "Show Controls" for hosts that only open menus.
  virtual std::unique_ptr<StatusItem> makeItem(std::function<void()> onToggle) = 0;
};

}  // namespace vorna
