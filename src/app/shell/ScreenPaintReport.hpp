#pragma once

// When a screen of the window first reached the display: for the start-up benchmark, which
// times the real program from its start to its first screen, and opening and closing a
// project to the next one; and for work put off until the first screen is on show.
//
// The report follows the root view's pages (the home screen, the workspace): each page, on
// its first paint, emits `screenPainted` once, with the time on the monotonic clock
// (`std::chrono::steady_clock`, which is CLOCK_MONOTONIC and so the same clock in every
// process of the machine). The time is taken once the paint has gone to the window: on the
// turn of the event loop after the page's paint event, which comes after the whole window
// (the page's children too) has been painted and flushed.
//
// `VornaApplication::start` makes one, and waits for the first report before it loads the
// media libraries. When the environment variable `kEnvironmentVariable` is set (to anything
// not empty), it also prints each report as one line on standard output: "vorna: home
// painted 123456789" (nanoseconds on that clock). Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>

namespace vorna {

class VornaRootView;

class ScreenPaintReport final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kEnvironmentVariable = "VORNA_REPORT_SCREEN_PAINTS";
  static bool isRequested();

  // Watches the root's current page and each page it shows later. Owned by `root`.
  explicit ScreenPaintReport(VornaRootView& root);

  // Also prints each report on standard output (see above).
  void printReports();

  // The name a page is reported under: "home", "workspace", or its class name.
  static QString screenName(const QObject& page);

 signals:
  void screenPainted(const QString& screen, std::chrono::steady_clock::time_point when);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchPage();

  VornaRootView& root_;
  QPointer<QObject> watched_;
};

}  // namespace vorna
