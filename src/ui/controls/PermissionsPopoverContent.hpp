#pragma once

// The body of the permissions popover: the header ("Permissions" with its symbol and the
// summary, in the recording colour when a permission is required and the accent otherwise),
// a divider, and the four tiles in two columns (8 apart both ways), in the items' order.
// Built from the items it is given and never changed: the control center puts a new one in
// when the items change while the popover is open. A tile with an action reports it through
// `tileActivated`.
//
// Main thread only.

#include <QWidget>
#include <vector>

#include "ui/controls/PermissionTileItem.hpp"

class QLabel;

namespace vorna {

class PermissionStatusTile;
class SymbolIconLabel;

class PermissionsPopoverContent : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;

  explicit PermissionsPopoverContent(const std::vector<PermissionTileItem>& items, QWidget* parent = nullptr);

  const std::vector<PermissionStatusTile*>& tiles() const { return tiles_; }
  // The items shown, in the tiles' order.
  std::vector<PermissionTileItem> items() const;
  QLabel* summaryLabel() const { return summary_; }
  SymbolIconLabel* headerSymbol() const { return headerSymbol_; }

 signals:
  void tileActivated(PermissionKind id);

 private:
  std::vector<PermissionStatusTile*> tiles_;
  QLabel* summary_;
  SymbolIconLabel* headerSymbol_;
};

}  // namespace vorna
