#pragma once

// The base of the veils that cover a window under an in-window card or sheet: it takes every
// mouse, wheel and context-menu event that reaches it, so nothing beneath can be clicked,
// scrolled or opened while it shows, and a click on the veil itself does nothing. Keys are
// left to the subclass. Main thread only.

#include <QWidget>

namespace vorna {

class InputVeil : public QWidget {
 public:
  explicit InputVeil(QWidget* parent) : QWidget(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace vorna
