#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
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
// The service is asked without ever blocking the main thread: `bind` returns at once, and the
// answer comes through `statesChanged` once the service has answered every step. A step it does
// not answer within `answerWait` ends that bind: every action's state then says the shortcuts
// cannot be reached, and nothing more is asked of it until the next `bind`. A newer `bind`
// overtakes an older one, whose answers are dropped. When this object goes, its actions are
// made inactive: the keys stay with the desktop's settings but reach nothing. Main thread.
class KGlobalAccelShortcuts final : public GlobalShortcutService {
  Q_OBJECT

 public:
  // KWin answers within milliseconds; a busy machine may hold it up for a second or two.
  static constexpr std::chrono::milliseconds kAnswerWait{5000};

  KGlobalAccelShortcuts(QDBusConnection bus, QString componentName, std::chrono::milliseconds answerWait = kAnswerWait);
  ~KGlobalAccelShortcuts() override;

  // Whether KDE's shortcut service is on `bus` inside KWin, the compositor, which sees every
  // key. (The service alone, started by some KDE program on another desktop, sees none on
  // Wayland.) Asks the bus itself, never the service.
  static bool isOn(const QDBusConnection& bus);

  bool isOffered() const override { return true; }
  QString reach() const override;
  void bind(const std::vector<GlobalShortcut>& shortcuts) override;
  std::vector<GlobalShortcutState> states() const override { return states_; }

 private slots:
  void handlePressed(const QString& component, const QString& action, qlonglong timestamp);

 private:
  QStringList actionID(GlobalShortcutAction action) const;
  // Binds the keys of `shortcuts` for the bind of `generation`; drops everything once a newer
  // bind (or the destructor) overtook it.
  QCoro::Task<> rebind(std::uint64_t generation, std::vector<GlobalShortcut> shortcuts);
  // One action's keys; none where the service did not answer in time or the bind was
  // overtaken.
  QCoro::Task<std::optional<GlobalShortcutState>> bindOne(std::uint64_t generation, GlobalShortcut shortcut);
  // The service's answer to `call`, or an error after `answerWait_`.
  QCoro::Task<QDBusMessage> ask(QDBusMessage call);
  bool isCurrent(std::uint64_t generation) const { return generation == generation_; }

  QDBusConnection bus_;
  QString componentName_;
  std::chrono::milliseconds answerWait_;
  QString componentPath_;
  std::vector<GlobalShortcutAction> registered_;
  std::vector<GlobalShortcutState> states_;
  std::uint64_t generation_ = 0;  // of the newest `bind`
};

}  // namespace vorna::portal
