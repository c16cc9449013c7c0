#pragma once

// The texts and derived values the control center shows, as pure functions of what it reads.

#include <QColor>
#include <QString>
#include <vector>

#include "document/CompositionEnums.hpp"
#include "document/CompositionState.hpp"
#include "ui/controls/PermissionTileItem.hpp"

namespace vorna {

// "%02d:%02d" of the whole minutes and seconds of `seconds` (cut towards zero); minutes do
// not roll over into hours (3600 s is 60:00). Negative or not finite: 00:00.
QString runningTimeText(double seconds);

// The split as its percentage: 0, 25, 50, 75 or 100.
int splitPercent(SplitValue value);

// The Layout section's subtitle: "Popup" with a popup; otherwise the shown first card's and
// then the second card's percentage joined by " / " (inverted: source 2's first).
QString layoutSummaryText(const CompositionState& composition);

// An export progress for the progress bar: within 0...1, 0 when not finite.
double clampedProgress(double progress);

// Whether any item has the status `required`.
bool hasRequiredPermission(const std::vector<PermissionTileItem>& items);
// "Ready", or the number of required items followed by " required".
QString permissionSummaryText(const std::vector<PermissionTileItem>& items);

// "Ready", "Required" or "Optional", and its colour (accent, recording, secondary).
QString permissionStatusWord(PermissionTileStatus status);
QColor permissionStatusColor(PermissionTileStatus status);
// The tile's symbol by item and by whether it is ready.
QString permissionTileSymbol(PermissionKind id, PermissionTileStatus status);

}  // namespace vorna
