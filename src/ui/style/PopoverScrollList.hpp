#pragma once

// The list part of a popover's content: a frameless, vertical-only scroll area over one
// column widget. It asks for the column's whole height, so that a popover with room shows
// every row without a scroll bar, and gives way down to a few rows when the popover is
// limited to the screen; then the list scrolls while what stands above and below it (a
// header, a closing button) stays in view.
//
// Main thread only.

#include <QScrollArea>

namespace vorna {

class PopoverScrollList final : public QScrollArea {
  Q_OBJECT

 public:
  // The least height the list keeps when it has that much to show.
  static constexpr int kMinimumVisibleHeight = 96;

  // `column` is the list's content; the list owns it.
  explicit PopoverScrollList(QWidget* column, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int columnHeight() const;
};

}  // namespace vorna
