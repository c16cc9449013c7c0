#include "workspace/WorkspacePermissionItem.hpp"

namespace vorna {

namespace {

struct RowText {
  const char* title;
  const char* detailWhenNeeded;
  const char* detailOtherwise;
  const char* actionWhenNeeded;
  const char* actionOtherwise;
};

WorkspacePermissionItem row(WorkspacePermissionItem::ID id, const RowText& text, bool granted, bool needed) {
  WorkspacePermissionItem item;
  item.id = id;
  item.title = text.title;
  item.detail = needed ? text.detailWhenNeeded : text.detailOtherwise;
  if (granted) {
    item.status = WorkspacePermissionStatus::ready;
  } else {
    item.status = needed ? WorkspacePermissionStatus::required : WorkspacePermissionStatus::optional;
    item.actionTitle = needed ? text.actionWhenNeeded : text.actionOtherwise;
  }
  return item;
}

}  // namespace

std::string_view rawValue(WorkspacePermissionItem::ID id) {
  switch (id) {
    case WorkspacePermissionItem::ID::screenRecording:
      return "screenRecording";
    case WorkspacePermissionItem::ID::accessibility:
      return "accessibility";
    case WorkspacePermissionItem::ID::camera:
      return "camera";
    case WorkspacePermissionItem::ID::microphone:
      return "microphone";
  }
  return "screenRecording";
}

std::vector<WorkspacePermissionItem> workspacePermissionItems(const WorkspacePermissionInputs& in) {
  using ID = WorkspacePermissionItem::ID;
  return {
      row(ID::screenRecording,
          {"Screen Recording", "Required to preview and record display or window sources.",
           "Needed when a display or window source is selected.", "Open", "Check"},
          in.screenRecordingGranted, in.hasScreenSource),
      row(ID::accessibility,
          {"Accessibility", "Required for real auto-resize and Window Stage.",
           "Needed only for auto-resize and Window Stage.", "Allow", "Open"},
          in.accessibilityGranted, in.hasWindowSource),
      row(ID::camera,
          {"Camera", "Required for selected camera sources.", "Needed only when a camera source is selected.", "Open",
           "Open"},
          in.cameraGranted, in.hasCameraSource),
      row(ID::microphone,
          {"Microphone", "Required for the selected audio input.", "Needed only when audio input is enabled.", "Open",
           "Open"},
          in.microphoneGranted, in.isAudioInputEnabled),
  };
}

}  // namespace vorna
