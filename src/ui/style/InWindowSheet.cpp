#include "ui/style/InWindowSheet.hpp"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <algorithm>

#include "ui/style/VornaPalette.hpp"

namespace vorna {

InWindowSheet* InWindowSheet::open(QDialog& sheet, QWidget& presenter) {
  QWidget& window = *presenter.window();
  auto* veil = new InWindowSheet(sheet, window);
  // A presenter that goes takes its sheet along, as a dialog goes with its parent.
  connect(&presenter, &QObject::destroyed, veil, [veil] { delete veil; });
  veil->show();
  veil->raise();
  sheet.open();
  veil->centreSheet();
  if (!sheet.isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != &sheet) {
    sheet.setFocus(Qt::OtherFocusReason);
  }
  return veil;
}

bool InWindowSheet::isShownIn(const QWidget& window) {
  const auto veils = window.findChildren<InWindowSheet*>(Qt::FindDirectChildrenOnly);
  return std::any_of(veils.begin(), veils.end(), [](const InWindowSheet* veil) { return veil->isVisible(); });
}

InWindowSheet::InWindowSheet(QDialog& sheet, QWidget& window) : InputVeil(&window), sheet_(&sheet) {
  setObjectName(QStringLiteral("inWindowSheet"));
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::NoFocus);
  hide();
  // The window as the user saw it, taken while the veil is still hidden.
  if (window.isVisible()) backdrop_ = window.grab().toImage();
  focusBefore_ = QApplication::focusWidget();
  if (focusBefore_ && focusBefore_->window() != &window) focusBefore_.clear();
  fitToWindow();

  sheet.setParent(this, Qt::Widget);
  sheet.hide();
  window.installEventFilter(this);
  sheet.installEventFilter(this);
  connect(&sheet, &QDialog::finished, this, [this] { hide(); });
  connect(&sheet, &QObject::destroyed, this, [this] {
    sheet_ = nullptr;
    hide();
    deleteLater();
  });
}

InWindowSheet::~InWindowSheet() {
  // The sheet goes with the veil, as its child: its going must not reach back into a veil
  // that is half gone.
  if (sheet_ != nullptr) sheet_->disconnect(this);
}

void InWindowSheet::fitToWindow() {
  if (QWidget* window = parentWidget()) setGeometry(window->rect());
  centreSheet();
}

void InWindowSheet::centreSheet() {
  if (sheet_ == nullptr) return;
  const QSize size = sheet_->size();
  // Centred. Where the window is smaller than the sheet, the room its layout leaves round its
  // card (for a shadow) may fall outside the window, but the card's top left stays in view.
  const QMargins room = sheet_->layout() != nullptr ? sheet_->layout()->contentsMargins() : QMargins();
  sheet_->move(std::max(-room.left(), (width() - size.width()) / 2),
               std::max(-room.top(), (height() - size.height()) / 2));
}

bool InWindowSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitToWindow();
  if (sheet_ != nullptr && watched == sheet_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    centreSheet();
  }
  return QWidget::eventFilter(watched, event);
}

bool InWindowSheet::focusNextPrevChild(bool next) {
  // Tab and Backtab go round the sheet's controls; the widgets behind the veil are out of
  // reach. Once the sheet has closed, the focus goes back where it was before it opened.
  if (sheet_ == nullptr || !sheet_->isVisible()) {
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled()) {
      focusBefore_->setFocus(Qt::OtherFocusReason);
      return true;
    }
    return QWidget::focusNextPrevChild(next);
  }
  QWidget* start = QApplication::focusWidget();
  if (start == nullptr || (start != sheet_ && !sheet_->isAncestorOf(start))) start = sheet_;
  QWidget* candidate = start;
  do {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    const bool inSheet = candidate == sheet_ || sheet_->isAncestorOf(candidate);
    if (inSheet && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  } while (candidate != start);
  return true;
}

void InWindowSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), VornaPalette::withOpacity(Qt::black, kVeilOpacity));
}

void InWindowSheet::keyPressEvent(QKeyEvent* event) { event->accept(); }
void InWindowSheet::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace vorna
