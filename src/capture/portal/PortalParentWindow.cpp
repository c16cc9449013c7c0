#include "capture/portal/PortalParentWindow.hpp"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QWindow>

#include "capture/portal/WaylandToplevelExport.hpp"

namespace vorna::portal {

namespace {

// Only a shown toplevel has a surface the compositor lets us export: a popup or tooltip has
// another role, and a hidden window no surface (or no role) at all.
bool exportable(QWindow* window) {
  return window->isTopLevel() && window->isVisible() && window->isExposed() && window->type() != Qt::Popup &&
         window->type() != Qt::ToolTip;
}

}  // namespace

PortalParentWindow::PortalParentWindow() = default;
PortalParentWindow::~PortalParentWindow() {
  // The Wayland connection ends with the application, and the export with it: nothing is left
  // to withdraw it on.
  if (qGuiApp == nullptr) static_cast<void>(export_.release());
}
PortalParentWindow::PortalParentWindow(PortalParentWindow&&) noexcept = default;
PortalParentWindow& PortalParentWindow::operator=(PortalParentWindow&&) noexcept = default;

PortalParentWindow::PortalParentWindow(QWindow* window, std::chrono::milliseconds handleWait) {
  if (window == nullptr || qGuiApp == nullptr) return;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    identifier_ = QStringLiteral("x11:%1").arg(static_cast<qulonglong>(window->winId()), 0, 16);
    return;
  }
  if (!platform.startsWith(QLatin1String("wayland")) || !exportable(window)) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr) return;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
  export_ = WaylandToplevelExport::exportSurface(display, surface, handleWait);
  if (export_) identifier_ = QStringLiteral("wayland:") + export_->handle();
}

QWindow* activeTopLevelWindow() {
  if (qGuiApp == nullptr) return nullptr;
  QWindow* window = QGuiApplication::focusWindow();
  while (window != nullptr && window->transientParent() != nullptr) window = window->transientParent();
  if (window != nullptr) return window;
  for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
    if (candidate->isVisible() && candidate->type() != Qt::Popup && candidate->type() != Qt::ToolTip) return candidate;
  }
  return nullptr;
}

}  // namespace vorna::portal
