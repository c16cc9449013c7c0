/*
 * Builds a card with a header row over optional content and paints its rounded background. The
 * subtitle label and the action button are both created once and stay in the header layout; later
 * changes only show or hide them. The setters write into the stored header and then call
 * refreshTrailingItem, which decides from that header alone which of the two is visible. The click
 * handler reads the same stored header, so it follows the latest action.
 */
#include "ui/controls/ControlSectionView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

// The parameter is moved from here, so the body must read header_ and not header.
ControlSectionView::ControlSectionView(ControlSectionHeader header, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(std::move(header)), content_(content) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  const QColor titleColor = VornaPalette::withOpacity(Qt::white, 0.86);
  const QFont titleFont = textFont(TextStyle::subheadline, TextWeight::semibold);
  titleIcon_ = new SymbolIconLabel(header_.systemImage, this);
  titleIcon_->setColor(titleColor);
  titleIcon_->setIconSize(titleFont.pixelSize() * 1.2);
  titleLabel_ = makeControlLabel(header_.title, titleFont, titleColor, this);
  subtitleLabel_ =
      makeControlLabel({}, textFont(TextStyle::caption, TextWeight::semibold), VornaPalette::accent(), this);
  actionButton_ = new IconTileButton({}, IconTileButton::Look{22, 6, 12, 0.08, 0.08, VornaPalette::accent()}, this);
  // The action is looked up at click time, so setHeaderAction needs no new connection. The test
  // matters because calling an empty std::function throws.
  connect(actionButton_, &QAbstractButton::clicked, this, [this] {
    if (header_.headerAction) header_.headerAction();
  });
  headerRow->addWidget(titleIcon_);
  headerRow->addWidget(titleLabel_);
  headerRow->addStretch(1);
  headerRow->addWidget(subtitleLabel_);
  headerRow->addWidget(actionButton_);
  column->addLayout(headerRow);

  if (content_) {
    content_->setParent(this);
    column->addWidget(content_);
  }
  // The stretch below the content takes the spare height when the card expands. Otherwise the
  // Maximum policy stops the card from growing past its size hint.
  if (header_.fillsAvailableHeight) {
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  } else {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  }
  // Must come after both trailing widgets exist, since it uses them without a null check.
  refreshTrailingItem();
}

void ControlSectionView::setSubtitle(std::optional<QString> subtitle) {
  if (subtitle == header_.subtitle) return;
  header_.subtitle = std::move(subtitle);
  refreshTrailingItem();
}

// Functions cannot be compared, so there is no early return for an unchanged action. Passing no
// symbol or an empty action hides the button and lets a stored subtitle show again.
void ControlSectionView::setHeaderAction(std::optional<QString> systemImage, std::optional<QString> help,
                                         std::function<void()> action) {
  header_.headerActionSystemImage = std::move(systemImage);
  header_.headerActionHelp = std::move(help);
  header_.headerAction = std::move(action);
  refreshTrailingItem();
}

void ControlSectionView::refreshTrailingItem() {
  const bool showsAction = header_.headerActionSystemImage.has_value() && static_cast<bool>(header_.headerAction);
  // Presence decides, not length: a subtitle that is set but empty still counts as shown.
  const bool showsSubtitle = !showsAction && header_.subtitle.has_value();
  actionButton_->setVisible(showsAction);
  if (showsAction) {
    actionButton_->setSymbol(*header_.headerActionSystemImage);
    actionButton_->setHelp(header_.headerActionHelp.value_or(header_.title));
  }
  subtitleLabel_->setVisible(showsSubtitle);
  // The text is cleared while the action has the place, though header_ keeps the subtitle for
  // later.
  subtitleLabel_->setText(showsSubtitle ? *header_.subtitle : QString());
}

void ControlSectionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // The half-pixel inset keeps the 1-wide stroke wholly inside the widget; on the bare edge its
  // outer half would be clipped.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(card, VornaPalette::withOpacity(Qt::white, 0.055));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.06), 1));
  painter.drawPath(card);
}

}  // namespace vorna
