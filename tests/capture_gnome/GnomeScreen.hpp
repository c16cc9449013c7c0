#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>

#include "GnomeRemoteDesktop.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/FrameImage.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/pipewire/PipeWireScreenCaptureStream.hpp"

namespace vorna::test {

// The scale of the session's monitor (scripts/with-gnome-session --scale): how many of the
// monitor's pixels one logical pixel takes.
inline double gnomeSessionScale() {
  bool ok = false;
  const double scale = qEnvironmentVariable("VORNA_GNOME_SESSION_SCALE").toDouble(&ok);
  return ok && scale > 0 ? scale : 1.0;
}

// Whether the session scales its monitor's framebuffer (mutter's `scale-monitor-framebuffer`,
// which scripts/with-gnome-session turns on for a fractional scale): windows are laid out in
// logical pixels and painted at the scale rounded up.
inline bool gnomeSessionScalesFramebuffers() {
  const double scale = gnomeSessionScale();
  return scale != std::floor(scale);
}

// What the session's monitor shows, read from the remote desktop's screen cast as any PipeWire
// client reads it (with our own stream), so that a test sees GNOME's dialog come and go.
class GnomeScreen {
 public:
  // Starts reading the monitor `desktop` casts, at `width` x `height`.
  bool start(const GnomeRemoteDesktop& desktop, int width, int height) {
    if (!desktop.monitorNode()) return false;
    ScreenStreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    configuration.minimumFrameIntervalMicroseconds = 1'000'000 / 30;
    stream_ = std::make_unique<pipewire::PipeWireScreenCaptureStream>(connectToPipeWire(), *desktop.monitorNode(),
                                                                      ScreenContentFilter::display(0, Rect()),
                                                                      configuration, log_.handlers());
    return true;
  }

  // A copy of the last picture, or a null image before the first.
  QImage picture() {
    std::lock_guard guard(log_.lock);
    return log_.latest ? frameImage(log_.latest->image).copy() : QImage();
  }

  // Waits until the picture satisfies `accept` (up to `timeout`); false when it never did.
  bool waitFor(const std::function<bool(const QImage&)>& accept,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return runEventsUntil(
        [&] {
          const QImage shown = picture();
          return !shown.isNull() && accept(shown);
        },
        timeout);
  }

 private:
  ScreenStreamLog log_;
  std::unique_ptr<pipewire::PipeWireScreenCaptureStream> stream_;
};

// A window that covers the monitor: one colour, still, or (`moving`) with a bar of another
// colour that crosses it once a second, repainted at the compositor's pace.
class ScreenFiller : public QWidget {
 public:
  static constexpr QRgb kBackground = 0x2080c0;
  static constexpr QRgb kBar = 0xf0c020;

  ScreenFiller() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&ticks_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    clock_.start();
  }

  void setMoving(bool moving) {
    moving_ = moving;
    if (moving) {
      ticks_.start(1000 / 60);
    } else {
      ticks_.stop();
    }
    update();
  }

  // Where the bar's left edge is at `elapsedMs` of a window `width` wide.
  static int barLeft(qint64 elapsedMs, int width) { return static_cast<int>((elapsedMs % 1000) * width / 1000); }
  static int barWidth(int width) { return width / 10; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kBackground));
    if (moving_) painter.fillRect(barLeft(clock_.elapsed(), width()), 0, barWidth(width()), height(), QColor(kBar));
  }

 private:
  bool moving_ = false;
  QTimer ticks_;
  QElapsedTimer clock_;
};

}  // namespace vorna::test
