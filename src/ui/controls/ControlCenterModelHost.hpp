#pragma once

// Binds the control center to the workspace model: the inputs read from the model's
// properties, the actions mapped to its operations, and a refresh of the panel scheduled on
// every change signal of a property it shows (a burst gives one refresh).
//
// The panel holds the model weakly: once the model is gone the panel reads default inputs
// and its actions do nothing. Main thread only.

#include <vector>

#include "ui/controls/ControlCenterInputs.hpp"
#include "workspace/WorkspacePermissionItem.hpp"

namespace vorna {

class ControlCenterView;
class RecordingWorkspaceModel;

// Everything but the permission tiles, which cost a question to the system each (below).
ControlCenterInputs readControlCenterInputs(const RecordingWorkspaceModel& model);

// -- Permissions --
// The model's rows as tiles, in the model's order, asking the system now (the microphone's
// row shows the sound server's last answer). The binding's `read` keeps the tiles it read
// until the bindings need other permissions, that answer changes, the popover opens again or
// a check has run; the popover's opening also asks the sound server again
// (`permissions().refresh`); its `requestPermission` awaits `permissions().check`.
PermissionTileItem permissionTileItem(const WorkspacePermissionItem& item);
WorkspacePermissionItem::ID workspacePermissionID(PermissionKind id);
std::vector<PermissionTileItem> readPermissionTiles(RecordingWorkspaceModel& model);

ControlCenterBinding controlCenterBinding(RecordingWorkspaceModel& model);

// Schedules a refresh of `view` on each change the panel shows, and fills its section slots
// with the source cards and sections bound to `model` (ControlCenterSectionsHost); the
// connections end with either object.
void connectControlCenter(ControlCenterView& view, RecordingWorkspaceModel& model);

}  // namespace vorna
