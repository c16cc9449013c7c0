#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <vector>

#include "capture/GlobalShortcuts.hpp"

namespace vorna::portal {

// Global shortcuts on a Wayland desktop, through the GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), where the desktop offers one (KDE Plasma does;
// GNOME 43 does not). Each `bind` opens a session of its own (the one before is closed) and
// asks for the combinations as preferred triggers; the desktop answers with the triggers it
// gave. A shortcut it gave no trigger carries the problem: the desktop holds the combination
// for something else, or leaves the choice to its own settings, or (KDE Plasma 5.27 with
// xdg-desktop-portal 1.16, which knows no application id for a program that is not sandboxed)
// registers nothing at all. `activated` follows the portal's Activated signal of the session.
//
// Whether the portal is offered is learnt from its `version` property, asked for at
// construction; until the answer `isOffered` is true and a `bind` waits for it. Main thread.
class PortalGlobalShortcuts final : public GlobalShortcutService {
  Q_OBJECT

 public:
  explicit PortalGlobalShortcuts(QDBusConnection bus);
  ~PortalGlobalShortcuts() override;

  bool isOffered() const override { return isOffered_; }
  QString reach() const override;
  void bind(const std::vector<GlobalShortcut>& shortcuts) override;
  std::vector<GlobalShortcutState> states() const override { return states_; }

 private slots:
  void handleActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                       const QVariantMap& options);

 private:
  QCoro::Task<void> learnOffer();
  QCoro::Task<void> rebind(std::uint64_t generation);
  void closeSession();
  void answerNotOffered();

  QDBusConnection bus_;
  bool isOffered_ = true;
  bool isOfferKnown_ = false;
  std::vector<GlobalShortcut> wanted_;
  bool hasWanted_ = false;
  std::vector<GlobalShortcutState> states_;
  QString sessionPath_;
  std::uint64_t generation_ = 0;  // of the newest `bind`; an older one's answer is dropped
};

}  // namespace vorna::portal
