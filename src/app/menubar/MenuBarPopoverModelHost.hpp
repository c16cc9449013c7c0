#pragma once

// Binds the menu-bar popover to the open project: its inputs read from the model, its two
// buttons mapped to the model's Record and Pause, and a refresh on the next turn of the event
// loop after any change the popover shows (a burst gives one refresh).
//
// `isClosing`: the project is closing; both buttons stay disabled whatever the model says
// (the model refuses a start then too).
// The popover holds the model weakly: once it is gone the actions do nothing. Main thread.

#include <QPointer>

#include "app/menubar/MenuBarPopoverInputs.hpp"

namespace vorna {

class RecordingWorkspaceModel;
class VornaMenuBarPopoverView;

MenuBarPopoverInputs readMenuBarPopoverInputs(const RecordingWorkspaceModel& model, bool isClosing = false);
MenuBarPopoverActions menuBarPopoverActions(RecordingWorkspaceModel& model);

// Fills `view` from the model now and after every change; the connections end with either.
void connectMenuBarPopover(VornaMenuBarPopoverView& view, RecordingWorkspaceModel& model,
                           std::function<bool()> isClosing);

}  // namespace vorna
