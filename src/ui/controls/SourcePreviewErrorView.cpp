/*
 * Lays out the symbol, the message and the gear, and paints the backgrounds behind them itself.
 * setState() decides the text and whether the gear shows, and a click on the gear is passed on as
 * a signal. A widget paints before its children, so the gear's tile ends up under its icon.
 */
#include "ui/controls/SourcePreviewErrorView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

SourcePreviewErrorView::SourcePreviewErrorView(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  const QFont font = textFont(TextStyle::caption, TextWeight::medium);
  auto* warning = new SymbolIconLabel(QStringLiteral("exclamationmark.triangle.fill"), this);
  warning->setColor(VornaPalette::warning());
  // Scales the symbol with the text, so a 12 pixel font gives 14.4. The font must be sized in
  // pixels, because pixelSize() is -1 for one sized in points.
  warning->setIconSize(font.pixelSize() * 1.2);
  message_ = new FittedTextLabel(font, secondaryTextColor(), 1.0, 2, this);
  settings_ = new IconTileButton(QStringLiteral("gearshape"),
                                 IconTileButton::Look{24, 8, 13, 0, 0, VornaPalette::warning()}, this);
  settings_->setFixedSize(28, 24);
  settings_->setHelp(QStringLiteral("Open privacy settings"));
  connect(settings_, &QAbstractButton::clicked, this, &SourcePreviewErrorView::openSettings);
  row->addWidget(warning);
  row->addWidget(message_, 1);
  row->addSpacing(8);
  row->addWidget(settings_);
}

void SourcePreviewErrorView::setState(const QString& message, bool canOpenSettings) {
  message_->setText(message);
  // The two are equal exactly when a change is due: hidden but wanted, or shown but unwanted.
  // isHidden() is used because isVisible() is also false while a parent is hidden.
  if (settings_->isHidden() == canOpenSettings) settings_->setVisible(canOpenSettings);
}

void SourcePreviewErrorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath strip;
  // The half pixel inset keeps the 1 wide stroke inside the widget.
  strip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(strip, VornaPalette::withOpacity(VornaPalette::warning(), 0.1));
  painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::warning(), 0.16), 1));
  painter.drawPath(strip);
  if (settings_->isVisible()) {
    // The gear's own tile: orange at 0.12.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(settings_->geometry()), 8, 8);
    painter.fillPath(tile, VornaPalette::withOpacity(VornaPalette::warning(), 0.12));
  }
}

}  // namespace vorna
