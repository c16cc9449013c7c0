#pragma once

// The small pieces of the menu-bar popover, each painted from the value it is given: a chip
// of the chip row, the Record and Pause buttons, and the state block (dot, label, time).
// Rounded rectangles have a corner radius of 8; outlines are 1 point wide. Main thread only.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "app/menubar/MenuBarPopoverInputs.hpp"

namespace vorna {

// A chip: its symbol at 15 points on a tinted rounded rectangle, at least 36 high. Its text
// is only its tooltip and accessible name, so long names never widen the popover. Clicks do
// nothing.
class MenuBarChipView final : public QWidget {
  Q_OBJECT

 public:
  explicit MenuBarChipView(QWidget* parent = nullptr);
  void setChip(MenuBarChip chip);
  const MenuBarChip& chip() const { return chip_; }

  QSize sizeHint() const override { return {110, 36}; }
  QSize minimumSizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MenuBarChip chip_;
};

// Record (accent fill, black symbol) or Pause (faint white fill and outline, white symbol):
// 44 wide, as high as the column gives it, the whole rectangle clickable; at 0.46 opacity
// when disabled, where Record's fill also drops to 0.28 and Pause's to 0.04.
class MenuBarActionButton final : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Kind { record, pause };

  MenuBarActionButton(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }

  QSize sizeHint() const override { return {44, 160}; }
  QSize minimumSizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Kind kind_;
};

// The dot in the state's colour, the state label and the time, centred in a column 44 wide.
class MenuBarStateBlock final : public QWidget {
  Q_OBJECT

 public:
  explicit MenuBarStateBlock(QWidget* parent = nullptr);
  void setState(const QString& label, const QColor& dotColor, const QString& timeText);

  const QString& label() const { return label_; }
  const QString& timeText() const { return time_; }
  const QColor& dotColor() const { return dot_; }

  QSize sizeHint() const override { return {44, 44}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  QColor dot_;
  QString time_;
};

}  // namespace vorna
