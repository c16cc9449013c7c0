#pragma once

// A titled group of option buttons: the title (caption, medium, secondary) above a row of
// its buttons, spaced 8, sharing the group's width equally (EqualHeightHStack).

#include <QWidget>

class QLabel;

namespace vorna {

class EqualHeightHStack;
class PopupOptionButton;

class PopupControlGroup : public QWidget {
  Q_OBJECT

 public:
  explicit PopupControlGroup(const QString& title, QWidget* parent = nullptr);

  // Adds a button at the end of the row; the group owns it.
  void addOption(PopupOptionButton* button);
  QString title() const;

 private:
  QLabel* title_;
  EqualHeightHStack* row_;
};

}  // namespace vorna
