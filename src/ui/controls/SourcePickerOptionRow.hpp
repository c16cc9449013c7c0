#pragma once

// One capturable display, window or camera in the source picker: its kind symbol (accent
// when selected, else secondary), its name (caption, semibold) and, when it has one, its
// detail (caption 2, medium, secondary), each on one line, cut at the end and shown
// literally; a check mark when selected. On the accent at 0.1 stroked at 0.28 when selected,
// else white at 0.045 stroked at 0.04; corner 8, padding 8. A click only reports.
//
// Main thread only.

#include <QAbstractButton>

#include "document/CaptureSourceOption.hpp"
#include "ui/style/SymbolIcons.hpp"

namespace vorna {

class SourcePickerOptionRow : public QAbstractButton {
  Q_OBJECT

 public:
  SourcePickerOptionRow(CaptureSourceOption option, bool isSelected, QWidget* parent = nullptr);

  const CaptureSourceOption& option() const { return option_; }
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }
  // The name and detail as drawn at the current width, for tests.
  QString shownName() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  QRectF textRect() const;

  CaptureSourceOption option_;
};

}  // namespace vorna
