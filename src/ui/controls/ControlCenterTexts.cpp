/*
 * Turns control center state into display strings, colours, symbol names and bounded numbers,
 * keeping nothing between calls. ControlCenterView passes its inputs through some of these
 * functions on each refresh. The enum switches are followed by a fallback for values outside their
 * cases.
 */
#include "ui/controls/ControlCenterTexts.hpp"

#include <algorithm>
#include <cmath>

#include "ui/controls/ControlText.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

QString runningTimeText(double seconds) {
  // Infinity becomes 0 here and so never reaches the cap below. The cap matters for huge finite
  // values, whose conversion to long long would be undefined.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Beyond any take's length, but kept inside the integer range.
  const long long whole = static_cast<long long>(std::min(seconds, 1e12));
  const long long minutes = whole / 60;
  const long long rest = whole - 60 * minutes;
  // Two digits are a minimum, not a limit: 125.9 s is cut to 125 and gives 02:05, while 6000 s
  // gives 100:00.
  return QString::asprintf("%02lld:%02lld", minutes, rest);
}

int splitPercent(SplitValue value) {
  switch (value) {
    case SplitValue::zero:
      return 0;
    case SplitValue::twentyFive:
      return 25;
    case SplitValue::fifty:
      return 50;
    case SplitValue::seventyFive:
      return 75;
    case SplitValue::hundred:
      return 100;
  }
  return 0;
}

QString layoutSummaryText(const CompositionState& composition) {
  if (composition.popup) return QStringLiteral("Popup");
  // With source 1 at 75 and source 2 at 25, the text is "75 / 25", or "25 / 75" when inverted.
  const SplitValue first = composition.isInverted ? composition.source2Percent : composition.source1Percent;
  const SplitValue second = composition.isInverted ? composition.source1Percent : composition.source2Percent;
  return QStringLiteral("%1 / %2").arg(splitPercent(first)).arg(splitPercent(second));
}

double clampedProgress(double progress) {
  // Tested first because std::clamp does not bring NaN into range, and ControlCenterView converts
  // the result to an int percentage. Infinity gives 0, not 1.
  if (!std::isfinite(progress)) return 0;
  return std::clamp(progress, 0.0, 1.0);
}

bool hasRequiredPermission(const std::vector<PermissionTileItem>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const PermissionTileItem& item) { return item.status == PermissionTileStatus::required; });
}

QString permissionSummaryText(const std::vector<PermissionTileItem>& items) {
  const auto required = std::count_if(items.begin(), items.end(), [](const PermissionTileItem& item) {
    return item.status == PermissionTileStatus::required;
  });
  // Optional items do not count, so an empty list or one without required items reads "Ready",
  // just when hasRequiredPermission is false.
  if (required == 0) return QStringLiteral("Ready");
  return QString::number(required) + QStringLiteral(" required");
}

QString permissionStatusWord(PermissionTileStatus status) {
  switch (status) {
    case PermissionTileStatus::ready:
      return QStringLiteral("Ready");
    case PermissionTileStatus::required:
      return QStringLiteral("Required");
    case PermissionTileStatus::optional:
      return QStringLiteral("Optional");
  }
  return {};
}

QColor permissionStatusColor(PermissionTileStatus status) {
  switch (status) {
    case PermissionTileStatus::ready:
      return VornaPalette::accent();
    case PermissionTileStatus::required:
      return VornaPalette::recording();
    case PermissionTileStatus::optional:
      return secondaryTextColor();
  }
  return secondaryTextColor();
}

QString permissionTileSymbol(PermissionKind id, PermissionTileStatus status) {
  // Required and optional share the symbol for not ready; the status word and colour tell them
  // apart.
  const bool ready = status == PermissionTileStatus::ready;
  switch (id) {
    case PermissionKind::screenRecording:
      return ready ? QStringLiteral("record.circle.fill") : QStringLiteral("record.circle");
    case PermissionKind::accessibility:
      return ready ? QStringLiteral("accessibility.fill") : QStringLiteral("accessibility");
    case PermissionKind::camera:
      return ready ? QStringLiteral("camera.fill") : QStringLiteral("camera.slash");
    case PermissionKind::microphone:
      return ready ? QStringLiteral("mic.fill") : QStringLiteral("mic.slash");
  }
  return {};
}

}  // namespace vorna
