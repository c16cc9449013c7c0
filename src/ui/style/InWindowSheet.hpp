#pragma once

// A sheet shown inside its window rather than as a window of its own: a child of the
// presenter's top-level window that covers all of it with a black veil at 0.58 and holds the
// sheet (a QDialog made a plain child widget) in its middle; where the window is too small
// for the whole sheet, the room its layout's margins leave round its card (for a shadow) may
// fall outside, and the card's top left stays in view. A desktop that places windows
// by itself (a Wayland compositor does, whatever the app asks) has nothing to place, so the
// sheet opens centred over the window on every session.
//
// While the sheet shows, nothing behind it takes input: the veil takes every mouse and wheel
// event and every key the sheet leaves (so none reaches the window's other widgets), and Tab
// and Backtab go round the sheet's own controls only. Escape reaches the sheet's QDialog key
// handling (reject), Return its default action. `isShownIn` tells key monitors that watch
// the whole application to stand aside.
//
// The sheet keeps its QDialog signals (finished, accepted, rejected); when it finishes the
// veil goes and the keyboard focus returns to where it was before the sheet opened. The veil
// lives exactly as long as the sheet; the sheet goes with its presenter, as a dialog goes
// with its parent. Main thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ui/style/InputVeil.hpp"

class QDialog;

namespace vorna {

class InWindowSheet final : public InputVeil {
  Q_OBJECT
 public:
  static constexpr double kVeilOpacity = 0.58;

  // Moves `sheet` (not shown yet) into a new veil over `presenter`'s window and opens it
  // there. Returns the veil, owned by that window.
  static InWindowSheet* open(QDialog& sheet, QWidget& presenter);
  // Whether a sheet shows over `window` now.
  static bool isShownIn(const QWidget& window);

  ~InWindowSheet() override;

  QDialog& sheet() const { return *sheet_; }
  // The window as it was just before the sheet opened, for a card's material.
  const QImage& backdrop() const { return backdrop_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  InWindowSheet(QDialog& sheet, QWidget& window);
  void fitToWindow();
  void centreSheet();

  QDialog* sheet_;
  QImage backdrop_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace vorna
