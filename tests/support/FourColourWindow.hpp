#pragma once

// A test window of four colours, one in each quarter, and where a picture of the whole window
// shows them: near each corner and in the middle of each quarter, as fractions of the picture's
// width and height.

#include <QColor>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <array>

namespace vorna::test {

class FourColourWindow : public QWidget {
 public:
  static constexpr QRgb kTopLeft = 0xd02020;
  static constexpr QRgb kTopRight = 0x20c040;
  static constexpr QRgb kBottomLeft = 0x2040e0;
  static constexpr QRgb kBottomRight = 0xf0f0f0;

  struct Options {
    bool frameless = false;     // no frame of ours: its surface is the window
    int repaintsPerSecond = 0;  // a live window, for a desktop that sends a window's picture as it paints
  };

  FourColourWindow() : FourColourWindow(Options{}) {}
  explicit FourColourWindow(Options options) {
    if (options.frameless) setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (options.repaintsPerSecond > 0) {
      connect(&ticks_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
      ticks_.start(1000 / options.repaintsPerSecond);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int left = width() / 2;
    const int top = height() / 2;
    painter.fillRect(0, 0, left, top, QColor(kTopLeft));
    painter.fillRect(left, 0, width() - left, top, QColor(kTopRight));
    painter.fillRect(0, top, left, height() - top, QColor(kBottomLeft));
    painter.fillRect(left, top, width() - left, height() - top, QColor(kBottomRight));
  }

 private:
  QTimer ticks_;
};

struct ColourProbe {
  double x;
  double y;
  QRgb colour;
};

constexpr std::array<ColourProbe, 8> kWholeWindowProbes = {{
    {0.02, 0.02, FourColourWindow::kTopLeft},
    {0.25, 0.25, FourColourWindow::kTopLeft},
    {0.98, 0.02, FourColourWindow::kTopRight},
    {0.75, 0.25, FourColourWindow::kTopRight},
    {0.02, 0.98, FourColourWindow::kBottomLeft},
    {0.25, 0.75, FourColourWindow::kBottomLeft},
    {0.98, 0.98, FourColourWindow::kBottomRight},
    {0.75, 0.75, FourColourWindow::kBottomRight},
}};

}  // namespace vorna::test
