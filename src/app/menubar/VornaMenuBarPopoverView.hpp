#pragma once

// The content of the menu-bar popover: the chip row (source 1, source 2, microphone) above
// the control column (Record, Pause, the state block) beside a live preview canvas 360 high.
// 420 wide with padding 24; it paints the value it is given (`setInputs`) and sends the two
// buttons' clicks to its actions. It keeps nothing between openings.
//
// Main thread only.

#include <QWidget>

#include "app/menubar/MenuBarPopoverInputs.hpp"

namespace vorna {

class MenuBarActionButton;
class MenuBarChipView;
class MenuBarStateBlock;
class PreviewCanvasView;

class VornaMenuBarPopoverView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 510;

  explicit VornaMenuBarPopoverView(MenuBarPopoverActions actions, QWidget* parent = nullptr);

  void setInputs(MenuBarPopoverInputs inputs);
  const MenuBarPopoverInputs& inputs() const { return inputs_; }

  // What a user sees and clicks, for tests.
  MenuBarChipView* chip(int index) const { return chips_[index]; }
  MenuBarActionButton* recordButton() const { return record_; }
  MenuBarActionButton* pauseButton() const { return pause_; }
  MenuBarStateBlock* stateBlock() const { return state_; }
  PreviewCanvasView* canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MenuBarPopoverActions actions_;
  MenuBarPopoverInputs inputs_;
  MenuBarChipView* chips_[3] = {};
  MenuBarActionButton* record_ = nullptr;
  MenuBarActionButton* pause_ = nullptr;
  MenuBarStateBlock* state_ = nullptr;
  PreviewCanvasView* canvas_ = nullptr;
};

}  // namespace vorna
