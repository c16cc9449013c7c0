#pragma once

#include <QDBusConnection>
#include <QString>
#include <vector>

#include "capture/GlobalShortcuts.hpp"

namespace vorna::portal {

// Global shortcuts through KDE's own shortcut service, org.kde.kglobalaccel on the session bus
// (KWin hosts it on a Wayland session), as a KDE application registers its actions: each action
// is registered under the component `componentName`, its keys are set (the user's choice in
// Vorna, not one remembered by the desktop) and read back, and a press comes as the
// component's globalShortcutPressed signal. A combination the service did not give is
// reported: "Another app already uses ..." where another action holds it.
//
// The service is in-process in the compositor and answers at once, so `bind` asks it directly
// and `statesChanged` comes before `bind` returns. When this object goes, its actions are made
// inactive: the keys stay with the desktop's settings but reach nothing. Main thread.
class KGlobalAccelShortcuts final : public GlobalShortcutService {
  Q_OBJECT

 public:
  KGlobalAccelShortcuts(QDBusConnection bus, QString componentName);
  ~KGlobalAccelShortcuts() override;

  // Whether KDE's shortcut service is on `bus` inside KWin, the compositor, which sees every
  // key. (The service alone, started by some KDE program on another desktop, sees none on
  // Wayland.)
  static bool isOn(const QDBusConnection& bus);

  bool isOffered() const override { return true; }
  QString reach() const override;
  void bind(const std::vector<GlobalShortcut>& shortcuts) override;
  std::vector<GlobalShortcutState> states() const override { return states_; }

 private slots:
  void handlePressed(const QString& component, const QString& action, qlonglong timestamp);

 private:
  QStringList actionID(GlobalShortcutAction action) const;
  GlobalShortcutState bindOne(const GlobalShortcut& shortcut);

  QDBusConnection bus_;
  QString componentName_;
  QString componentPath_;
  std::vector<GlobalShortcutAction> registered_;
  std::vector<GlobalShortcutState> states_;
};

}  // namespace vorna::portal
