/*
 * Draws one line of text through fitText, run anew for the current width at each paint and each
 * query of what is shown, so no fitted result can go stale. The setters ignore an unchanged value
 * and otherwise request a new layout, a repaint or both, depending on what the value affects.
 */
#include "ui/timeline/TimelineFittedLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/style/FittedText.hpp"

namespace vorna {

TimelineFittedLabel::TimelineFittedLabel(QFont font, QColor colour, double minimumScale, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), colour_(std::move(colour)), minimumScale_(minimumScale) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TimelineFittedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void TimelineFittedLabel::setColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

// Affects only the minimum size hint, so the layout is told but nothing is repainted.
void TimelineFittedLabel::setKeepsWholeText(bool keeps) {
  if (keeps == keepsWholeText_) return;
  keepsWholeText_ = keeps;
  updateGeometry();
}

void TimelineFittedLabel::setReservedText(const QString& text) {
  if (text == reservedText_) return;
  reservedText_ = text;
  updateGeometry();
}

void TimelineFittedLabel::setHorizontalAlignment(Qt::Alignment alignment) {
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
  if (horizontal == horizontal_) return;
  horizontal_ = horizontal;
  update();
}

QString TimelineFittedLabel::shownText() const {
  const FittedText fitted = fitText(text_, font_, width(), minimumScale_);
  return fitted.lines.isEmpty() ? QString() : fitted.lines.front();
}

double TimelineFittedLabel::shownPixelSize() const {
  return fitText(text_, font_, width(), minimumScale_).font.pixelSize();
}

double TimelineFittedLabel::roomFor(const QFont& font) const {
  const QFontMetricsF metrics(font);
  return std::max(metrics.horizontalAdvance(text_), metrics.horizontalAdvance(reservedText_));
}

QSize TimelineFittedLabel::sizeHint() const {
  // Rounded up, since a width cut to whole points could be too small for the text and make it
  // shrink.
  return {static_cast<int>(std::ceil(roomFor(font_))), static_cast<int>(std::ceil(QFontMetricsF(font_).height()))};
}

QSize TimelineFittedLabel::minimumSizeHint() const {
  if (!keepsWholeText_) return {0, sizeHint().height()};
  QFont smallest = font_;
  // Rounded up to a whole pixel size: 11 at a scale of 0.75 is 8.25 and becomes 9. The font must
  // have its size set in pixels, as pixelSize() returns -1 for one set in points. The lower bound
  // of 1 is there because setPixelSize needs a positive size.
  smallest.setPixelSize(std::max(1, static_cast<int>(std::ceil(font_.pixelSize() * minimumScale_))));
  return {static_cast<int>(std::ceil(roomFor(smallest))) + 1, sizeHint().height()};
}

void TimelineFittedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(colour_);
  drawFittedText(p, rect(), horizontal_ | Qt::AlignVCenter, fitText(text_, font_, width(), minimumScale_));
}

}  // namespace vorna
