#pragma once

// A plain button as wide as its row: a symbol and a title at the leading end and a value
// text in the secondary style at the trailing end (the Layout section's "Popup ... Off").
//
// Main thread only.

#include <QAbstractButton>

namespace vorna {

class LabeledValueButton : public QAbstractButton {
  Q_OBJECT

 public:
  LabeledValueButton(const QString& title, const QString& symbolName, QWidget* parent = nullptr);

  QString value() const { return value_; }
  void setValue(const QString& value);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbolName_;
  QString value_;
};

}  // namespace vorna
