#pragma once

// The tile of one permission in the permissions popover: its symbol and status word in the
// status colour, the title on one line and the detail on at most two (each cut at the end),
// and the action title when the item has one; at least 116 high inside an inset of 12, on
// white at 0.055 stroked with the status colour (0.38 when ready, 0.22 otherwise).
//
// A button whose help text is the action title, or the status word without one. Only a tile
// with an action title reports `activated`; a click on a ready tile does nothing. To
// accessibility the tile is one element whose name combines its texts.
//
// Main thread only.

#include <QAbstractButton>

#include "ui/controls/PermissionTileItem.hpp"

namespace vorna {

class PermissionStatusTile : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kInset = 12;
  static constexpr int kMinimumContentHeight = 116;

  explicit PermissionStatusTile(PermissionTileItem item, QWidget* parent = nullptr);

  const PermissionTileItem& item() const { return item_; }
  QString iconName() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void activated(PermissionKind id);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PermissionTileItem item_;
};

}  // namespace vorna
