/*
 * Answers each question from Qt's current state and keeps nothing between calls. Screen and window
 * rectangles alike pass through one conversion to the window system's pixels, so they can be
 * compared with each other.
 */
#include "capture/QtScreenEnvironment.hpp"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

namespace vorna {

namespace {

// `logical` on `screen`, in the window system's pixels.
Rect nativeRect(const QRect& logical, const QScreen* screen) {
  if (screen == nullptr) return Rect(logical.x(), logical.y(), logical.width(), logical.height());
  const double ratio = screen->devicePixelRatio();
  const QPoint origin = screen->geometry().topLeft();
  // Only the offset from the screen's corner is scaled. On a screen at x = 1920 with ratio 2, a
  // window at x = 2020, 300 wide, becomes 1920 + 100 * 2 = 2120, 600 wide.
  return Rect(origin.x() + (logical.x() - origin.x()) * ratio, origin.y() + (logical.y() - origin.y()) * ratio,
              logical.width() * ratio, logical.height() * ratio);
}

ScreenGeometry geometryOf(const QScreen* screen) {
  return {nativeRect(screen->geometry(), screen), nativeRect(screen->availableGeometry(), screen)};
}

}  // namespace

std::vector<ScreenGeometry> QtScreenEnvironment::screens() {
  std::vector<ScreenGeometry> result;
  for (const QScreen* screen : QGuiApplication::screens()) result.push_back(geometryOf(screen));
  return result;
}

std::optional<ScreenGeometry> QtScreenEnvironment::mainScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return geometryOf(screen);
}

std::optional<ApplicationWindowGeometry> QtScreenEnvironment::applicationWindow() {
  const QWindow* window = QGuiApplication::focusWindow();
  if (window == nullptr) {
    // No window of ours has the focus, as when another application is active: the first visible
    // one in Qt's list stands in.
    for (const QWindow* candidate : QGuiApplication::topLevelWindows()) {
      if (candidate->isVisible()) {
        window = candidate;
        break;
      }
    }
  }
  if (window == nullptr) return std::nullopt;
  const QScreen* screen = window->screen();
  // The frame geometry includes the window manager's title bar and borders. Without a screen the
  // rectangle stays unscaled and `screen` stays empty.
  ApplicationWindowGeometry result{nativeRect(window->frameGeometry(), screen), std::nullopt};
  if (screen != nullptr) result.screen = geometryOf(screen);
  return result;
}

bool QtScreenEnvironment::isAppFullScreen() {
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->windowStates().testFlag(Qt::WindowFullScreen)) return true;
  }
  return false;
}

}  // namespace vorna
