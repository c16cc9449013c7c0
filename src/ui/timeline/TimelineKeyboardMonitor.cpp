#include "ui/timeline/TimelineKeyboardMonitor.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "ui/style/InWindowSheet.hpp"

namespace vorna {

namespace {

bool isTextInput(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  return combo != nullptr && combo->isEditable();
}

bool isArrow(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

bool focusedControlTakesKey(const QWidget& control, const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier) return false;
  const int key = event.key();
  const bool presses = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    if (presses) return true;
    // Arrows move among the choices of a one-of-several group; elsewhere they stay the
    // timeline's, which a click on a button must not take away.
    return isArrow(key) && button->autoExclusive();
  }
  const bool paging = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
  if (qobject_cast<const QAbstractSlider*>(&control)) return isArrow(key) || paging;
  if (qobject_cast<const QComboBox*>(&control) || qobject_cast<const QAbstractItemView*>(&control)) {
    return presses || isArrow(key) || paging;
  }
  return false;
}

TimelineKeyboardMonitor::TimelineKeyboardMonitor(QWidget& view, QObject* parent) : QObject(parent), view_(view) {}

TimelineKeyboardMonitor::~TimelineKeyboardMonitor() { remove(); }

void TimelineKeyboardMonitor::install() {
  if (installed_ || qApp == nullptr) return;
  qApp->installEventFilter(this);
  installed_ = true;
}

void TimelineKeyboardMonitor::remove() {
  if (!installed_) return;
  if (qApp != nullptr) qApp->removeEventFilter(this);
  installed_ = false;
}

bool TimelineKeyboardMonitor::mayOfferKeyTo(QObject* receiver, const QKeyEvent& event) const {
  if (!mayOfferKeyTo(receiver)) return false;
  const QWidget* focus = QApplication::focusWidget();
  return focus == nullptr || !focusedControlTakesKey(*focus, event);
}

bool TimelineKeyboardMonitor::mayOfferKeyTo(QObject* receiver) const {
  if (overlayShown_) return false;
  const auto* widget = qobject_cast<QWidget*>(receiver);
  if (widget == nullptr) {
    // Key events go to the focus widget; a window handle stands for its window's focus.
    widget = QApplication::focusWidget();
  }
  if (widget == nullptr || widget->window() != view_.window()) return false;
  if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) return false;
  if (InWindowSheet::isShownIn(*view_.window())) return false;
  if (isTextInput(widget) || isTextInput(QApplication::focusWidget())) return false;
  return true;
}

bool TimelineKeyboardMonitor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  // Qt delivers one key to the window and again to each widget it propagates to; only the
  // delivery to a widget is offered.
  if (!watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (handler_ == nullptr || !mayOfferKeyTo(watched, *key)) return false;
  if (type == QEvent::ShortcutOverride) {
    if (!handler_->takesKey(*key)) return false;
    // Accepting the override keeps QShortcuts away from the key; its KeyPress comes next.
    key->accept();
    return true;
  }
  return handler_->handleKeyDown(*key);
}

}  // namespace vorna
