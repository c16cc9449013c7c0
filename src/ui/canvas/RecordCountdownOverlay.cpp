/*
 * Paints the countdown in layers within one scaled painter state: the veil, a black tint, then one
 * or two numbers. `presence` drives both the overall opacity and the scale, and each number's own
 * opacity multiplies on top of it. Numbers are turned into outlines, so that the same path serves
 * for the shadow and the white fill.
 */
#include "ui/canvas/RecordCountdownOverlay.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/style/DropShadowCache.hpp"
#include "ui/style/PaintHelpers.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

constexpr double kDigitSize = 132;
constexpr double kEnteringScale = 0.94;
const DropShadow kDigitShadow{QColor::fromRgbF(0, 0, 0, 0.55f), 28, QPointF(0, 14)};

void paintDigits(QPainter& painter, const QRectF& rect, int value, double opacity, DropShadowCache& shadows,
                 double devicePixelRatio) {
  // Written as a negated test so that NaN returns here too.
  if (!(opacity > 0)) return;
  const QFont font = systemFont(kDigitSize, TextWeight::black);
  QPainterPath text;
  text.addText(0, 0, font, countdownText(value));
  const QRectF bounds = text.boundingRect();
  // Text is laid out from a baseline origin, so the path is centred by the bounds of its outlines.
  text.translate(rect.center() - bounds.center());
  painter.save();
  // Multiplied, not replaced: at presence 0.5 a digit opacity of 0.4 paints at 0.2.
  painter.setOpacity(painter.opacity() * opacity);
  shadows.draw(painter, text, kDigitShadow, devicePixelRatio);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(text, Qt::white);
  painter.restore();
}

}  // namespace

QString countdownText(int value) { return QString::number(static_cast<long long>(value)); }

void paintRecordCountdownOverlay(QPainter& painter, const QRectF& rect, const CountdownAppearance& appearance,
                                 DropShadowCache& shadows, double devicePixelRatio) {
  const double presence = std::clamp(appearance.presence, 0.0, 1.0);
  if (!(presence > 0)) return;
  painter.save();
  painter.setOpacity(presence);
  // Presence 0.5 gives 0.94 + 0.06 * 0.5 = 0.97.
  const double scale = kEnteringScale + (1 - kEnteringScale) * presence;
  painter.translate(rect.center());
  painter.scale(scale, scale);
  painter.translate(-rect.center());
  // The material: the canvas beneath is already blurred; the veil adds its tint.
  drawMaterialVeil(painter, rect, QImage(), rect, 1.0);
  painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, 0.34f));
  const double progress = std::clamp(appearance.digitProgress, 0.0, 1.0);
  // At progress 0.25 the old number has opacity 0.75 and the new one 0.25. Without an old number
  // the new one is painted in full, whatever the progress.
  if (appearance.previousValue && progress < 1)
    paintDigits(painter, rect, *appearance.previousValue, 1 - progress, shadows, devicePixelRatio);
  paintDigits(painter, rect, appearance.value, appearance.previousValue ? progress : 1.0, shadows, devicePixelRatio);
  painter.restore();
}

}  // namespace vorna
