/*
 * Keeps at most one tray item and one current popover for the attached model. `refresh` is where
 * items are made, so attaching and a change of the host's availability both lead there, and a
 * click on the item comes back through `togglePopover`. A popover ends either through
 * `closePopover` or by closing itself, which reaches `popoverDidClose`; only the second starts the
 * reopen guard.
 */
#include "app/menubar/VornaMenuBarController.hpp"

#include "app/menubar/MenuBarPopover.hpp"
#include "app/menubar/MenuBarPopoverModelHost.hpp"
#include "app/menubar/MenuBarStatusIcon.hpp"
#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

VornaMenuBarController::VornaMenuBarController(StatusItemHost& host, Clock clock, QObject* parent)
    : QObject(parent), host_(host), clock_(std::move(clock)) {
  // A host that learns of its status area later: the item follows once it is there.
  host_.onAvailabilityChange([self = QPointer<VornaMenuBarController>(this)] {
    if (self) self->refresh();
  });
}

VornaMenuBarController::~VornaMenuBarController() {
  closePopover();
  item_.reset();
}

void VornaMenuBarController::attach(RecordingWorkspaceModel& model) {
  model_ = &model;
  isClosing_ = false;
  refresh();
}

void VornaMenuBarController::refresh() {
  if (!model_) return;
  if (!item_) {
    if (!host_.isAvailable()) return;
    item_ = host_.makeItem([this] { togglePopover(); });
  }
  const RecordingState state = model_->recordingState();
  item_->setIcon(statusIcon(state));
  item_->setToolTip(statusToolTipText(QString::fromStdString(model_->projectMetadata().projectName), state,
                                      QString::fromStdString(captureAlertText(model_->captureStatus()))));
}

void VornaMenuBarController::detach(RecordingWorkspaceModel* model) {
  // A null `model` passes this test and detaches whatever is attached, so a caller whose model has
  // already gone can still remove the item.
  if (model != nullptr && model_.data() != model) return;
  closePopover();
  model_ = nullptr;
  item_.reset();
  isClosing_ = false;
}

void VornaMenuBarController::setClosing(bool isClosing) {
  isClosing_ = isClosing;
  if (isClosing_) closePopover();
}

void VornaMenuBarController::togglePopover() {
  if (!item_ || !model_) return;
  if (popover_ && popover_->isVisible()) {
    closePopover();
    return;
  }
  if (isClosing_) return;
  // With a close at 1000 ms, a toggle at 1299 ms is ignored and one at 1300 ms opens. `hasClosed_`
  // keeps the initial `lastClose_` from counting as a close when the clock starts near zero.
  if (hasClosed_ && clock_() - lastClose_ < kReopenGuard) return;
  if (popover_) popover_->deleteLater();
  popover_ = new MenuBarPopover(menuBarPopoverActions(*model_));
  QPointer<VornaMenuBarController> self(this);
  // The check holds a weak pointer and also returns true once the controller has gone.
  connectMenuBarPopover(popover_->content(), *model_, [self] { return !self || self->isClosing_; });
  connect(popover_, &MenuBarPopover::closed, this, &VornaMenuBarController::popoverDidClose);
  popover_->showFor(item_->geometry());
}

void VornaMenuBarController::closePopover() {
  if (!popover_) return;
  MenuBarPopover* popover = popover_;
  // Cleared and disconnected before hiding, so a `closed` signal sent by the hide cannot reach
  // `popoverDidClose` and start the guard. Deletion is deferred because the call may come from one
  // of the popover's own signals.
  popover_ = nullptr;
  popover->disconnect(this);
  popover->hide();
  popover->deleteLater();
}

void VornaMenuBarController::popoverDidClose() {
  // Closed by itself: a click outside, or Escape.
  lastClose_ = clock_();
  hasClosed_ = true;
  if (popover_) {
    popover_->deleteLater();
    popover_ = nullptr;
  }
}

}  // namespace vorna
