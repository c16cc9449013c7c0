/*
 * Paints the accent buttons and the empty-state panel by hand instead of leaving them to the
 * widget style. Each paint event fills a rounded shape, strokes its border and, on a focused
 * button, adds the ring; the buttons then centre symbol and text as one block. The update button
 * computes its width from the same measures that its painting uses, so the two must change
 * together.
 */
#include "app/home/HomePanels.hpp"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// The keyboard focus on a panel filled with the accent: a white ring inside its edge, where an
// accent ring would vanish.
void drawFocusRing(QPainter& painter, const QRectF& area, double radius) {
  // The button's border covers the outermost pixel. With the area starting at 0.5, the ring's
  // centre line lies at 2 and its pen of 2 covers 1 to 3, so it begins just where the border ends.
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.9), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(area.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
}

}  // namespace

CreateProjectButton::CreateProjectButton(QWidget* parent) : QPushButton(QStringLiteral("Create Project"), parent) {
  setFixedHeight(180);
  setCursor(Qt::PointingHandCursor);
  // The button takes focus from the Tab key but not from a click, so pressing it with the mouse
  // does not pull the focus to it.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CreateProjectButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen of width 1 is centred on its path. The inset of half a pixel makes it cover whole pixels
  // and keeps it from being cut off at the widget's edge.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  const QColor& accent = VornaPalette::accent();
  // Only the top left end of the gradient answers to a press, dropping from 0.92 to 0.8.
  gradient.setColorAt(0.0, VornaPalette::withOpacity(accent, isDown() ? 0.8 : 0.92));
  gradient.setColorAt(0.5, VornaPalette::withOpacity(accent, 0.68));
  gradient.setColorAt(1.0, VornaPalette::withOpacity(accent, 0.82));
  const QPainterPath path = roundedPath(area, 8);
  painter.fillPath(path, gradient);
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.2), 1));
  painter.drawPath(path);
  if (hasFocus()) drawFocusRing(painter, area, 8);

  const QFont font = systemFont(28, TextWeight::bold);
  const QFontMetricsF metrics(font);
  const double symbolSize = 30;
  // Symbol, gap and text are centred together. With a text 200 wide the block is 246, so it starts
  // 123 left of the centre and the text starts 46 further on.
  const double width = symbolSize + 16 + metrics.horizontalAdvance(text());
  const double left = area.center().x() - width / 2;
  drawSymbol(painter, QRectF(left, area.center().y() - symbolSize / 2, symbolSize, symbolSize),
             QStringLiteral("plus.square.fill"), Qt::black);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The rectangle has the width of the whole block, 46 more than the text needs, so rounding in
  // the font metrics does not clip the last letter.
  painter.drawText(QRectF(left + symbolSize + 16, area.top(), width, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
}

EmptyProjectsPanel::EmptyProjectsPanel(QWidget* parent) : QWidget(parent) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(8);
  auto* symbol = new QLabel(this);
  // The size is given in device pixels: at a ratio of 2 the symbol of 28 is requested at 56, which
  // keeps it sharp.
  symbol->setPixmap(
      symbolPixmap(QStringLiteral("folder"), 28 * devicePixelRatio(), VornaPalette::accent(), devicePixelRatio()));
  auto* title = new QLabel(QStringLiteral("No Saved Projects"), this);
  title->setFont(textFont(TextStyle::headline));
  auto* hint = new QLabel(QStringLiteral("Create your first project and Vorna will save it here automatically."), this);
  hint->setFont(textFont(TextStyle::subheadline));
  QPalette secondary = hint->palette();
  secondary.setColor(QPalette::WindowText, VornaPalette::withOpacity(Qt::white, 0.55));
  hint->setPalette(secondary);
  stack->addWidget(symbol);
  stack->addWidget(title);
  stack->addWidget(hint);
}

void EmptyProjectsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
  painter.fillPath(path, VornaPalette::withOpacity(Qt::white, 0.045));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.06), 1));
  painter.drawPath(path);
}

UpdateButton::UpdateButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(systemFont(11, TextWeight::semibold));
  setVersion(std::nullopt);
}

// None and an empty text both give the wording without a version. The constructor calls this with
// none, so the button has its text, tooltip and accessible name from the start.
void UpdateButton::setVersion(const std::optional<QString>& version) {
  const bool known = version.has_value() && !version->isEmpty();
  setText(known ? QStringLiteral("Update ") + *version : QStringLiteral("Update"));
  const QString help = known ? QStringLiteral("Install Vorna ") + *version : QStringLiteral("Install Vorna update");
  setToolTip(help);
  setAccessibleName(help);
  // The preferred width depends on the text, so the layout has to ask sizeHint again.
  updateGeometry();
  update();
}

QSize UpdateButton::sizeHint() const {
  // Margin, symbol, gap, text and margin add up to 37 plus the text. A text 70 wide gives 107; one
  // of up to 49 stays at the minimum of 86.
  const int width = 8 + 13 + 8 + fontMetrics().horizontalAdvance(text()) + 8;
  return {std::max(86, width), 28};
}

void UpdateButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
  painter.fillPath(path, isDown() ? VornaPalette::accent().darker(115) : VornaPalette::accent());
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.22), 1));
  painter.drawPath(path);
  if (hasFocus()) drawFocusRing(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
  // The outer margins are left out here because centring yields them: at the preferred width of
  // 107 with a text of 70, the content is 91 and starts at 8. In a wider button the spare room is
  // split between both sides.
  const double contentWidth = 13 + 8 + fontMetrics().horizontalAdvance(text());
  const double left = (width() - contentWidth) / 2;
  drawSymbol(painter, QRectF(left, (height() - 13) / 2.0, 13, 13), QStringLiteral("arrow.down.circle.fill"), Qt::black);
  painter.setPen(Qt::black);
  painter.setFont(font());
  // 21 is the symbol's 13 plus the gap of 8, as in sizeHint.
  painter.drawText(QRectF(left + 21, 0, contentWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace vorna
