#pragma once

// The status item on QSystemTrayIcon: the tray of the desktop (a StatusNotifierItem host, or
// an XEmbed tray on X11, whichever Qt finds). A left click (Trigger) toggles; the context menu
// holds the one item "Show Controls", which does the same.
//
// Main thread only.

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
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

// Qt asks the desktop's StatusNotifierWatcher (org.kde.StatusNotifierWatcher on the session
// bus, which Plasma's and other desktops' trays serve) whether a tray is there, and waits up to
// Qt's 25 s a call for the answer, twice, on the main thread. So the host first asks the watcher
// the same two questions asynchronously, each within `kAnswerWait`: until they are answered
// there is no status area, and a watcher that does not answer in time leaves none (Qt is never
// asked then). Where no watcher runs, Qt looks for an XEmbed tray, which the X server answers.
// Main thread only.
class TrayStatusItemHost final : public QObject, public StatusItemHost {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kAnswerWait{5000};

  explicit TrayStatusItemHost(QDBusConnection bus = QDBusConnection::sessionBus(),
                              std::chrono::milliseconds answerWait = kAnswerWait);

  bool isAvailable() const override;
  void onAvailabilityChange(std::function<void()> changed) override { changed_ = std::move(changed); }
  std::unique_ptr<StatusItem> makeItem(std::function<void()> onToggle) override;

  // The watcher answered both questions, or no watcher runs: Qt's own check may be asked.
  bool watcherAnswered() const { return watcherAnswered_; }

 private:
  QCoro::Task<> askWatcher(QDBusConnection bus, std::chrono::milliseconds answerWait);

  bool watcherAnswered_ = false;
  std::function<void()> changed_;
};

}  // namespace vorna
