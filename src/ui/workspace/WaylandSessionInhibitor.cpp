/*
 * Three inputs meet in `follow`: the window, the held activity and the window's own events.
 * `setWindow` and `hold` store their value before calling it, so they may come in either order.
 * The event filter drops the inhibitor before the surface goes and calls `follow` again once the
 * window shows.
 */
#include "ui/workspace/WaylandSessionInhibitor.hpp"

#include <QEvent>
#include <QPlatformSurfaceEvent>

#include "capture/portal/WaylandIdleInhibit.hpp"

namespace vorna {

WaylandSessionInhibitor::WaylandSessionInhibitor(QObject* parent) : QObject(parent) {}

WaylandSessionInhibitor::~WaylandSessionInhibitor() = default;

void WaylandSessionInhibitor::setWindow(QWindow* window) {
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  inhibit_.reset();
  window_ = window;
  if (window_) window_->installEventFilter(this);
  follow();
}

void WaylandSessionInhibitor::hold(std::optional<Activity> activity) {
  activity_ = activity;
  follow();
}

bool WaylandSessionInhibitor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Hide:
      // Sent before the window lets its surface go: the inhibitor goes first.
      inhibit_.reset();
      break;
    case QEvent::PlatformSurface:
      if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        inhibit_.reset();
      break;
    case QEvent::Show:
    case QEvent::Expose:
      follow();
      break;
    default:
      break;
  }
  // The filter only listens: the window still handles each event itself.
  return false;
}

void WaylandSessionInhibitor::follow() {
  if (!activity_ || !window_) {
    inhibit_.reset();
    return;
  }
  // Show and repeated Expose events all land here; an inhibitor already on the current surface is
  // kept.
  if (inhibit_ && inhibit_->isOnSurfaceOf(window_)) return;
  inhibit_.reset();
  inhibit_ = portal::WaylandIdleInhibit::inhibitWindow(window_);
}

}  // namespace vorna
