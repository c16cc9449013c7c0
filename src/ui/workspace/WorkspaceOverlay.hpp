#pragma once

// The frame of the workspace screen's in-window dialogs: a black veil at 0.58 over the whole
// screen with a card of fixed width in its centre. The card is the interface's material (the
// screen beneath blurred under a dark tint) in a rounded rectangle of radius 8, a white 0.12
// border and a black 0.36 shadow of radius 30, 18 points down; its height follows its
// content.
//
// The veil takes every mouse and wheel event, so nothing beneath can be clicked or scrolled
// while it is shown; a click on the veil itself does nothing. The card takes the keyboard
// focus when asked (`focusCard`: its preferred control, else the card itself) and swallows
// every key it is sent; Return and Enter run its default action and Escape its escape action
// when it has one. Tab and Shift+Tab go round the card's own controls and never leave it for
// the screen beneath. Main thread only.

#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "ui/style/DropShadowCache.hpp"
#include "ui/style/InputVeil.hpp"

namespace vorna {

class WorkspaceOverlayCard final : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceOverlayCard(QWidget* parent = nullptr);
  // Run by Return and Enter; empty: those keys do nothing either.
  void setDefaultAction(std::function<void()> action) { defaultAction_ = std::move(action); }
  // Run by Escape; empty: Escape does nothing.
  void setEscapeAction(std::function<void()> action) { escapeAction_ = std::move(action); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  std::function<void()> defaultAction_;
  std::function<void()> escapeAction_;
};

class WorkspaceOverlay : public InputVeil {
  Q_OBJECT
 public:
  static constexpr double kVeilOpacity = 0.58;
  static constexpr int kInset = 24;
  static constexpr int kSpacing = 16;
  static constexpr double kCornerRadius = 8;

  // `cardWidth` includes the 24-point inset on both sides.
  WorkspaceOverlay(int cardWidth, QWidget* parent);

  WorkspaceOverlayCard& card() const { return *card_; }
  // The card's vertical stack, for the subclass's content.
  QVBoxLayout& cardLayout() const { return *layout_; }

  // What lies beneath, as a picture of the overlay's size; the card's material blurs its
  // part of it. Null: the card is the tint alone.
  void setBackdrop(QImage backdrop);
  // Gives the keyboard focus to the card's preferred control, or to the card when it has
  // none that can take it.
  void focusCard();
  // Lays the card out again after its content changed.
  void relayoutCard();

 protected:
  // The control that takes the focus when the card is shown; null: the card itself.
  virtual QWidget* preferredFocus() const { return nullptr; }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage renderMaterial(const QRectF& cardRect) const;

  int cardWidth_;
  WorkspaceOverlayCard* card_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QImage backdrop_;
  QImage material_;  // the card's background, made from the backdrop
  DropShadowCache shadows_;
};

}  // namespace vorna
