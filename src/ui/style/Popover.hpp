#pragma once

// A popover: a frameless, translucent Qt::Popup window of a fixed width that paints a rounded
// body with an arrow pointing at the button that opened it. It opens below the button, its
// arrow at the button's bottom edge, or above it when the screen has no room below; it is
// moved sideways to stay on the screen, its arrow still at the button's centre.
//
// It never outgrows the screen's available area: content taller than the room on the chosen
// side (below, or above when that side has more) is given that room, and a content whose
// list is a `PopoverScrollList` shrinks that list, which then scrolls.
//
// An outside click (Qt's popup handling) or Escape closes it; every close, by the user or
// by `close()`, emits `dismissed` once, which is where its owner clears the flag that
// opened it. Its content is one widget that it owns, laid out at the full width; the body's
// height follows the content's height for that width.
//
// When it opens, the focus moves into it: to its chosen option (a checked button), else its
// first control. When it closes by Escape or by its owner (an option chosen), the focus goes
// back to its anchor (for an anchor that takes no focus, to the control that had it when it
// opened), as long as that control is still shown and enabled; after an outside click it stays
// with what was clicked. To assistive technology it is a dialog, named by its accessible
// name, listed among the application's windows while it is open (AccessibleRoles.hpp).
//
// A top-level window does not take its parent's enabled state: the owner mirrors the
// enabled state of the section that opened it with `setEnabled`.
//
// Main thread only.

#include <QPointer>
#include <QWidget>

namespace vorna {

class Popover : public QWidget {
  Q_OBJECT

 public:
  enum class Placement { below, above };

  static constexpr double kArrowHeight = 8;
  static constexpr double kArrowWidth = 18;
  static constexpr double kCornerRadius = 10;

  // `width` in points, fixed; `parent` owns the window (it is destroyed with it).
  Popover(int width, QWidget* parent);

  // Replaces the content; the popover owns it.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // Places the popover at `anchor` (below or above, see above) and shows it.
  void showFor(QWidget* anchor);
  // Places it again at the anchor it was shown for (after its content changed height).
  void reposition();

  Placement placement() const { return placement_; }
  // The arrow's tip in the popover's own coordinates.
  QPointF arrowTip() const { return arrowTip_; }
  // The body (without the arrow) in the popover's own coordinates.
  QRectF bodyRect() const;

 signals:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int bodyHeight() const;

  int width_;
  QWidget* content_ = nullptr;
  QPointer<QWidget> anchor_;
  // The control that had the focus when the popover opened, and whether it closed by a click
  // outside it.
  QPointer<QWidget> opener_;
  bool closedByOutsideClick_ = false;
  Placement placement_ = Placement::below;
  QPointF arrowTip_;
};

}  // namespace vorna
