#include "workspace/GlobalShortcutCommands.hpp"

#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

void performGlobalShortcut(RecordingWorkspaceModel& model, GlobalShortcutAction action) {
  switch (action) {
    case GlobalShortcutAction::record:
      if (model.canStartRecording()) static_cast<void>(model.startRecording());
      return;
    case GlobalShortcutAction::pause:
      if (model.isRecording()) static_cast<void>(model.pauseRecording());
      return;
  }
}

}  // namespace vorna
