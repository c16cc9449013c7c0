/*
 * Draws the split options and reports clicks on them through onSelect_. A click leaves the checked
 * state alone, because nextCheckState() is empty; the owner answers by calling setState(), which
 * sets every button anew. Since setChecked() does not emit clicked, that call cannot report back
 * and loop.
 */
#include "ui/controls/SplitValueControlRow.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualWidthWrappingHStack.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

SplitOptionButton::SplitOptionButton(SplitValue value, QWidget* parent) : QAbstractButton(parent), value_(value) {
  setText(QString::number(splitPercent(value)));
  setCheckable(true);
  setFont(textFont(TextStyle::caption, TextWeight::semibold));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SplitOptionButton::setDim(bool dim) {
  if (dim == isDim_) return;
  isDim_ = dim;
  // Qt repaints by itself when the checked state changes but knows nothing of isDim_, so the
  // repaint is asked for here.
  update();
}

QSize SplitOptionButton::sizeHint() const { return {48, 36}; }

void SplitOptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Dim wins over checked, so a dim button gets neither the accent fill nor the white stroke.
  const bool selected = isChecked() && !isDim_;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QColor fill = isDim_     ? VornaPalette::withOpacity(Qt::white, 0.055)
                      : selected ? VornaPalette::withOpacity(VornaPalette::accent(), 0.78)
                                 : VornaPalette::withOpacity(Qt::white, 0.08);
  painter.fillPath(shape, fill);
  if (selected) {
    painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.22), 1));
    painter.drawPath(shape);
  }
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    // A pen 2 wide on an inset of 1 covers the outermost 2 pixels without being clipped. The
    // radius drops from 8 to 7 with the inset, which keeps the ring parallel to the corner.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  }
  // Leaves 4 on each side: a width of 48 gives 40 for the text. The minimum width is 0, so a
  // button narrower than 8 would otherwise pass a negative width.
  const FittedText title = fitText(text(), font(), std::max(0.0, width() - 8.0), 0.84);
  painter.setPen(Qt::white);
  drawFittedText(painter, QRectF(rect()), Qt::AlignCenter, title);
}

SplitValueControlRow::SplitValueControlRow(SourceID sourceID, std::function<void(SplitValue)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  setAccessibleName(sourceID == SourceID::source1 ? QStringLiteral("Source 1 split percentage")
                                                  : QStringLiteral("Source 2 split percentage"));
  setAccessibleChoiceGroup(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(makeControlLabel(QStringLiteral("Split"), textFont(TextStyle::caption, TextWeight::medium),
                                     secondaryTextColor(), this));
  auto* cells = new EqualWidthWrappingHStack({8, 8, 48});
  column->addLayout(cells);
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    auto* button = new SplitOptionButton(kOptions[i], this);
    // The value is captured per button, while the callback is read from the row at the click and
    // skipped when empty.
    connect(button, &QAbstractButton::clicked, this, [this, value = kOptions[i]] {
      if (onSelect_) onSelect_(value);
    });
    cells->addWidget(button);
    options_[i] = button;
  }
}

void SplitValueControlRow::setState(SplitValue selectedValue, bool isPopupActive) {
  for (SplitOptionButton* button : options_) {
    // With fifty and no popup, just the 50 button is checked; with a popup, none is. The split is
    // not remembered here, so it must be passed again when the popup ends.
    button->setChecked(!isPopupActive && button->value() == selectedValue);
    button->setDim(isPopupActive);
  }
}

SplitOptionButton* SplitValueControlRow::option(SplitValue value) const {
  for (SplitOptionButton* button : options_)
    if (button->value() == value) return button;
  // Null means that the value is not among kOptions.
  return nullptr;
}

}  // namespace vorna
