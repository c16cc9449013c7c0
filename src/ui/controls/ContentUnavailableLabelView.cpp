/*
 * Stacks a title over a wrapping message on a rounded, translucent panel; the title can change in
 * place while the message stays as constructed.
 */
#include "ui/controls/ContentUnavailableLabelView.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

ContentUnavailableLabelView::ContentUnavailableLabelView(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(4);
  title_ = makeControlLabel(title, textFont(TextStyle::caption, TextWeight::semibold), primaryTextColor(), this);
  message_ = makeControlLabel(message, textFont(TextStyle::caption2, TextWeight::medium), secondaryTextColor(), this);
  // Wrapping makes the needed height depend on the width, so a narrower view needs more height for
  // the same message.
  message_->setWordWrap(true);
  column->addWidget(title_);
  column->addWidget(message_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ContentUnavailableLabelView::setTitle(const QString& title) {
  // An unchanged title is left alone, so callers can set it on every refresh without causing
  // needless label updates.
  if (title_->text() != title) title_->setText(title);
}

QString ContentUnavailableLabelView::title() const { return title_->text(); }

QString ContentUnavailableLabelView::message() const { return message_->text(); }

void ContentUnavailableLabelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), 8, 8);
  // White at 0.055 is an alpha of about 14 out of 255, so the surface behind still shows through.
  painter.fillPath(background, VornaPalette::withOpacity(Qt::white, 0.055));
}

}  // namespace vorna
