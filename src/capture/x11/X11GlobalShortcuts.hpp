#pragma once

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/GlobalShortcuts.hpp"

namespace vorna::x11 {

class XcbConnection;

// Global shortcuts on X11: a passive grab of each combination on the root window, over a
// connection of its own. The server matches a grab's modifiers exactly, so each combination is
// grabbed also with NumLock, CapsLock and both on. A grab another client holds is refused
// with BadAccess: that combination's state then says so, and none of its variants stays
// grabbed. A combination that `isAllowedGlobalShortcut` refuses is never grabbed: the grab
// would take that key from every client. Key presses are read from the connection's socket on
// the main thread.
class X11GlobalShortcuts final : public GlobalShortcutService {
  Q_OBJECT

 public:
  // Connects to `displayName` (nothing: the DISPLAY of the environment). Without an X
  // server, binds nothing and says so.
  explicit X11GlobalShortcuts(const std::optional<std::string>& displayName = std::nullopt);
  ~X11GlobalShortcuts() override;

  bool isOffered() const override { return connection_ != nullptr; }
  QString reach() const override;
  void bind(const std::vector<GlobalShortcut>& shortcuts) override;
  std::vector<GlobalShortcutState> states() const override { return states_; }

 private:
  struct Grab {
    GlobalShortcutAction action;
    xcb_keycode_t keycode;
    std::uint16_t modifiers;
  };

  void releaseGrabs();
  // Grabs every variant of one combination; the server's error code, with every variant let
  // go, when it refused one (BadAccess: another client holds it); 0 when all were granted.
  std::uint8_t grab(xcb_keycode_t keycode, std::uint16_t modifiers, std::vector<Grab>& made,
                    GlobalShortcutAction action);
  void readEvents();

  std::unique_ptr<XcbConnection> connection_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<Grab> grabs_;
  std::vector<GlobalShortcutState> states_;
  std::uint16_t ignoredModifiers_ = 0;  // NumLock and CapsLock
};

}  // namespace vorna::x11
