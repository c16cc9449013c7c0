#pragma once

// The question a start asks when Vorna on another computer holds the project library's lock (a
// home folder shared between computers, or copied from one with its lock): whether that Vorna
// still runs cannot be told from here, so the dialog names the computer and lets the creator
// use the library here or leave it to that computer. "Quit" is the default, and Escape and
// the window's close answer it too. Main thread only.

#include <QMessageBox>

#include "app/shell/LibraryLockFile.hpp"

class QPushButton;

namespace vorna {

class LibraryInUseDialog final : public QMessageBox {
  Q_OBJECT

 public:
  explicit LibraryInUseDialog(const LibraryLockHolder& holder, QWidget* parent = nullptr);

  // Shows the dialog and waits for the answer: whether the creator chose to use the library here.
  static bool ask(const LibraryLockHolder& holder);

  QPushButton* useHereButton() const { return useHere_; }
  QPushButton* quitButton() const { return quit_; }
  bool choseToUseHere() const;

 private:
  QPushButton* useHere_ = nullptr;
  QPushButton* quit_ = nullptr;
};

}  // namespace vorna
