#include "app/shell/MainWindowPlacement.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "capture/portal/WaylandScreenScale.hpp"

namespace vorna {

namespace {

qint64 area(const QRect& rect) { return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height(); }

// What a desktop that tells no work area keeps at least off each side of the screen.
constexpr int kMinimumUnknownPanels = 96;

// The available areas of the current screens, the primary screen's first.
QList<QRect> availableAreas() {
  QList<QRect> areas;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) areas.append(screen->availableGeometry());
  }
  return areas;
}

}  // namespace

QRect keptOnScreen(const QRect& frame, const QList<QRect>& availableAreas) {
  if (availableAreas.isEmpty()) return frame;
  QRect target = availableAreas.front();
  qint64 shown = 0;
  for (const QRect& candidate : availableAreas) {
    const qint64 overlap = area(candidate.intersected(frame));
    if (overlap > shown) {
      shown = overlap;
      target = candidate;
    }
  }
  QRect kept(frame.topLeft(), frame.size().boundedTo(target.size()));
  kept.moveLeft(std::clamp(kept.left(), target.left(), target.right() + 1 - kept.width()));
  kept.moveTop(std::clamp(kept.top(), target.top(), target.bottom() + 1 - kept.height()));
  return kept;
}

QSize roomWithoutWorkArea(const QSize& screen) {
  const auto less = [](int side) { return std::max(0, side - std::max(kMinimumUnknownPanels, side / 10)); };
  return {less(screen.width()), less(screen.height())};
}

bool desktopPlacesWindows() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QSize frameRoom(const QScreen& screen) {
  const QRect available = screen.availableGeometry();
  // The room is in the window's units, which may be larger than the screen's (a compositor that
  // lays its outputs out in pixels while the window is scaled).
  const int units = portal::screenUnitsPerWindowUnit(screen);
  // Where the platform does tell a work area, that is the room.
  if (!desktopPlacesWindows() || available != screen.geometry()) return available.size() / units;
  return roomWithoutWorkArea(screen.size() / units);
}

QMargins frameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect content = window.geometry();
  return {content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
          frame.bottom() - content.bottom()};
}

WindowOpening windowOpening(const SavedWindowPlacement& saved, const QList<QRect>& availableAreas,
                            const std::optional<QSize>& room, const QMargins& frameMargins) {
  const QRect primary = availableAreas.isEmpty() ? QRect() : availableAreas.front();
  if (!room) {
    if (saved.size) {
      const QPoint position = saved.position.value_or(primary.topLeft());
      return {keptOnScreen(QRect(position, *saved.size), availableAreas), saved.maximized};
    }
    return {primary, saved.maximized};
  }
  // The desktop places the window: only its size is asked for, at the primary screen's corner.
  const QSize margins(frameMargins.left() + frameMargins.right(), frameMargins.top() + frameMargins.bottom());
  const QSize largest = (*room - margins).expandedTo(QSize(0, 0));
  const bool fits = saved.size && saved.size->width() <= largest.width() && saved.size->height() <= largest.height();
  if (fits) return {QRect(primary.topLeft(), *saved.size), saved.maximized};
  return {QRect(primary.topLeft(), saved.size ? saved.size->boundedTo(largest) : largest), true};
}

MainWindowPlacement::MainWindowPlacement(QWidget& window, QSettings& settings)
    : QObject(&window), window_(window), settings_(settings) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelay);
  connect(&saveTimer_, &QTimer::timeout, this, &MainWindowPlacement::save);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindowPlacement::saveNow);
  window_.installEventFilter(this);
}

SavedWindowPlacement MainWindowPlacement::read(const QSettings& settings) {
  SavedWindowPlacement saved;
  const QVariant size = settings.value(QLatin1String(kSizeKey));
  if (size.canConvert<QSize>() && size.toSize().isValid() && !size.toSize().isEmpty()) saved.size = size.toSize();
  const QVariant position = settings.value(QLatin1String(kPositionKey));
  if (position.canConvert<QPoint>() && position.isValid()) saved.position = position.toPoint();
  saved.maximized = settings.value(QLatin1String(kMaximizedKey), false).toBool();
  return saved;
}

namespace {

// The room of a window where the desktop places windows itself (`windowOpening`); none where
// windows go where they are put.
std::optional<QSize> roomOfUnplacedWindow() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!desktopPlacesWindows() || primary == nullptr) return std::nullopt;
  return frameRoom(*primary);
}

}  // namespace

void MainWindowPlacement::restoreAndShow() {
  restoring_ = true;
  const SavedWindowPlacement saved = read(settings_);
  const WindowOpening opening = windowOpening(saved, availableAreas(), roomOfUnplacedWindow(), frameMargins(window_));
  if (opening.frame.isValid()) {
    window_.resize(opening.frame.size().expandedTo(window_.minimumSize()));
    window_.move(opening.frame.topLeft());
  }
  // A maximised window is laid out by the window manager, frame and all.
  awaitingFrame_ = !opening.maximized;
  if (opening.maximized) {
    window_.showMaximized();
  } else {
    window_.show();
  }
  restoring_ = false;
  keepFrameOnScreen();
  save();
}

void MainWindowPlacement::keepFrameOnScreen() {
  if (!awaitingFrame_ || !window_.isVisible()) return;
  const QRect frame = window_.frameGeometry();
  const QRect content = window_.geometry();
  if (frame == content) return;  // not framed yet
  awaitingFrame_ = false;
  if ((window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) != 0) return;
  const QSize margins = frame.size() - content.size();
  if (const std::optional<QSize> room = roomOfUnplacedWindow()) {
    // The desktop places the frame; its size is made to fit the room.
    const QSize fitting = frame.size().boundedTo(*room);
    if (fitting != frame.size()) window_.resize((fitting - margins).expandedTo(window_.minimumSize()));
    return;
  }
  const QRect kept = keptOnScreen(frame, availableAreas());
  if (kept == frame) return;
  window_.resize((kept.size() - margins).expandedTo(window_.minimumSize()));
  window_.move(kept.topLeft());
}

bool MainWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        keepFrameOnScreen();
        if (!restoring_) saveTimer_.start();
        break;
      case QEvent::WindowStateChange:
        if (!restoring_) saveTimer_.start();
        break;
      case QEvent::Close:
        saveNow();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void MainWindowPlacement::saveNow() {
  if (saveTimer_.isActive()) save();
}

void MainWindowPlacement::save() {
  saveTimer_.stop();
  if (!window_.isVisible()) return;
  const Qt::WindowStates state = window_.windowState();
  if (state & Qt::WindowMinimized) return;
  const bool maximized = (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
  settings_.setValue(QLatin1String(kMaximizedKey), maximized);
  if (maximized) return;  // the size and place to come back to stay those of the normal window
  settings_.setValue(QLatin1String(kSizeKey), window_.size());
  settings_.setValue(QLatin1String(kPositionKey), window_.pos());
}

}  // namespace vorna
