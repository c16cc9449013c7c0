#include "ui/style/ScreenFocus.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace vorna {

namespace {

const char* const kScreenFocusProperty = "vornaScreenFocus";

bool canTakeFocus(const QWidget& control) {
  return control.isVisible() && control.isEnabled() && (control.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Waits for the control to be enabled or shown; goes with it, or once it has placed the focus.
class PendingFocus final : public QObject {
 public:
  PendingFocus(QWidget& screen, QWidget& control) : QObject(&control), screen_(&screen), control_(&control) {
    control.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::EnabledChange && event->type() != QEvent::Show) return false;
    if (!screen_ || !control_ || !canTakeFocus(*control_)) return false;
    // The user has moved on inside the screen: the focus stays where they put it.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !screen_->isAncestorOf(focus)) control_->setFocus(Qt::OtherFocusReason);
    deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> screen_;
  QPointer<QWidget> control_;
};

}  // namespace

void setScreenFocus(QWidget& screen, QWidget& control) {
  screen.setProperty(kScreenFocusProperty, QVariant::fromValue(QPointer<QWidget>(&control)));
}

QWidget* screenFocus(const QWidget& screen) {
  return screen.property(kScreenFocusProperty).value<QPointer<QWidget>>().data();
}

void focusScreen(QWidget& screen) {
  QWidget* control = screenFocus(screen);
  if (control == nullptr) return;
  if (canTakeFocus(*control)) {
    control->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (QObject* child : control->children()) {
    if (dynamic_cast<PendingFocus*>(child) != nullptr) return;
  }
  new PendingFocus(screen, *control);
}

}  // namespace vorna
