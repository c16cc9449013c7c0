#pragma once

// The rows of the workspace's permission panel: one per system permission that capture or
// window staging needs, built afresh from the live grants on every read.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

enum class WorkspacePermissionStatus { ready, required, optional };

struct WorkspacePermissionItem {
  // Which permission; the raw values are the stable names below.
  enum class ID { screenRecording, accessibility, camera, microphone };
  static constexpr std::array<ID, 4> allCases{ID::screenRecording, ID::accessibility, ID::camera, ID::microphone};

  ID id = ID::screenRecording;
  std::string title;
  std::string detail;  // when the permission matters
  WorkspacePermissionStatus status = WorkspacePermissionStatus::optional;
  std::optional<std::string> actionTitle;  // none once granted

  friend bool operator==(const WorkspacePermissionItem&, const WorkspacePermissionItem&) = default;
};

// "screenRecording", "accessibility", "camera" or "microphone".
std::string_view rawValue(WorkspacePermissionItem::ID id);

// What the rows are made of: whether each permission is granted now, and whether the
// current bindings need it.
struct WorkspacePermissionInputs {
  bool screenRecordingGranted = false;
  bool accessibilityGranted = false;
  bool cameraGranted = false;
  bool microphoneGranted = false;
  bool hasScreenSource = false;
  bool hasWindowSource = false;
  bool hasCameraSource = false;
  bool isAudioInputEnabled = false;
};

// The four rows in the order of `allCases`. A granted row is `ready` without an action; any
// other is `required` when the bindings need it and `optional` otherwise. The detail says
// only whether it is needed. Linux grants camera and microphone access or refuses it (there
// is no undecided state to ask about), so their action is "Open" whenever they are missing.
std::vector<WorkspacePermissionItem> workspacePermissionItems(const WorkspacePermissionInputs& inputs);

}  // namespace vorna
