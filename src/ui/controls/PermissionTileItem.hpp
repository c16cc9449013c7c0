#pragma once

// One permission as the control center shows it: the model's item (its id, texts, status and
// optional action title), copied into the panel's inputs. The texts are the model's; the
// panel adds only the status words, colours and symbols.

#include <QString>
#include <optional>

namespace vorna {

enum class PermissionKind { screenRecording, accessibility, camera, microphone };

enum class PermissionTileStatus { ready, required, optional };

struct PermissionTileItem {
  PermissionKind id = PermissionKind::screenRecording;
  QString title;
  QString detail;
  PermissionTileStatus status = PermissionTileStatus::optional;
  std::optional<QString> actionTitle;

  friend bool operator==(const PermissionTileItem&, const PermissionTileItem&) = default;
};

}  // namespace vorna
