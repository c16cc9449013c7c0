/*
 * Carries the model's changes to the controller, gathered so that a burst costs one refresh.
 * Construction queues the attach and connects the signals; destruction detaches. A refresh that
 * runs while no model is attached does nothing, so early signals do no harm.
 */
#include "app/menubar/VornaMenuBarProjectBridge.hpp"

#include <QTimer>

#include "app/menubar/VornaMenuBarController.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

VornaMenuBarProjectBridge::VornaMenuBarProjectBridge(RecordingWorkspaceModel& model, VornaMenuBarController& controller,
                                                     QObject* parent)
    : QObject(parent), model_(&model), controller_(controller) {
  // A single shot with this bridge as context is dropped when the bridge goes first.
  QTimer::singleShot(0, this, [this] {
    if (model_) controller_.attach(*model_);
  });
  for (auto signal : {&RecordingWorkspaceModel::recordingStateChanged, &RecordingWorkspaceModel::projectMetadataChanged,
                      &RecordingWorkspaceModel::captureStatusChanged}) {
    connect(&model, signal, this, &VornaMenuBarProjectBridge::scheduleRefresh);
  }
  connect(&model.exports(), &WorkspaceExport::isExportingChanged, this, &VornaMenuBarProjectBridge::scheduleRefresh);
}

// The pointer is null if the model went first, and `detach` accepts null as a match for the
// attached model.
VornaMenuBarProjectBridge::~VornaMenuBarProjectBridge() { controller_.detach(model_.data()); }

void VornaMenuBarProjectBridge::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh, so that a change raised during it schedules another one.
    refreshPending_ = false;
    controller_.refresh();
  });
}

}  // namespace vorna
