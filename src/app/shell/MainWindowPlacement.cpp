#include "app/shell/MainWindowPlacement.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace vorna {

namespace {

qint64 area(const QRect& rect) { return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height(); }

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

void MainWindowPlacement::restoreAndShow() {
  restoring_ = true;
  const SavedWindowPlacement saved = read(settings_);
  const QList<QRect> areas = availableAreas();
  QRect frame;
  if (saved.size) {
    const QPoint position = saved.position.value_or(areas.isEmpty() ? QPoint() : areas.front().topLeft());
    frame = keptOnScreen(QRect(position, *saved.size), areas);
  } else if (!areas.isEmpty()) {
    frame = areas.front();
  }
  if (frame.isValid()) {
    window_.resize(frame.size().expandedTo(window_.minimumSize()));
    window_.move(frame.topLeft());
  }
  // A maximised window is laid out by the window manager, frame and all.
  awaitingFrame_ = !saved.maximized;
  if (saved.maximized) {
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
  const QRect kept = keptOnScreen(frame, availableAreas());
  if (kept == frame) return;
  const QSize margins = frame.size() - content.size();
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
