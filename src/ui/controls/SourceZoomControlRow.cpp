/*
 * Builds one button per entry of kLevels plus a reset button, and reports clicks through the two
 * callbacks. Button and level are tied by index: options_[i] stands for kLevels[i] in the
 * constructor, in setSelectedZoom() and in option(). The owner passes the current level back
 * through setSelectedZoom().
 */
#include "ui/controls/SourceZoomControlRow.hpp"

#include <QVBoxLayout>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/EqualWidthWrappingHStack.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

SourceZoomControlRow::SourceZoomControlRow(SourceID sourceID, std::function<void(ZoomLevel)> onSelect,
                                           std::function<void()> onReset, QWidget* parent)
    : QWidget(parent) {
  setAccessibleName(sourceID == SourceID::source1 ? QStringLiteral("Source 1 zoom") : QStringLiteral("Source 2 zoom"));
  setAccessibleChoiceGroup(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(makeControlLabel(QStringLiteral("Zoom"), textFont(TextStyle::caption, TextWeight::medium),
                                     secondaryTextColor(), this));
  auto* cells = new EqualWidthWrappingHStack({8, 8, 48});
  column->addLayout(cells);
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    // The label comes from the index, not from the level: 0 gives 100%, 2 gives 150%, 4 gives
    // 200%. kLevels must therefore rise from 100% in steps of 25, or labels and reported levels
    // part.
    auto* button = new PopupOptionButton(QStringLiteral("%1%").arg(100 + 25 * static_cast<int>(i)), {}, this);
    connect(button, &QAbstractButton::clicked, this, [onSelect, level = kLevels[i]] {
      if (onSelect) onSelect(level);
    });
    cells->addWidget(button);
    options_[i] = button;
  }
  // Kept out of options_, so the selection loop does not touch it.
  reset_ = new StyledButton({}, QStringLiteral("arrow.counterclockwise"), ButtonLook::bordered, this);
  reset_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  reset_->setFixedHeight(36);
  reset_->setHelp(QStringLiteral("Reset zoom"));
  connect(reset_, &QAbstractButton::clicked, this, [onReset] {
    if (onReset) onReset();
  });
  cells->addWidget(reset_);
}

void SourceZoomControlRow::setSelectedZoom(ZoomLevel zoom) {
  // The levels are distinct, so at most one button ends up selected.
  for (std::size_t i = 0; i < kLevels.size(); ++i) options_[i]->setSelected(kLevels[i] == zoom);
  reset_->setEnabled(zoom != ZoomLevel::oneHundred);
}

PopupOptionButton* SourceZoomControlRow::option(ZoomLevel level) const {
  for (std::size_t i = 0; i < kLevels.size(); ++i)
    if (kLevels[i] == level) return options_[i];
  // Reached for a level that is not in kLevels, so callers must allow for null.
  return nullptr;
}

}  // namespace vorna
