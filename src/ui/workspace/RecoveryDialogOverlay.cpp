/*
 * Fills an overlay card with the question whether to continue with recovered work or discard it:
 * an icon, two texts and two buttons. The choice goes out through the two callbacks, and the
 * overlay doesn't hide itself; whoever shows it has to take it down. The texts start empty and
 * come through setTexts, which also has the card laid out again.
 */
#include "ui/workspace/RecoveryDialogOverlay.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"

namespace vorna {

namespace {

// The two buttons share this width equally: less the spacing of 12, each gets 144.
constexpr int kRowWidth = 300;
constexpr int kCalloutPixelSize = 12;

}  // namespace

RecoveryDialogOverlay::RecoveryDialogOverlay(std::function<void()> onContinue, std::function<void()> onDiscard,
                                             QWidget* parent)
    : WorkspaceOverlay(kCardWidth, parent), onContinue_(std::move(onContinue)), onDiscard_(std::move(onDiscard)) {
  auto* icon = new SymbolIconLabel(QStringLiteral("externaldrive.badge.timemachine"), &card());
  icon->setIconSize(32);
  icon->setColor(VornaPalette::systemOrange());

  auto* texts = new QWidget(&card());
  auto* textStack = new QVBoxLayout(texts);
  textStack->setContentsMargins(0, 0, 0, 0);
  textStack->setSpacing(8);
  title_ = new QLabel(texts);
  title_->setObjectName(QStringLiteral("recoveryTitle"));
  title_->setFont(textFont(TextStyle::headline));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  // Plain text keeps QLabel from guessing: by default a text that looks like markup would be
  // rendered as rich text.
  title_->setTextFormat(Qt::PlainText);
  message_ = new QLabel(texts);
  message_->setObjectName(QStringLiteral("recoveryMessage"));
  message_->setFont(systemFont(kCalloutPixelSize));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  QPalette secondary = message_->palette();
  secondary.setColor(QPalette::WindowText, workspaceSecondaryTextColor());
  message_->setPalette(secondary);
  textStack->addWidget(title_);
  textStack->addWidget(message_);

  auto* buttons = new QWidget(&card());
  buttons->setFixedWidth(kRowWidth);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  discard_ = new StyledButton(QStringLiteral("Discard"), QString(), ButtonLook::bordered, buttons);
  discard_->setTint(VornaPalette::systemRed());
  continue_ = new StyledButton(QStringLiteral("Continue"), QStringLiteral("arrow.right.circle.fill"),
                               ButtonLook::borderedProminent, buttons);
  for (StyledButton* button : {discard_, continue_}) {
    // The buttons take no keyboard focus, so it can stay on the card, whose default action is set
    // below.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(button, 1);
  }
  connect(discard_, &QAbstractButton::clicked, this, [this] {
    if (onDiscard_) onDiscard_();
  });
  connect(continue_, &QAbstractButton::clicked, this, [this] {
    if (onContinue_) onContinue_();
  });
  // The same action as the Continue button, so a change to one belongs in the other too.
  card().setDefaultAction([this] {
    if (onContinue_) onContinue_();
  });

  QVBoxLayout& stack = cardLayout();
  stack.addWidget(icon, 0, Qt::AlignHCenter);
  stack.addWidget(texts);
  stack.addWidget(buttons, 0, Qt::AlignHCenter);
}

void RecoveryDialogOverlay::setTexts(const std::string& title, const std::string& message) {
  const QString t = QString::fromStdString(title);
  const QString m = QString::fromStdString(message);
  // Unchanged texts cost no new layout. When either differs, the card is laid out again, because
  // wrapped text of another length can need another height.
  if (t == title_->text() && m == message_->text()) return;
  title_->setText(t);
  message_->setText(m);
  card().setAccessibleName(t);
  relayoutCard();
}

}  // namespace vorna
