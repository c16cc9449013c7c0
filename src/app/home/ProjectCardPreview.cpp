/*
 * Paints the preview in layers from back to front: the gradient panel, the centred symbol, the
 * focus ring and, last, the badge. The setters only store a value and schedule a repaint when it
 * differs, so repeated calls with the same state cost no painting. Layout is worked out anew from
 * the widget's size and the badge font in each paint.
 */
#include "app/home/ProjectCardPreview.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

ProjectCardPreview::ProjectCardPreview(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProjectCardPreview::setBadgeText(const QString& text) {
  if (badgeText_ != text) {
    badgeText_ = text;
    update();
  }
}

void ProjectCardPreview::setShowsFocus(bool shows) {
  if (showsFocus_ != shows) {
    showsFocus_ = shows;
    update();
  }
}

void ProjectCardPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect());
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  gradient.setColorAt(0, VornaPalette::withOpacity(Qt::white, 0.1));
  gradient.setColorAt(1, VornaPalette::withOpacity(VornaPalette::panelBackground(), 0.92));
  QPainterPath panel;
  panel.addRoundedRect(area, 8, 8);
  painter.fillPath(panel, gradient);

  const QRectF symbol(area.center() - QPointF(18, 18), QSizeF(36, 36));
  drawSymbol(painter, symbol, QStringLiteral("rectangle.portrait.on.rectangle.portrait"),
             VornaPalette::withOpacity(Qt::white, 0.28));
  if (showsFocus_) {
    // The 2-wide pen is centred on its path, so insetting the path by 1 keeps the whole stroke
    // inside the widget. Radius 7 is the panel's 8 less that inset, which keeps the corners
    // parallel.
    painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.9), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 7, 7);
  }

  if (badgeText_.isEmpty()) {
    return;
  }
  const QFont font = textFont(TextStyle::caption, TextWeight::semibold);
  const QFontMetricsF metrics(font);
  const double iconSize = 11;
  // Padding, icon, gap, text, padding: a text 60 wide gives 8 + 11 + 4 + 60 + 8 = 91.
  const double width = 8 + iconSize + 4 + metrics.horizontalAdvance(badgeText_) + 8;
  const double height = std::max(metrics.height(), iconSize) + 8;
  const QRectF badge(8, 8, width, height);
  QPainterPath capsule;
  capsule.addRoundedRect(badge, height / 2, height / 2);
  painter.fillPath(capsule, VornaPalette::withOpacity(Qt::black, 0.54));
  const QColor orange = VornaPalette::systemOrange();
  drawSymbol(painter, QRectF(badge.left() + 8, badge.center().y() - iconSize / 2, iconSize, iconSize),
             QStringLiteral("exclamationmark.triangle.fill"), orange);
  painter.setFont(font);
  painter.setPen(orange);
  painter.drawText(
      QRectF(badge.left() + 8 + iconSize + 4, badge.top(), metrics.horizontalAdvance(badgeText_) + 1, height),
      Qt::AlignVCenter | Qt::AlignLeft, badgeText_);
}

}  // namespace vorna
