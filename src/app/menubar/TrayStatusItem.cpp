/*
 * Puts an icon with a one-entry menu into the desktop's tray and finds out, without blocking,
 * whether there is a tray to use. The host's constructor starts a coroutine that puts two D-Bus
 * questions to the watcher; its outcome goes into a flag, and the registered callback then tells
 * the listener to look again. `isAvailable` joins that flag with Qt's own check, and `makeItem`
 * builds items whose clicks and menu entry run the same callback.
 */
#include "app/menubar/TrayStatusItem.hpp"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusMessage>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/style/VornaPalette.hpp"

namespace vorna {

TrayStatusItem::TrayStatusItem(std::function<void()> onToggle)
    : menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
  applyDarkPalette(*menu_);
  // Captures a copy of `onToggle`, because the connection below moves the original away; the two
  // must stay in this order.
  QObject::connect(menu_->addAction(QString::fromLatin1(kShowControlsTitle)), &QAction::triggered, tray_.get(),
                   [onToggle] { onToggle(); });
  // QSystemTrayIcon does not take ownership of the menu, so `menu_` has to outlive it.
  tray_->setContextMenu(menu_.get());
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                   [onToggle = std::move(onToggle)](QSystemTrayIcon::ActivationReason reason) {
                     // Other reasons, such as the request for the context menu or a double click,
                     // do not toggle.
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

TrayStatusItemHost::TrayStatusItemHost(QDBusConnection bus, std::chrono::milliseconds answerWait) {
  static_cast<void>(askWatcher(std::move(bus), answerWait));
}

QCoro::Task<> TrayStatusItemHost::askWatcher(QDBusConnection bus, std::chrono::milliseconds answerWait) {
  // The host may be destroyed while the coroutine waits for a reply, so its members are touched
  // only after this pointer is checked.
  const QPointer<TrayStatusItemHost> self(this);
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  const QString path = QStringLiteral("/StatusNotifierWatcher");
  // An answer, an error of the watcher, or no watcher at all: anything but silence.
  const auto answered = [](const QDBusMessage& answer) {
    return answer.type() == QDBusMessage::ReplyMessage ||
           (answer.type() == QDBusMessage::ErrorMessage &&
            answer.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
            answer.errorName() != QLatin1String("org.freedesktop.DBus.Error.Timeout"));
  };
  // Stays true without a bus connection: there is no watcher to wait for. The coroutine then
  // finishes inside the constructor, before a callback can be registered.
  bool answers = true;
  if (bus.isConnected()) {
    // The two questions Qt asks: the watcher's interface, then whether a tray is registered.
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        watcher, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // Asking must not make the bus start a watcher that is not running.
    introspect.setAutoStartService(false);
    QDBusMessage registered = QDBusMessage::createMethodCall(
        watcher, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    registered << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    registered.setAutoStartService(false);
    const int wait = static_cast<int>(answerWait.count());
    answers = answered(co_await bus.asyncCall(introspect, wait));
    // Sent only after the first answer, with a wait of its own: at 5000 ms each, a first reply
    // after 4 s and then silence end the check after 9 s.
    if (answers) answers = answered(co_await bus.asyncCall(registered, wait));
  }
  if (!self) co_return;
  watcherAnswered_ = answers;
  if (changed_) changed_();
}

// The flag comes first, so Qt's check, which can block, is skipped while it is false.
bool TrayStatusItemHost::isAvailable() const { return watcherAnswered_ && QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<StatusItem> TrayStatusItemHost::makeItem(std::function<void()> onToggle) {
  return std::make_unique<TrayStatusItem>(std::move(onToggle));
}

}  // namespace vorna
