/*
 * Turns symbol names into tinted pixmaps and icons. Drawing and icon building both go through
 * symbolPixmap, which looks in QPixmapCache and on a miss has the SVG rendered and recoloured at
 * the exact pixel size. An unknown name gives a crossed box in place of the icon, so callers get a
 * picture either way.
 */
#include "ui/style/SymbolIcons.hpp"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QtGlobal>
#include <cmath>

#include "ui/style/SymbolIconTable.hpp"

// Resources of a static library are registered explicitly, once.
static void registerSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace vorna {

namespace {

void ensureResources() {
  // The local static runs the registration on the first call only; it has to come before an SVG is
  // opened from `:/symbols`.
  static const bool registered = (registerSymbolResources(), true);
  (void)registered;
}

QImage standIn(int size, const QColor& color) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke is a twelfth of the size but at least 1: 48 gives 4, 8 gives 1.
  const double w = std::max(1.0, size / 12.0);
  p.setPen(QPen(color, w));
  const QRectF box(w, w, size - 2 * w, size - 2 * w);
  p.drawRect(box);
  p.drawLine(box.topLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomLeft());
  return image;
}

QImage rendered(const QString& symbolName, int size, const QColor& color) {
  ensureResources();
  const char* file = symbolIconFile(symbolName.toStdString());
  if (file == nullptr) {
    // Each unknown name is logged once, however many sizes and colours it is asked for in.
    static QSet<QString> logged;
    if (!logged.contains(symbolName)) {
      logged.insert(symbolName);
      qWarning("Unknown interface symbol \"%s\": drawing a stand-in", qPrintable(symbolName));
    }
    return standIn(size, color);
  }
  QSvgRenderer renderer(QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(file)));
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QSizeF box = renderer.defaultSize();
  // An SVG without a size counts as 16 by 16. One of 16 by 12 in a size of 32 is fitted to 32 by
  // 24, starting 4 down.
  if (box.isEmpty()) box = QSizeF(16, 16);
  const QSizeF fitted = box.scaled(QSizeF(size, size), Qt::KeepAspectRatio);
  renderer.render(&p, QRectF(QPointF((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted));
  // SourceIn replaces the drawing's own colours with the tint but keeps its coverage, so soft
  // edges stay soft.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), color);
  return image;
}

}  // namespace

bool hasSymbol(const QString& symbolName) { return symbolIconFile(symbolName.toStdString()) != nullptr; }

QPixmap symbolPixmap(const QString& symbolName, int pixelSize, const QColor& color, double devicePixelRatio) {
  pixelSize = std::max(1, pixelSize);
  // The colour's alpha is part of the key, so a faded icon is cached apart from the full one. The
  // device pixel ratio is left out, as it does not change the pixels.
  const QString key = QStringLiteral("vorna-symbol:%1:%2:%3")
                          .arg(symbolName)
                          .arg(pixelSize)
                          .arg(color.rgba64().toArgb32(), 8, 16, QLatin1Char('0'));
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = QPixmap::fromImage(rendered(symbolName, pixelSize, color));
    QPixmapCache::insert(key, pixmap);
  }
  // Set after the insert, on this copy alone: the pixmap detaches, and the cached one keeps its
  // own ratio.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

void drawSymbol(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color) {
  const double side = std::min(rect.width(), rect.height());
  if (!(side > 0)) return;
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // The length of the transformed x axis, which a rotation leaves unchanged. A side of 16 at ratio
  // 2 and scale 1.5 renders 48 pixels, so the symbol stays sharp when zoomed.
  const double scale = std::hypot(painter.worldTransform().m11(), painter.worldTransform().m12());
  const int pixels = static_cast<int>(std::ceil(side * ratio * (scale > 0 ? scale : 1.0)));
  const QPixmap pixmap = symbolPixmap(symbolName, pixels, color);
  const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
  painter.restore();
}

QIcon symbolIcon(const QString& symbolName, const QColor& color, int logicalSize) {
  QIcon icon;
  QColor disabled = color;
  disabled.setAlphaF(color.alphaF() * 0.4f);
  // A logical size of 16 gives pixmaps of 16 and 32 pixels, from which QIcon picks for the screen.
  for (int ratio : {1, 2}) {
    icon.addPixmap(symbolPixmap(symbolName, logicalSize * ratio, color, ratio), QIcon::Normal);
    icon.addPixmap(symbolPixmap(symbolName, logicalSize * ratio, disabled, ratio), QIcon::Disabled);
  }
  return icon;
}

void setButtonSymbol(QAbstractButton& button, const QString& symbolName, const QColor& color, int logicalSize) {
  button.setIcon(symbolIcon(symbolName, color, logicalSize));
  button.setIconSize(QSize(logicalSize, logicalSize));
  button.setProperty(kSymbolNameProperty, symbolName);
}

QString sourceKindSymbol(SourceKind kind) {
  switch (kind) {
    case SourceKind::displayCapture:
      return QStringLiteral("display");
    case SourceKind::windowCapture:
      return QStringLiteral("rectangle.on.rectangle");
    case SourceKind::cameraCapture:
      return QStringLiteral("video");
  }
  // Reached only by a value outside the enum's cases above; the name is then empty.
  return {};
}

}  // namespace vorna
