#pragma once

// The desktop notifications of Linux, on the session bus:
// - `org.freedesktop.Notifications` (GNOME Shell, Plasma, dunst, mako, ...): Notify with the
//   application's display name, its icon (the desktop entry's name, which is also given as
//   the "desktop-entry" hint), the actions "default" (raises the window) and, with files,
//   "Show in Folder"; the service's ActionInvoked signal is followed for the notices we sent;
// - in a sandbox (Flatpak), the Notification portal's AddNotification with the same content,
//   whose ActionInvoked arrives through the portal.
// A call that fails (no service) is dropped.
//
// Main thread only. `raise` and the revealer must outlive the notifier.

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>

#include "ui/workspace/DesktopNotifier.hpp"
#include "workspace/FileRevealer.hpp"

namespace vorna {

class DBusNotifier final : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  DBusNotifier(FileRevealer& revealer, std::function<void()> raise, QDBusConnection bus = QDBusConnection::sessionBus(),
               QObject* parent = nullptr);

  void notify(const DesktopNotice& notice) override;

  // Whether the app runs in a sandbox, where the portal carries its notifications.
  static bool sandboxed();

 private slots:
  void handleAction(uint id, const QString& action);
  void handleClosed(uint id, uint reason);
  void handlePortalAction(const QString& id, const QString& action, const QVariantList& parameters);

 private:
  void act(const std::vector<std::filesystem::path>& files, const QString& action);

  FileRevealer& revealer_;
  std::function<void()> raise_;
  QDBusConnection bus_;
  // The files of each notice still shown, by the server's id (the portal's: by ours).
  std::map<uint, std::vector<std::filesystem::path>> shown_;
  std::map<QString, std::vector<std::filesystem::path>> portalShown_;
  uint portalCount_ = 0;
};

}  // namespace vorna
