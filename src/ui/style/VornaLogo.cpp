/*
 * Draws the logo from an SVG held in the program's resources. One renderer, created on first use,
 * serves the painting function, the image and the widget, and its default size supplies the aspect
 * ratio that widths are derived from.
 */
#include "ui/style/VornaLogo.hpp"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

// Resources of a static library are registered explicitly, once.
static void registerLogoResources() { Q_INIT_RESOURCE(vorna_logo); }

namespace vorna {

namespace {

QSvgRenderer& logoRenderer() {
  // The resource has to be registered before the renderer opens its path, and local statics
  // initialise in the order they are reached.
  static const bool registered = (registerLogoResources(), true);
  (void)registered;
  static QSvgRenderer renderer(QStringLiteral(":/vorna-logo/vorna-logo.svg"));
  return renderer;
}

}  // namespace

QSizeF vornaLogoSize() { return QSizeF(logoRenderer().defaultSize()); }

void drawVornaLogo(QPainter& painter, const QRectF& frame) {
  const QSizeF fitted = vornaLogoSize().scaled(frame.size(), Qt::KeepAspectRatio);
  // Half the leftover space goes on each side: a 2:1 logo in a 100 by 100 frame becomes 100 by 50,
  // placed 25 below the top.
  const QRectF target(frame.x() + (frame.width() - fitted.width()) / 2,
                      frame.y() + (frame.height() - fitted.height()) / 2, fitted.width(), fitted.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  logoRenderer().render(&painter, target);
  painter.restore();
}

int vornaLogoWidth(int height) {
  const QSizeF size = vornaLogoSize();
  // Guards the division below; the fallback is a square.
  if (size.height() <= 0) return height;
  return std::max(1, static_cast<int>(std::lround(height * size.width() / size.height())));
}

QImage vornaLogoImage(int height) {
  QImage image(vornaLogoWidth(height), height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawVornaLogo(painter, QRectF(image.rect()));
  return image;
}

VornaLogoView::VornaLogoView(int height, QWidget* parent) : QWidget(parent) {
  setFixedSize(vornaLogoWidth(height), height);
  setAccessibleName(QStringLiteral("Vorna"));
}

QSize VornaLogoView::sizeHint() const { return {vornaLogoWidth(height()), height()}; }

void VornaLogoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawVornaLogo(painter, QRectF(rect()));
}

}  // namespace vorna
