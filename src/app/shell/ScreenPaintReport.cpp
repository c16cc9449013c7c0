/*
 * Reports a page's first paint by way of an event filter. The constructor and each page change run
 * `watchPage`, which moves the one filter to the root's current page; `eventFilter` takes it off
 * at the first paint and queues the signal. A page replaced before it paints is not reported
 * unless it becomes current again.
 */
#include "app/shell/ScreenPaintReport.hpp"

#include <QEvent>
#include <cstdio>

#include "app/home/HomeScreen.hpp"
#include "app/shell/VornaRootView.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"

namespace vorna {

bool ScreenPaintReport::isRequested() { return !qEnvironmentVariableIsEmpty(kEnvironmentVariable); }

ScreenPaintReport::ScreenPaintReport(VornaRootView& root) : QObject(&root), root_(root) {
  connect(&root_, &VornaRootView::pageChanged, this, &ScreenPaintReport::watchPage);
  // The root may already show a page, for which no `pageChanged` would come.
  watchPage();
}

void ScreenPaintReport::printReports() {
  // Each call adds a connection, so a second call would print every report twice.
  connect(this, &ScreenPaintReport::screenPainted, this,
          [](const QString& screen, std::chrono::steady_clock::time_point when) {
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
            std::printf("vorna: %s painted %lld\n", qPrintable(screen), static_cast<long long>(nanoseconds.count()));
            // Standard output into a pipe is buffered, and a reader would otherwise get the line
            // late.
            std::fflush(stdout);
          });
}

QString ScreenPaintReport::screenName(const QObject& page) {
  if (qobject_cast<const HomeScreen*>(&page)) return QStringLiteral("home");
  if (qobject_cast<const RecordingWorkspaceView*>(&page)) return QStringLiteral("workspace");
  return QString::fromLatin1(page.metaObject()->className());
}

void ScreenPaintReport::watchPage() {
  // The QPointer is null once the page is destroyed, so a dead page is not touched.
  if (watched_) watched_->removeEventFilter(this);
  watched_ = root_.page();
  if (watched_) watched_->installEventFilter(this);
}

bool ScreenPaintReport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_ && event->type() == QEvent::Paint) {
    // Later paints of this page go unreported. The name is taken below while the page is alive, as
    // it may be gone when the queued call runs.
    watched->removeEventFilter(this);
    watched_ = nullptr;
    // The window is painted and flushed by the time the event loop takes the next turn.
    QMetaObject::invokeMethod(
        this, [this, screen = screenName(*watched)] { emit screenPainted(screen, std::chrono::steady_clock::now()); },
        Qt::QueuedConnection);
  }
  // The base returns false, so the page still gets its paint event.
  return QObject::eventFilter(watched, event);
}

}  // namespace vorna
