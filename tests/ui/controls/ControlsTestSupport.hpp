#pragma once

// Helpers of the control tests: a shown widget in the dark style, grabs and pixel reading.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {

inline void useVornaStyle() { applyVornaStyle(*qApp); }

// Shows `widget` at `size` on the panel background and waits until it is on screen.
inline void showOnPanel(QWidget& widget, QSize size) {
  useVornaStyle();
  widget.setAutoFillBackground(true);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, VornaPalette::panelBackground());
  palette.setColor(widget.backgroundRole(), VornaPalette::panelBackground());
  widget.setPalette(palette);
  widget.resize(size);
  widget.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

inline QImage grabOf(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// `over` at `opacity` composited onto the opaque `under`.
inline QRgb blend(QColor over, double opacity, QColor under) {
  auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * opacity + b * (1 - opacity))); };
  return qRgb(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The centre of `child` in `root`'s coordinates.
inline QPoint centreIn(const QWidget& child, const QWidget& root) { return child.mapTo(&root, child.rect().center()); }

}  // namespace vorna::test
