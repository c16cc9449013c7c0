/*
 * Builds the title line, the reason line and the two buttons, and hands clicks to the callbacks
 * given at construction. The row keeps no state beyond its widgets: each setState() call replaces
 * the status, the reason and the enabled state together, so leaving out the reason clears an
 * earlier one.
 */
#include "ui/controls/SourceWindowStageControlRow.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

SourceWindowStageControlRow::SourceWindowStageControlRow(SourceID sourceID, std::function<void()> onAutoResize,
                                                         std::function<void()> onStage, QWidget* parent)
    : QWidget(parent) {
  const QString slot = sourceID == SourceID::source1 ? QStringLiteral("Source 1") : QStringLiteral("Source 2");
  setAccessibleName(slot + QStringLiteral(" window stage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(makeControlLabel(QStringLiteral("Window Stage"), textFont(TextStyle::caption, TextWeight::medium),
                                    secondaryTextColor(), this));
  status_ = new FittedTextLabel(textFont(TextStyle::caption2, TextWeight::medium), secondaryTextColor(), 1.0, 1, this);
  title->addWidget(status_, 1);
  column->addLayout(title);
  unavailable_ =
      new FittedTextLabel(textFont(TextStyle::caption2, TextWeight::medium), secondaryTextColor(), 0.82, 1, this);
  column->addWidget(unavailable_);

  auto* buttons = new EqualHeightHStack(8);
  column->addLayout(buttons);
  autoResize_ =
      new PopupOptionButton(QStringLiteral("Auto resize"), QStringLiteral("arrow.up.left.and.arrow.down.right"), this);
  // These buttons trigger an action and hold no choice, so they must not stay checked after a
  // click.
  autoResize_->setCheckable(false);
  autoResize_->setToolTip(slot + QStringLiteral(" auto resize"));
  stage_ = new PopupOptionButton(QStringLiteral("Stage"), QStringLiteral("rectangle.on.rectangle"), this);
  stage_->setCheckable(false);
  stage_->setToolTip(slot + QStringLiteral(" stage window"));
  buttons->addWidget(autoResize_);
  buttons->addWidget(stage_);
  // The callback is copied into the connection, so the caller's own may go away. The test matters
  // because calling an empty std::function throws.
  connect(autoResize_, &QAbstractButton::clicked, this, [onAutoResize] {
    if (onAutoResize) onAutoResize();
  });
  connect(stage_, &QAbstractButton::clicked, this, [onStage] {
    if (onStage) onStage();
  });
  // Has to come last, as setState() uses both labels and both buttons. It starts the row with no
  // status, no reason and disabled buttons.
  setState(std::nullopt, false);
}

void SourceWindowStageControlRow::setState(const std::optional<QString>& status, bool isWindowSource,
                                           const std::optional<QString>& unavailable) {
  status_->setText(status.value_or(QString()));
  // Changes visibility when it differs from what is wanted. Presence counts, not content: an empty
  // string still shows the label.
  if (status_->isHidden() == status.has_value()) status_->setVisible(status.has_value());
  unavailable_->setText(unavailable.value_or(QString()));
  unavailable_->setToolTip(unavailable.value_or(QString()));
  if (unavailable_->isHidden() == unavailable.has_value()) unavailable_->setVisible(unavailable.has_value());
  // A given reason wins over the source kind: a window source with a reason, even an empty one,
  // leaves both buttons disabled.
  const bool canStage = isWindowSource && !unavailable;
  autoResize_->setEnabled(canStage);
  stage_->setEnabled(canStage);
}

}  // namespace vorna
