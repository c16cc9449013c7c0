/*
 * Draws the form's buttons, text box and elided labels by hand instead of leaving them to the
 * platform style. The setters store a value and ask for a repaint; each paintEvent then works out
 * its layout afresh from the stored values and the current size. A text too long for its room is
 * shortened only for drawing, while the box and the label keep the whole text as their accessible
 * name. Wrapped text is measured and drawn in separate passes over QTextLayout, and both must use
 * the same font, width and wrap option, or the reported height would not match the lines drawn.
 */
#include "ui/workspace/ExportFormControls.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kRadius = 8;
constexpr int kBoxPadding = 12;

QPainterPath panel(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kRadius, kRadius);
  return path;
}

// The number of lines `text` takes at `width`, wrapped at words (anywhere in a long word).
int lineCount(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int count = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Setting the width is what fills the line with text; the next createLine goes on after the
    // last character it took.
    line.setLineWidth(width);
    ++count;
  }
  layout.endLayout();
  return count;
}

}  // namespace

QString elideMiddleToLines(const QString& text, const QFont& font, int width, int lines) {
  // Without any room the result is empty, not a lone ellipsis.
  if (width <= 0 || lines <= 0) return {};
  if (lineCount(text, font, width) <= lines) return text;
  // The most characters kept, half from each end, for which the text still fits.
  const QChar ellipsis(0x2026);
  // `low` is the largest count found to fit, `high` the largest not yet ruled out. Zero is not
  // tried: when no count fits, the ellipsis alone is returned, whether or not it fits.
  int low = 0, high = static_cast<int>(text.size());
  while (low < high) {
    // Rounded up so that `keep` is above `low` and each pass narrows the range: with low 4 and
    // high 5, rounding down would try 4 again without end.
    const int keep = (low + high + 1) / 2;
    // An odd count gives its extra character to the front: keep 7 takes 4 from the start and 3
    // from the end.
    const QString candidate = text.left((keep + 1) / 2) + ellipsis + text.right(keep / 2);
    if (lineCount(candidate, font, width) <= lines) {
      low = keep;
    } else {
      high = keep - 1;
    }
  }
  return text.left((low + 1) / 2) + ellipsis + text.right(low / 2);
}

FormPanelButton::FormPanelButton(QSize size, QWidget* parent) : QAbstractButton(parent), size_(size) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the button, but a click does not give it the focus.
  setFocusPolicy(Qt::TabFocus);
  // The title starts in the widget's font of this moment; a later setFont does not change it, only
  // setTitleFont does.
  titleFont_ = font();
}

void FormPanelButton::setColors(const QColor& fill, const QColor& foreground) {
  if (fill == fill_ && foreground == foreground_) return;
  fill_ = fill;
  foreground_ = foreground;
  update();
}

void FormPanelButton::setSymbol(const QString& symbolName, double side) {
  symbol_ = symbolName;
  symbolSide_ = side;
  setProperty(kSymbolNameProperty, symbolName);
  update();
}

void FormPanelButton::setTitleFont(const QFont& font) {
  titleFont_ = font;
  update();
}

void FormPanelButton::setDetail(const QString& text, const QFont& font, const QColor& color) {
  if (text == detail_ && font == detailFont_ && color == detailColor_) return;
  // The second line is the button's value (the preset's size): said with the button.
  if (text != detail_) setAccessibleDescription(text);
  detail_ = text;
  detailFont_ = font;
  detailColor_ = color;
  update();
}

void FormPanelButton::setHelp(const QString& help) {
  setToolTip(help);
  // Looks at the title as it is now, so a button that has one needs its setText before this call
  // to keep the title as its name.
  if (text().isEmpty()) setAccessibleName(help);
}

void FormPanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  QColor fill = fill_;
  // Pressed, a light fill turns darker and a dark one lighter, so the change shows on both.
  // Lightness ignores alpha: a faint translucent white counts as light.
  if (isDown()) fill = fill.lightnessF() > 0.5 ? fill.darker(115) : fill.lighter(140);
  painter.fillPath(panel(QRectF(rect())), fill);
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::accent(), 2));
    // Inset by half of the pen's width of 2, so that the whole ring lies inside the widget and is
    // not cut off at its edge.
    painter.drawPath(panel(QRectF(rect()).adjusted(1, 1, -1, -1)));
  }

  const QFontMetricsF titleMetrics(titleFont_);
  const QFontMetricsF detailMetrics(detailFont_);
  const bool hasSymbol = !symbol_.isEmpty();
  const bool hasTitle = !text().isEmpty();
  const double titleWidth = hasTitle ? titleMetrics.horizontalAdvance(text()) : 0;
  // Symbol and title are centred as one piece. On a button 120 wide, a symbol of 15 and a title of
  // 45 take 15 + 6 + 45 = 66, so the symbol starts at 27 and the title at 48.
  const double firstLineWidth = (hasSymbol ? symbolSide_ : 0) + (hasSymbol && hasTitle ? 6 : 0) + titleWidth;
  const double firstLineHeight = std::max(hasSymbol ? symbolSide_ : 0.0, hasTitle ? titleMetrics.height() : 0.0);
  const double detailHeight = detail_.isEmpty() ? 0 : 4 + detailMetrics.height();
  // Both lines are centred together: at height 56, a first line of 16 and a detail of 12 take 16 +
  // 4 + 12 = 32, so the top is 12 and the detail starts at 32.
  double top = (height() - firstLineHeight - detailHeight) / 2;
  // A first line wider than the button starts at the left edge, and the title is then elided at
  // its right end.
  double left = std::max(0.0, (width() - firstLineWidth) / 2);
  if (hasSymbol) {
    drawSymbol(painter, QRectF(left, top + (firstLineHeight - symbolSide_) / 2, symbolSide_, symbolSide_), symbol_,
               foreground_);
    left += symbolSide_ + (hasTitle ? 6 : 0);
  }
  if (hasTitle) {
    painter.setFont(titleFont_);
    painter.setPen(foreground_);
    const double available = width() - left;
    painter.drawText(QRectF(left, top, available, firstLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, available));
  }
  if (!detail_.isEmpty()) {
    painter.setFont(detailFont_);
    painter.setPen(detailColor_);
    painter.drawText(QRectF(0, top + firstLineHeight + 4, width(), detailMetrics.height()), Qt::AlignCenter, detail_);
  }
}

FormTextBox::FormTextBox(QWidget* parent) : QWidget(parent) { setAccessibleRole(*this, QAccessible::StaticText); }

void FormTextBox::setText(const QString& text, const QColor& color) {
  if (text == text_ && color == color_) return;
  text_ = text;
  color_ = color;
  setAccessibleName(text_);
  update();
}

QString FormTextBox::shownText() const {
  // The padding must match the one paintEvent draws with: a box 242 wide leaves 218 for the text.
  // Below a width of 24 the room is held at zero.
  return QFontMetricsF(font()).elidedText(text_, Qt::ElideMiddle, std::max(0, width() - 2 * kBoxPadding));
}

void FormTextBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, the outline of width 1 falls on whole pixels and stays sharp.
  const QPainterPath path = panel(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  painter.fillPath(path, VornaPalette::withOpacity(Qt::white, 0.08));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.08), 1));
  painter.drawPath(path);
  painter.setPen(color_);
  painter.setFont(font());
  painter.drawText(rect().adjusted(kBoxPadding, 0, -kBoxPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// At least one line, since elideMiddleToLines gives an empty text for zero lines.
MiddleElidedLabel::MiddleElidedLabel(int lines, QWidget* parent) : QWidget(parent), lines_(std::max(1, lines)) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleRole(*this, QAccessible::StaticText);
}

void MiddleElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  // The number of lines, and with it the height, depends on the text, so the layout has to ask
  // again.
  updateGeometry();
  update();
}

QString MiddleElidedLabel::shownText() const { return elideMiddleToLines(text_, font(), width(), lines_); }

int MiddleElidedLabel::heightForWidth(int width) const {
  const QString shown = elideMiddleToLines(text_, font(), width, lines_);
  // Counts the lines of the shortened text, as that is what is painted, and keeps the height of
  // one line when the width leaves nothing to show.
  const int lines = std::max(1, lineCount(shown, font(), width));
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines));
}

QSize MiddleElidedLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  // The hint is the whole text on a single line; in a narrower place the layout goes by
  // heightForWidth.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  QTextLayout layout(shownText(), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width());
    line.setPosition(QPointF(0, y));
    // Lines are not stacked by QTextLayout itself; without a position of its own each would be
    // drawn over the first.
    y += line.height();
  }
  layout.endLayout();
  layout.draw(&painter, QPointF(0, 0));
}

}  // namespace vorna
