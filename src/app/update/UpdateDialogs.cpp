/*
 * Builds the update windows in code and keeps track of the one on screen. A `show...` method
 * creates its dialog and passes it to `present`, which closes the previous window before showing
 * the new one. Where an answer is expected, the connection that reports it is stored in
 * `callback_` after `present` has run. `closeCurrent` cuts that connection before hiding the
 * window, so replacing a window is not mistaken for a decision by the user.
 */
#include "app/update/UpdateDialogs.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DarkAppearance.hpp"
#include "app/update/UpdateOfferDialog.hpp"

namespace vorna {

namespace {

QDialog* makeDialog(const QString& windowTitle) {
  // The dialog has no parent to delete it: `WA_DeleteOnClose` covers closing by the user and
  // `closeCurrent` covers the rest. `window_` is a `QPointer`, so it turns null after either.
  auto* dialog = new QDialog;
  dialog->setWindowTitle(windowTitle);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  applyDarkAppearance(*dialog);
  return dialog;
}

QLabel* makeHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QHBoxLayout* trailingButtonRow(QPushButton* button) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(button);
  return row;
}

}  // namespace

// The cancel handler captures `this`, so its connection has to be cut before the object goes away.
UpdateDialogs::~UpdateDialogs() { closeCurrent(); }

void UpdateDialogs::showCheckInProgress(std::function<void()> onCancel) {
  QDialog* dialog = makeDialog(QStringLiteral("Software Update"));
  auto* progress = new QProgressBar(dialog);
  // An empty range makes the bar show a busy animation instead of a percentage.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(makeHeading(QStringLiteral("Checking for updates…"), dialog));
  layout->addWidget(progress);
  layout->addLayout(trailingButtonRow(cancel));
  dialog->setFixedWidth(360);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // Cancel, Escape and the window's close button all end up here; a programmatic close
  // (`closeCurrent`) disconnects first.
  present(dialog);
  // This must follow `present`, whose `closeCurrent` disconnects whatever `callback_` holds: set
  // earlier, the new dialog would lose its handler and the old one would keep its own. The flag
  // below is set late for the same reason, as `closeCurrent` clears it.
  callback_ = QObject::connect(dialog, &QDialog::rejected, dialog, [this, onCancel = std::move(onCancel)] {
    checkInProgress_ = false;
    onCancel();
  });
  checkInProgress_ = true;
}

// Acts only while the progress window is the current one, so a message or an offer that has taken
// its place stays open.
void UpdateDialogs::closeCheckInProgress() {
  if (checkInProgress_) {
    closeCurrent();
  }
}

void UpdateDialogs::showUpToDate() {
  showMessage(QStringLiteral("Vorna is up to date."), QStringLiteral("You have the newest version available."));
}

void UpdateDialogs::showCheckFailed() {
  showMessage(QStringLiteral("Vorna could not check for updates."),
              QStringLiteral("Check your internet connection and try again later."));
}

void UpdateDialogs::showUpdateFound(const UpdateItem& item, const QString& runningVersion,
                                    std::function<void(UpdateChoice)> onChoice) {
  auto* dialog = new UpdateOfferDialog(item, runningVersion);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  present(dialog);
  callback_ = QObject::connect(dialog, &UpdateOfferDialog::choiceMade, dialog,
                               [onChoice = std::move(onChoice)](UpdateChoice choice) { onChoice(choice); });
}

// Nothing waits for the answer, so `callback_` is left alone; it may hold an ended connection, and
// disconnecting that again has no effect.
void UpdateDialogs::showMessage(const QString& title, const QString& detail) {
  QDialog* dialog = makeDialog(QStringLiteral("Software Update"));
  auto* detailLabel = new QLabel(detail, dialog);
  detailLabel->setWordWrap(true);
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(8);
  layout->addWidget(makeHeading(title, dialog));
  layout->addWidget(detailLabel);
  layout->addSpacing(8);
  layout->addLayout(trailingButtonRow(ok));
  dialog->setFixedWidth(360);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  present(dialog);
}

void UpdateDialogs::present(QDialog* window) {
  closeCurrent();
  window_ = window;
  window->show();
  window->raise();
  window->activateWindow();
}

void UpdateDialogs::closeCurrent() {
  checkInProgress_ = false;
  if (QDialog* window = window_) {
    window_ = nullptr;
    QObject::disconnect(callback_);
    // `hide` does not go through `done`, so an offer closed here reports no choice. `deleteLater`
    // keeps the dialog alive until control is back in the event loop, in case the call came from
    // one of its own signals.
    window->hide();
    window->deleteLater();
  }
}

}  // namespace vorna
