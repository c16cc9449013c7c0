/*
 * Turns a shortcut into starting or pausing the take, asking the take first whether it may; the
 * operation's own result is dropped, so a failure isn't reported here.
 */
#include "workspace/GlobalShortcutCommands.hpp"

#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

void performGlobalShortcut(RecordingWorkspaceModel& model, GlobalShortcutAction action) {
  switch (action) {
    case GlobalShortcutAction::record:
      if (model.take().canStartRecording()) static_cast<void>(model.take().startRecording());
      return;
    case GlobalShortcutAction::pause:
      if (model.take().canPauseRecording()) static_cast<void>(model.take().pauseRecording());
      return;
  }
}

}  // namespace vorna
