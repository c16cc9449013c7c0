#include "capture/portal/PortalParentWindow.hpp"

#include <QGuiApplication>
#include <QWindow>

namespace vorna::portal {

QString portalParentWindow(QWindow* window) {
  if (window == nullptr) return {};
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    return QStringLiteral("x11:%1").arg(static_cast<qulonglong>(window->winId()), 0, 16);
  }
  return {};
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
