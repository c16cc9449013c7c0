/*
 * Builds a header, a divider and a two-column grid of tiles from one list of items, all in the
 * constructor. The header's symbol, tone and summary are worked out from the whole list, while
 * each tile holds its own item. Tile activations pass straight on as this widget's signal, and
 * items() reads the list back from the tiles.
 */
#include "ui/controls/PermissionsPopoverContent.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/PermissionStatusTile.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

PermissionsPopoverContent::PermissionsPopoverContent(const std::vector<PermissionTileItem>& items, QWidget* parent)
    : QWidget(parent) {
  // One flag picks both the symbol and the tone, so they cannot disagree. The tone also colours
  // the title and the summary.
  const bool attention = hasRequiredPermission(items);
  const QColor tone = attention ? VornaPalette::recording() : VornaPalette::accent();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  const QFont titleFont = textFont(TextStyle::subheadline, TextWeight::semibold);
  headerSymbol_ = new SymbolIconLabel(
      attention ? QStringLiteral("lock.trianglebadge.exclamationmark") : QStringLiteral("lock.shield.fill"), this);
  headerSymbol_->setColor(tone);
  headerSymbol_->setIconSize(titleFont.pixelSize() * 1.2);
  header->addWidget(headerSymbol_);
  header->addWidget(makeControlLabel(QStringLiteral("Permissions"), titleFont, tone, this));
  header->addStretch(1);
  summary_ = makeControlLabel(permissionSummaryText(items), textFont(TextStyle::caption, TextWeight::bold), tone, this);
  header->addWidget(summary_);
  column->addLayout(header);
  column->addWidget(makeDivider(this, 1.0));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  // Equal stretch gives both columns the same share: 360 less margins of 32 and a gap of 8 leaves
  // 160 for each, above the tile's minimum of 120.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* tile = new PermissionStatusTile(items[i], this);
    // Connects signal to signal, so the id is forwarded without a slot between.
    connect(tile, &PermissionStatusTile::activated, this, &PermissionsPopoverContent::tileActivated);
    tiles_.push_back(tile);
    // Fills row by row: index 2 goes to row 1, column 0, and index 3 to row 1, column 1. An odd
    // count leaves the last right-hand cell empty.
    grid->addWidget(tile, static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  column->addLayout(grid);
  setFixedWidth(kWidth);
}

// Returns copies taken from the tiles, so no second list has to be kept in step and the result
// outlives this widget.
std::vector<PermissionTileItem> PermissionsPopoverContent::items() const {
  std::vector<PermissionTileItem> shown;
  shown.reserve(tiles_.size());
  for (const PermissionStatusTile* tile : tiles_) shown.push_back(tile->item());
  return shown;
}

}  // namespace vorna
