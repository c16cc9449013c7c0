#include "ui/timeline/TimelineKeyboardMonitor.hpp"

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

}  // namespace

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
  if (handler_ == nullptr || !mayOfferKeyTo(watched)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) {
    if (!handler_->takesKey(*key)) return false;
    // Accepting the override keeps QShortcuts away from the key; its KeyPress comes next.
    key->accept();
    return true;
  }
  return handler_->handleKeyDown(*key);
}

}  // namespace vorna
