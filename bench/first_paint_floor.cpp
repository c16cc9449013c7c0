// vorna-first-paint-floor: the floor of the start-up benchmark. A minimal Qt Widgets program
// that shows one window, paints it, prints when that paint had reached the window
// ("floor: window painted NANOSECONDS" on the monotonic clock, as the application reports its
// screens) and quits. A harness, not a user feature.
//
// The window fills the available area of the primary screen, as the application's window
// does on its first start (and on every later one in the benchmark): the first paint of a
// window writes every pixel of a fresh backing store, which costs in proportion to its area.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class Window final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(24, 24, 27));
    if (reported_) return;
    reported_ = true;
    // As the application does: the time once the paint has gone to the window.
    QTimer::singleShot(0, this, [] {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("floor: window painted %lld\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      QCoreApplication::quit();
    });
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  Window window;
  window.setWindowTitle(QStringLiteral("First paint"));
  window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  window.show();
  return QApplication::exec();
}
