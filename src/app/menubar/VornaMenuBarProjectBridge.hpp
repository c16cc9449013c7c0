#pragma once

// Ties the open project to the menu-bar controller for as long as the workspace shows it.
// One event-loop turn after it is made it attaches the model (unless it has gone by then);
// each change of the recording state, the exporting flag, the project's metadata (its name)
// or the capture status (the tooltip's alert) refreshes the item one turn later; going away detaches the model at once,
// closing the popover first. The root view makes it with the workspace and destroys it before the model. Main thread
// only.

#include <QObject>
#include <QPointer>

#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

class VornaMenuBarController;

class VornaMenuBarProjectBridge final : public QObject {
  Q_OBJECT

 public:
  VornaMenuBarProjectBridge(RecordingWorkspaceModel& model, VornaMenuBarController& controller,
                            QObject* parent = nullptr);
  ~VornaMenuBarProjectBridge() override;

 private:
  void scheduleRefresh();

  QPointer<RecordingWorkspaceModel> model_;
  VornaMenuBarController& controller_;
  bool refreshPending_ = false;
};

}  // namespace vorna
