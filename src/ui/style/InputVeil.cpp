/*
 * Ends mouse and wheel events at the veil by accepting them, since Qt passes an ignored one on to
 * the parent widget.
 */
#include "ui/style/InputVeil.hpp"

#include <QMouseEvent>
#include <QWheelEvent>

namespace vorna {

void InputVeil::mousePressEvent(QMouseEvent* event) { event->accept(); }
void InputVeil::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void InputVeil::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void InputVeil::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void InputVeil::wheelEvent(QWheelEvent* event) { event->accept(); }

bool InputVeil::event(QEvent* event) {
  // Caught ahead of QWidget::event, whose handling depends on the context-menu policy.
  if (event->type() == QEvent::ContextMenu) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace vorna
