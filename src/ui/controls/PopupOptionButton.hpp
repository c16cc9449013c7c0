#pragma once

// One option of a popup, zoom, framing, shape or watermark group: an optional symbol and a
// title (caption, semibold, one line, shrinking to 0.82 before it is cut) centred in a frame
// as wide as offered and 36 high. Selected: black content on the accent, stroked white at
// 0.22; otherwise white content on white at 0.08, stroked white at 0.06; corner radius 8.
//
// The selection is the button's checked state (what accessibility reads as its selected
// trait); a click never changes it by itself: the owner sets it from the model, and the
// click only reports the user's intent through `clicked`. A disabled button is filled with
// white at 0.055 and stroked at 0.035; one disabled on its own is also drawn at 0.42, one
// disabled with its section is left to the section's dimming. Without a title the symbol is
// centred alone.
//
// Main thread only.

#include <QAbstractButton>

namespace vorna {

class PopupOptionButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QString symbolName READ symbolName)

 public:
  static constexpr int kHeight = 36;

  PopupOptionButton(const QString& title, const QString& symbolName = {}, QWidget* parent = nullptr);

  QString symbolName() const { return symbolName_; }
  void setSymbol(const QString& symbolName);
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  QString symbolName_;
};

}  // namespace vorna
