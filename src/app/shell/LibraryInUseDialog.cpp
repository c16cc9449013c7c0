/*
 * Turns what a lock file says of its holder into a warning with two buttons, and the button
 * clicked into a yes or no for the caller; the lock file itself is not touched here.
 */
#include "app/shell/LibraryInUseDialog.hpp"

#include <QPushButton>
#include <QSysInfo>

namespace vorna {

LibraryInUseDialog::LibraryInUseDialog(const LibraryLockHolder& holder, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QStringLiteral("Vorna"), QString(), QMessageBox::NoButton, parent) {
  // Lock files of old writers may name no host: an empty name gives "in use by Vorna on another
  // computer".
  const QString host = QString::fromStdString(holder.hostName);
  // A home folder copied from another computer may carry this computer's own name in its lock.
  const QString computer = host.isEmpty() ? QStringLiteral("another computer")
                           : host == QSysInfo::machineHostName()
                               ? QStringLiteral("another computer that is also named \u201c%1\u201d").arg(host)
                               : QStringLiteral("the computer \u201c%1\u201d").arg(host);
  setText(QStringLiteral("The project library is in use by Vorna on %1.").arg(computer));
  setInformativeText(
      QStringLiteral("Whether Vorna still runs there (as process %1) cannot be told from this computer. If it does, "
                     "using the library here as well can lose changes made on either computer. Use it here only "
                     "when Vorna has quit there, or when this home folder was copied from that computer.")
          .arg(holder.processID));
  useHere_ = addButton(QStringLiteral("Use Library Here"), QMessageBox::DestructiveRole);
  quit_ = addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
  setDefaultButton(quit_);
  setEscapeButton(quit_);
}

// Both buttons are custom ones, so the result of exec() does not tell which was clicked; the
// pointers are compared instead. Before any click clickedButton() is null and this is false.
bool LibraryInUseDialog::choseToUseHere() const { return clickedButton() == useHere_; }

bool LibraryInUseDialog::ask(const LibraryLockHolder& holder) {
  LibraryInUseDialog dialog(holder);
  // Blocks in a nested event loop; the answer must be read before the dialog leaves scope with its
  // buttons.
  dialog.exec();
  return dialog.choseToUseHere();
}

}  // namespace vorna
