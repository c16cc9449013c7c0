/*
 * Stacks a title label over a row of option buttons and passes the same title to the accessibility
 * set-up. The constructor builds both, so addOption can append at once and title() reads back the
 * label's text.
 */
#include "ui/controls/PopupControlGroup.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

PopupControlGroup::PopupControlGroup(const QString& title, QWidget* parent) : QWidget(parent) {
  setAccessibleChoiceGroup(*this, title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  title_ = makeControlLabel(title, textFont(TextStyle::caption, TextWeight::medium), secondaryTextColor(), this);
  column->addWidget(title_, 0, Qt::AlignLeft);
  // Has no parent until addLayout hands it to the column below.
  row_ = new EqualHeightHStack(8);
  column->addLayout(row_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopupControlGroup::addOption(PopupOptionButton* button) { row_->addWidget(button); }

QString PopupControlGroup::title() const { return title_->text(); }

}  // namespace vorna
