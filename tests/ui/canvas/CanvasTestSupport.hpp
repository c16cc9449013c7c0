#pragma once

// Helpers of the canvas tests: pictures of solid colours with a marked corner, a shown
// canvas without animations, and pixel reading.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "support/WidgetGrabs.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {

// A picture of `color` with a white square of a tenth of its width in the top-left corner.
inline QImage markedPicture(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  QPainter p(&image);
  const int mark = std::max(1, size.width() / 10);
  p.fillRect(0, 0, mark, mark, Qt::white);
  return image;
}

inline double luminance(QRgb p) { return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p); }

inline SourceDefinition boundSource(SourceID slot, SourceKind kind, const char* name) {
  SourceDefinition source = SourceDefinition::placeholder(slot);
  source.kind = kind;
  source.displayName = std::string(name);
  return source;
}

// Inputs with nothing but a composition: no watermark, no callbacks.
inline PreviewCanvasInputs plainInputs(const CompositionState& composition = {}) {
  PreviewCanvasInputs inputs;
  inputs.composition = composition;
  inputs.watermarkSettings.isVisible = false;
  return inputs;
}

// A canvas shown at `size` with animations off.
struct ShownCanvas {
  PreviewCanvasView view;

  explicit ShownCanvas(QSize size) {
    applyVornaStyle(*qApp);
    view.setAnimationDurations(AnimationDurations::none());
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  // The canvas area as the user sees it.
  QImage grabCanvas() { return view.grab(view.canvasRect().toRect()).toImage().convertToFormat(QImage::Format_RGB32); }

  QPoint toWidget(QPointF canvasPoint) const { return (view.canvasRect().topLeft() + canvasPoint).toPoint(); }
};

}  // namespace vorna::test
