#pragma once

// The popover window: a frameless Qt::Popup top-level of 420 x 510 holding the popover
// content, placed under the status item (at the pointer when the tray gives no place) and
// kept on the screen. A click outside closes it, as does Escape; `closed` follows every close.
//
// Main thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "app/menubar/MenuBarPopoverInputs.hpp"

namespace vorna {

class VornaMenuBarPopoverView;

// Where the popover's top-left goes: centred under `item`, or above it when there is no room
// below; centred under `pointer` when `item` is empty; always within `screen`.
QPoint popoverPosition(const QRect& item, QPoint pointer, const QRect& screen, QSize size);

class MenuBarPopover final : public QWidget {
  Q_OBJECT

 public:
  explicit MenuBarPopover(MenuBarPopoverActions actions);
  ~MenuBarPopover() override;

  VornaMenuBarPopoverView& content() const { return *content_; }
  // Shows the popover for an item at `itemGeometry` (empty: unknown).
  void showFor(const QRect& itemGeometry);

 signals:
  void closed();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  VornaMenuBarPopoverView* content_ = nullptr;
};

}  // namespace vorna
