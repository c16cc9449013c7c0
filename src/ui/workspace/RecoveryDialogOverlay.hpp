#pragma once

// The dialog that asks, after an interrupted take or an incomplete project was restored,
// whether to continue with the project as restored or discard it: the orange drive symbol,
// the title and the message (wrapped onto as many centred lines as it needs; the card stays
// 420 wide and grows taller), Discard (destructive) and Continue (prominent, the default).
//
// Return and Enter press Continue; no key presses Discard: the buttons take no focus, so
// Tab and Space reach neither. A plain view of the values it is given.

#include <QString>
#include <functional>
#include <string>

#include "ui/workspace/WorkspaceOverlay.hpp"

class QLabel;

namespace vorna {

class StyledButton;

class RecoveryDialogOverlay final : public WorkspaceOverlay {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 420;

  RecoveryDialogOverlay(std::function<void()> onContinue, std::function<void()> onDiscard, QWidget* parent);

  void setTexts(const std::string& title, const std::string& message);

  QLabel& title() const { return *title_; }
  QLabel& message() const { return *message_; }
  StyledButton& discardButton() const { return *discard_; }
  StyledButton& continueButton() const { return *continue_; }

 private:
  std::function<void()> onContinue_;
  std::function<void()> onDiscard_;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  StyledButton* discard_ = nullptr;
  StyledButton* continue_ = nullptr;
};

}  // namespace vorna
