#pragma once

#include "capture/GlobalShortcuts.hpp"

namespace vorna {

class RecordingWorkspaceModel;

// What a global shortcut does to the open workspace: Record starts a take where one may start
// (`canStartRecording`), Pause ends the running take (`isRecording`); anything else is
// ignored, as the control center's buttons are disabled then. The operations go on after this
// returns. Main thread.
void performGlobalShortcut(RecordingWorkspaceModel& model, GlobalShortcutAction action);

}  // namespace vorna
