#include "ui/controls/RecordingControlsRow.hpp"

#include <QHBoxLayout>

#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

RecordingControlsRow::RecordingControlsRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  record_ = new StyledButton(QStringLiteral("Record"), QStringLiteral("record.circle.fill"),
                             ButtonLook::borderedProminent, this);
  pause_ = new StyledButton({}, QStringLiteral("pause.fill"), ButtonLook::bordered, this);
  pause_->setAccessibleName(QStringLiteral("Pause"));
  countdown_ = new SwitchToggle(QStringLiteral("Countdown Record"), this);
  countdown_->setFont(textFont(TextStyle::caption, TextWeight::medium));
  badge_ = new StyledButton({}, QStringLiteral("lock.shield.fill"), ButtonLook::bordered, this);
  export_ =
      new StyledButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"), ButtonLook::bordered, this);
  // The switch's title is the row's only text that may be cut; it keeps its full width first.
  countdown_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

  row->addWidget(record_);
  row->addWidget(pause_);
  row->addStretch(1);
  row->addWidget(countdown_);
  row->addStretch(1);
  row->addWidget(badge_);
  row->addWidget(export_);
}

bool RecordingControlsRow::isCountdownSwitchEnabled(const ControlCenterInputs& inputs) {
  return inputs.recordingState != RecordingState::countdown && inputs.recordingState != RecordingState::recording &&
         !inputs.isPreparingRecording;
}

void RecordingControlsRow::showInputs(const ControlCenterInputs& inputs, bool hasRequiredPermission) {
  // The focus follows the take (see the header). Qt moves the focus of a control it disables on
  // to the next enabled one at once, and on again when that one goes disabled too (the
  // countdown switch, a line below): the control that holds it once the whole row is set
  // stands in until the other button is enabled, which may take a few refreshes (preparing, the
  // countdown).
  QWidget* const focused = window()->focusWidget();
  record_->setEnabled(inputs.canStartRecording);
  pause_->setEnabled(inputs.isRecording || inputs.isTakeStarting);
  countdown_->setEnabled(isCountdownSwitchEnabled(inputs));
  countdown_->setChecked(inputs.isRecordCountdownEnabled);
  export_->setEnabled(inputs.canExport);
  if (focused == record_ && !record_->isEnabled()) {
    focusHandOff_ = pause_;
    focusStandIn_ = window()->focusWidget();
  } else if (focused == pause_ && !pause_->isEnabled()) {
    focusHandOff_ = record_;
    focusStandIn_ = window()->focusWidget();
  }
  if (focusHandOff_ != nullptr && focusHandOff_->isEnabled()) {
    // Unless the user has moved on meanwhile.
    if (window()->focusWidget() == focusStandIn_) focusHandOff_->setFocus(Qt::OtherFocusReason);
    focusHandOff_.clear();
    focusStandIn_.clear();
  }
  badge_->setSymbol(hasRequiredPermission ? QStringLiteral("lock.trianglebadge.exclamationmark")
                                          : QStringLiteral("lock.shield.fill"));
  badge_->setForeground(hasRequiredPermission ? VornaPalette::recording() : VornaPalette::accent());
  badge_->setHelp(hasRequiredPermission ? QStringLiteral("Permissions need attention")
                                        : QStringLiteral("Permissions ready"));
}

}  // namespace vorna
