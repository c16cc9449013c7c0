#pragma once

// A switch-style toggle: its title on the left, a pill with a round knob on the right. On,
// the pill is the accent with the knob at its right end; off, white at 0.22 with the knob at
// its left end. A disabled switch is drawn whole at opacity 0.4. The focus ring goes round
// the pill outside it; the widget keeps the room for the ring on every side of the pill.
//
// A real checkable QAbstractButton: a click anywhere on it or Space toggles it, the title is
// its accessible name. `clicked(bool)` reports only the user's changes, so a view that shows
// a stored value sets `setChecked` and acts on `clicked` alone.
//
// Main thread only.

#include <QAbstractButton>

namespace vorna {

class SwitchToggle : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SwitchToggle(const QString& title = {}, QWidget* parent = nullptr);

  static constexpr double kPillWidth = 28;
  static constexpr double kPillHeight = 16;
  static constexpr double kTitleSpacing = 8;
  // The room between the pill and the widget's edges, where its focus ring is drawn.
  static constexpr double kRingRoom = 3;

  // The pill's rectangle in the widget: the ring's room in from the right edge, centred
  // vertically.
  QRectF pillRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

}  // namespace vorna
