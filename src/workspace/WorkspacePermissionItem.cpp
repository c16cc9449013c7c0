/*
 * Turns the current grants and needs into the rows of the permission panel.
 * workspacePermissionItems pairs each permission's texts with its two flags, and row() works out
 * status, detail and action from them. Nothing is kept between calls, so the result depends on the
 * inputs alone and a fresh call is the way to see a changed grant.
 */
#include "workspace/WorkspacePermissionItem.hpp"

namespace vorna {

namespace {

// The title and the two plain details must not be null, since row() copies them into strings; the
// other pointers may be.
struct RowText {
  const char* title;
  const char* detailWhenNeeded;
  const char* detailOtherwise;
  // Shown instead of either detail while the permission is missing, when it says more.
  const char* detailWhenMissing;
  // None: nothing to offer while it is missing.
  const char* actionWhenNeeded;
  const char* actionOtherwise;
};

WorkspacePermissionItem row(WorkspacePermissionItem::ID id, const RowText& text, bool granted, bool needed,
                            const std::optional<std::string>& failure = std::nullopt) {
  WorkspacePermissionItem item;
  item.id = id;
  item.title = text.title;
  item.detail = needed ? text.detailWhenNeeded : text.detailOtherwise;
  // A failure outweighs a grant: with granted true and a failure set, the row goes on below as
  // missing and keeps its action.
  if (granted && !failure) {
    item.status = WorkspacePermissionStatus::ready;
    return item;
  }
  item.status = needed ? WorkspacePermissionStatus::required : WorkspacePermissionStatus::optional;
  // The later assignment wins: a failure beats detailWhenMissing, which beats the detail chosen by
  // need.
  if (text.detailWhenMissing) item.detail = text.detailWhenMissing;
  if (failure) item.detail = *failure;
  if (const char* action = needed ? text.actionWhenNeeded : text.actionOtherwise) item.actionTitle = action;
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
  // Reached only by a value outside the enumerators, which the switch does not handle.
  return "screenRecording";
}

std::vector<WorkspacePermissionItem> workspacePermissionItems(const WorkspacePermissionInputs& in) {
  using ID = WorkspacePermissionItem::ID;
  // Null makes row() leave actionTitle empty, so the microphone row then offers nothing.
  const char* soundSettingsAction = in.canOpenSoundSettings ? "Open" : nullptr;
  return {
      row(ID::screenRecording,
          {"Screen capture", "Required to preview and record display or window sources.",
           "Needed when a display or window source is selected.", nullptr, "Check", "Check"},
          in.screenRecordingGranted, in.hasScreenSource, in.screenCaptureFailure),
      row(ID::accessibility,
          {"Window control", "Required for real auto-resize and Window Stage.",
           "Needed only for auto-resize and Window Stage.",
           in.isWindowControlRefusedBySession ? kWindowControlSessionText : kWindowControlMissingText, nullptr,
           nullptr},
          // Where the session lets no app move another's windows, no binding can need it.
          in.accessibilityGranted, in.hasWindowSource && !in.isWindowControlRefusedBySession),
      row(ID::camera,
          {"Camera", "Required for selected camera sources.", "Needed only when a camera source is selected.",
           "No access to the camera: join the video group.", nullptr, nullptr},
          in.cameraGranted, in.hasCameraSource),
      row(ID::microphone,
          {"Microphone", "Required for the selected audio input.", "Needed only when audio input is enabled.",
           in.canOpenSoundSettings ? nullptr : "No access to the microphone: see the sound settings.",
           soundSettingsAction, soundSettingsAction},
          in.microphoneGranted, in.isAudioInputEnabled),
  };
}

}  // namespace vorna
