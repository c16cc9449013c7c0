#pragma once

// The tile of one permission in the permissions popover: its symbol and status word in the
// status colour, the title on one line and the detail on at most two (each cut at the end),
// and the action title when the item has one; at least 116 high inside an inset of 12, on
// white at 0.055 stroked with the status colour (0.38 when ready, 0.22 otherwise).
//
// A tile with an action title is a button: it takes the keyboard focus (with a ring), looks
// pressed while pressed, reports `activated` when clicked, and its help text is the action
// title. A tile without one (ready, or nothing to offer on this desktop) is only a card: it
// takes no focus, presses pass through it untouched and it never looks pressed; its help text
// is the status word. To accessibility the tile is one element whose name combines its texts:
// a button with an action, static text without.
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
  bool hasAction() const { return item_.actionTitle.has_value(); }
  QString iconName() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void activated(PermissionKind id);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  PermissionTileItem item_;
};

}  // namespace vorna
