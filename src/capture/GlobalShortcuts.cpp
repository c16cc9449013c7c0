#include "capture/GlobalShortcuts.hpp"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSettings>

#include "capture/DesktopSession.hpp"
#include "capture/portal/KGlobalAccelShortcuts.hpp"
#include "capture/portal/PortalGlobalShortcuts.hpp"
#include "capture/x11/X11GlobalShortcuts.hpp"

namespace vorna {

// Bindings checked against, none of them Ctrl+Alt+Shift+O or P: GNOME 43 (every key of mutter's,
// the shell's and the settings daemon's schemas: with Ctrl+Alt+Shift only R, its screen
// recorder, and arrows, Tab and Escape); KDE Plasma 5.27 (Ctrl+Alt+Shift+Del, PgUp and PgDown to
// leave the session, Ctrl+Alt+Esc, Ctrl+Alt+L, Ctrl+Alt+T); Xfce (Ctrl+Alt with arrows, Del,
// T, L and Escape).
std::vector<GlobalShortcut> defaultGlobalShortcuts() {
  return {GlobalShortcut{GlobalShortcutAction::record, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O)},
          GlobalShortcut{GlobalShortcutAction::pause, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P)}};
}

namespace {

QString settingsKey(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("GlobalShortcuts/record")
                                                : QStringLiteral("GlobalShortcuts/pause");
}

}  // namespace

std::vector<GlobalShortcut> savedGlobalShortcuts() { return savedGlobalShortcuts(QSettings()); }

std::vector<GlobalShortcut> savedGlobalShortcuts(const QSettings& settings) {
  std::vector<GlobalShortcut> shortcuts = defaultGlobalShortcuts();
  for (GlobalShortcut& shortcut : shortcuts) {
    const QVariant saved = settings.value(settingsKey(shortcut.action));
    if (saved.isValid()) shortcut.keys = QKeySequence::fromString(saved.toString(), QKeySequence::PortableText);
  }
  return shortcuts;
}

void saveGlobalShortcuts(const std::vector<GlobalShortcut>& shortcuts) {
  QSettings settings;
  for (const GlobalShortcut& shortcut : shortcuts)
    settings.setValue(settingsKey(shortcut.action), shortcut.keys.toString(QKeySequence::PortableText));
}

QString globalShortcutActionName(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("Record") : QStringLiteral("Pause");
}

bool isAllowedGlobalShortcut(const QKeySequence& keys) {
  if (keys.isEmpty()) return true;
  const QKeyCombination combination = keys[0];
  if (combination.key() >= Qt::Key_F1 && combination.key() <= Qt::Key_F35) return true;
  return (combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

QString globalShortcutWithoutModifierProblem(const QKeySequence& keys) {
  const QString text = keys.isEmpty() ? QString() : QKeySequence(keys[0]).toString(QKeySequence::NativeText);
  return QStringLiteral(
             "%1 alone would take that key from every app. Use it with Ctrl, Alt or Super, or choose a "
             "function key.")
      .arg(text);
}

QString globalShortcutRuleText() {
  return QStringLiteral("Each needs Ctrl, Alt or Super, or is a function key, so that other apps keep their keys.");
}

QString globalShortcutsNotOfferedText() {
  return QStringLiteral(
      "This desktop does not let apps use keys while another app is in front. Record and Pause work from "
      "Vorna's window only.");
}

std::unique_ptr<GlobalShortcutService> makeDesktopGlobalShortcutService() {
  if (currentDesktopSessionType() == DesktopSessionType::wayland) {
    // On KDE Plasma the portal's backend hands the keys to this same service, but Plasma 5.27
    // binds nothing through the portal for a program that is not sandboxed; the service itself
    // binds, and says which keys another action holds.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (portal::KGlobalAccelShortcuts::isOn(bus)) {
      const QString component = QGuiApplication::desktopFileName();
      return std::make_unique<portal::KGlobalAccelShortcuts>(bus,
                                                             component.isEmpty() ? QStringLiteral("vorna") : component);
    }
    return std::make_unique<portal::PortalGlobalShortcuts>(bus);
  }
  return std::make_unique<x11::X11GlobalShortcuts>();
}

}  // namespace vorna
