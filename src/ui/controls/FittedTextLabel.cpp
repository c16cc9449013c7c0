/*
 * Draws one text that is fitted to the widget's current width at paint time. Setting the text
 * normalises it, then asks for both a new layout and a repaint, while a colour change only
 * repaints. The size hints come from the unshrunk font, so fitting happens only when the layout
 * grants less room.
 */
#include "ui/controls/FittedTextLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/style/FittedText.hpp"

namespace vorna {

namespace {

QString oneParagraph(QString text) {
  // The pair goes first so that it becomes one space; the loop alone would make two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar breakCharacter : {QChar('\n'), QChar('\r'), QChar(0x2028), QChar(0x2029)})
    text.replace(breakCharacter, QChar(' '));
  return text;
}

}  // namespace

FittedTextLabel::FittedTextLabel(const QFont& font, const QColor& color, double minimumScale, int maxLines,
                                 QWidget* parent)
    : QWidget(parent), color_(color), minimumScale_(minimumScale), maxLines_(std::max(1, maxLines)) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedTextLabel::setText(const QString& text) {
  const QString shown = oneParagraph(text);
  // Compared after normalising, so "a\nb" following "a b" changes nothing.
  if (shown == text_) return;
  text_ = shown;
  // The text is painted by hand, so assistive tools learn it only through this name.
  setAccessibleName(text_);
  updateGeometry();
  update();
}

void FittedTextLabel::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QStringList FittedTextLabel::shownLines() const {
  // The arguments must match those in paintEvent, or the reported lines would differ from the
  // drawn ones.
  return fitText(text_, font(), width(), minimumScale_, maxLines_).lines;
}

QSize FittedTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double width = std::ceil(metrics.horizontalAdvance(text_));
  // Room for maxLines_ is reserved even when the text needs fewer, so the height stays put as the
  // text changes.
  return {static_cast<int>(width), static_cast<int>(std::ceil(metrics.lineSpacing() * maxLines_))};
}

QSize FittedTextLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FittedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color_);
  drawFittedText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                 fitText(text_, font(), width(), minimumScale_, maxLines_));
}

}  // namespace vorna
