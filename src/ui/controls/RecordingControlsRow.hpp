#pragma once

// The recording row of the control center's header, left to right: Record (bordered
// prominent), Pause (bordered, symbol only), the "Countdown Record" switch, the permission
// badge (bordered, symbol only) and Export (bordered), spaced 8 with flexible space around
// the switch. It shows what it is given; the panel wires the clicks.
//
// The focus follows the take: where Record had it when Record started the take, it moves on to
// Pause once the take runs; where Pause had it when Pause ended the take, back to Record once
// Record is enabled again. Meanwhile it rests where Qt put it, and stays there if the user has
// moved it.
//
// Main thread only.

#include <QPointer>
#include <QWidget>

#include "ui/controls/ControlCenterInputs.hpp"

namespace vorna {

class StyledButton;
class SwitchToggle;

class RecordingControlsRow : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingControlsRow(QWidget* parent = nullptr);

  // Enable states, the countdown value and the badge's look, from the inputs.
  void showInputs(const ControlCenterInputs& inputs, bool hasRequiredPermission);

  // The countdown switch's enable rule: not counting down or recording, nothing being prepared.
  static bool isCountdownSwitchEnabled(const ControlCenterInputs& inputs);

  StyledButton* recordButton() const { return record_; }
  StyledButton* pauseButton() const { return pause_; }
  SwitchToggle* countdownSwitch() const { return countdown_; }
  StyledButton* permissionBadge() const { return badge_; }
  StyledButton* exportButton() const { return export_; }

 private:
  StyledButton* record_;
  StyledButton* pause_;
  SwitchToggle* countdown_;
  StyledButton* badge_;
  StyledButton* export_;
  // The button the focus moves to once it is enabled, and the control that holds the focus
  // until then.
  QPointer<StyledButton> focusHandOff_;
  QPointer<QWidget> focusStandIn_;
};

}  // namespace vorna
