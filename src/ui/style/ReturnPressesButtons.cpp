/*
 * Makes an unmodified Return or Enter click the focused, enabled button, through an event filter
 * on the application, which sees keys before their widgets do. Installing looks for an earlier
 * filter by its object name, so a repeated call adds no second one that would click twice.
 */
#include "ui/style/ReturnPressesButtons.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace vorna {

namespace {

const char* const kFilterName = "vornaReturnPressesButtons";

class ReturnPressesButtons final : public QObject {
 public:
  explicit ReturnPressesButtons(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kFilterName)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only the delivery to the focused button itself: Qt offers the key again to each parent
    // it propagates to.
    if (button == nullptr || !button->hasFocus() || !button->isEnabled()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that flag alone is let through.
    if (!isReturn || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) button->click();
    // Releases and auto-repeats are consumed too: holding the key clicks once.
    return true;
  }
};

}  // namespace

void installReturnPressesButtons(QApplication& application) {
  if (application.findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly) != nullptr) return;
  application.installEventFilter(new ReturnPressesButtons(&application));
}

}  // namespace vorna
