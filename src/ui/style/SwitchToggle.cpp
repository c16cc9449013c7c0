/*
 * Paints a checkable button as a title and a pill, with the checked state, clicks and keys left to
 * QAbstractButton. pillRect decides where the pill goes: paintEvent places the pill, ring and knob
 * from it and ends the title short of it. The size hints add up the same constants, so a change to
 * one moves both.
 */
#include "ui/style/SwitchToggle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

SwitchToggle::SwitchToggle(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setText(title);
  setFont(textFont(TextStyle::caption, TextWeight::medium));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRectF SwitchToggle::pillRect() const {
  // In a widget 120 by 22 the pill starts at x = 120 - 3 - 28 = 89 and y = (22 - 16) / 2 = 3.
  return {width() - kRingRoom - kPillWidth, (height() - kPillHeight) / 2.0, kPillWidth, kPillHeight};
}

QSize SwitchToggle::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double titleWidth = text().isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(text())) + kTitleSpacing;
  // At least 16 + 2 * 3 = 22, which leaves the ring its room; a taller font wins.
  const double height = std::max(kPillHeight + 2 * kRingRoom, std::ceil(metrics.height()));
  return {static_cast<int>(std::ceil(titleWidth + kPillWidth + kRingRoom)), static_cast<int>(height)};
}

QSize SwitchToggle::minimumSizeHint() const {
  const double ellipsis = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…"));
  return {static_cast<int>(std::ceil(ellipsis + kTitleSpacing + kPillWidth + kRingRoom)), sizeHint().height()};
}

void SwitchToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.4);

  const QRectF pill = pillRect();
  if (!text().isEmpty()) {
    const QFontMetricsF metrics(font());
    const double available = std::max(0.0, pill.left() - kTitleSpacing);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, available));
  }

  const double radius = pill.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? VornaPalette::accent() : VornaPalette::withOpacity(Qt::white, 0.22));
  painter.drawRoundedRect(pill, radius, radius);
  if (hasFocus() && isEnabled()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    // The stroke of 2 runs from 0.5 to 2.5 outside the pill, within the 3 of kRingRoom; a wider
    // ring could be clipped.
    painter.drawRoundedRect(pill.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    painter.setPen(Qt::NoPen);
  }
  const double knob = pill.height() - 4;
  // The knob is 12 across with 2 around it: on, it starts 14 left of the pill's right end; off, 2
  // from its left.
  const double knobX = isChecked() ? pill.right() - 2 - knob : pill.left() + 2;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(knobX, pill.top() + 2, knob, knob));
}

void SwitchToggle::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QAbstractButton::changeEvent(event);
}

}  // namespace vorna
