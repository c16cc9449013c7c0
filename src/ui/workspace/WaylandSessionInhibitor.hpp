#pragma once

// The session inhibitor of a Wayland compositor: an idle inhibitor of the compositor's
// idle-inhibit protocol on the surface of the application's main window while a take records
// or an export renders. It is what Sway and the other wlroots compositors honour, and what
// keeps swayidle and its kind from blanking or locking the screen; KWin honours it too. The
// compositor applies it while it shows the window: a window on another workspace or minimised
// does not keep the session awake.
//
// The window's surface is followed: hidden and shown again, the window has a new surface, and
// the inhibitor moves to it. Elsewhere (X11, a compositor without the protocol, no window
// yet) it holds nothing, and nothing is reported.
//
// Main thread only. `hold` asks the compositor at once and blocks at most
// `portal::WaylandIdleInhibit::kWait` while it looks for the protocol.

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>
#include <optional>

#include "workspace/SessionInhibitor.hpp"

namespace vorna {

namespace portal {
class WaylandIdleInhibit;
}

class WaylandSessionInhibitor final : public QObject, public SessionInhibitor {
  Q_OBJECT

 public:
  explicit WaylandSessionInhibitor(QObject* parent = nullptr);
  ~WaylandSessionInhibitor() override;

  // The window whose surface carries the inhibitor (the main window); none: no window.
  void setWindow(QWindow* window);
  void hold(std::optional<Activity> activity) override;

  // An inhibitor is on the window's surface now.
  bool holdsIdleInhibitor() const { return inhibit_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the inhibitor on the window's current surface while an activity is held, and takes
  // it away otherwise.
  void follow();

  QPointer<QWindow> window_;
  std::optional<Activity> activity_;
  std::unique_ptr<portal::WaylandIdleInhibit> inhibit_;
};

}  // namespace vorna
