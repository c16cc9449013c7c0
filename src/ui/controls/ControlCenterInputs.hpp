#pragma once

// What the control center reads and what it asks of the workspace, as plain values and
// callbacks. Its host (ControlCenterModelHost for the workspace model; a test or benchmark
// for anything else) gives a function that reads the current inputs and the actions; the
// panel keeps no copy of project state beyond what it shows, reads again at every click to
// check its enable rules, and an empty action makes its control do nothing.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <vector>

#include "document/CompositionEnums.hpp"
#include "document/CompositionState.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceID.hpp"
#include "ui/controls/PermissionTileItem.hpp"

namespace vorna {

struct ControlCenterInputs {
  // The cursor time as "%02d:%02d" (runningTimeText).
  QString elapsedTimeText = QStringLiteral("00:00");
  bool isExporting = false;
  double exportProgress = 0;  // shown clamped to 0...1
  bool canStartRecording = false;
  bool isRecording = false;
  // The take is starting (after the countdown): Pause ends it as soon as it records.
  bool isTakeStarting = false;
  RecordingState recordingState = RecordingState::idle;
  bool isPreparingRecording = false;
  bool isRecordCountdownEnabled = false;
  CompositionState compositionState;
  // The live-controls gate: sections 1 to 4 are usable only while it holds.
  bool canEditShapes = false;
  bool canExport = false;
  // Screen recording, accessibility, camera and microphone, in this order.
  std::vector<PermissionTileItem> permissionItems;

  friend bool operator==(const ControlCenterInputs&, const ControlCenterInputs&) = default;
};

struct ControlCenterActions {
  // Awaited by tasks the panel starts and does not wait for.
  std::function<QCoro::Task<void>()> startRecording;
  std::function<QCoro::Task<void>()> pauseRecording;
  std::function<QCoro::Task<void>()> refreshPreviews;
  std::function<QCoro::Task<void>(PermissionKind)> requestPermission;
  // Called as the permission popover opens, before it reads the inputs: the tiles are to
  // show the system's permissions as they are now. An answer that comes later reaches the
  // open popover through the next refresh.
  std::function<void()> rereadPermissions;

  // Stores the countdown switch's value; `autosave` then saves with the recovery flag set
  // while capture is active.
  std::function<void(bool)> setRecordCountdownEnabled;
  std::function<void()> autosave;
  std::function<void()> presentExportForm;

  // Live direction.
  std::function<void()> toggleInvertLayout;
  std::function<void()> togglePopup;
  std::function<void(SourceID)> setPopupPrimarySource;
  std::function<void(PopupPosition)> setPopupPosition;
  std::function<void(PopupSize)> setPopupSize;
  std::function<void(PopupShape)> setPopupShape;
};

struct ControlCenterBinding {
  std::function<ControlCenterInputs()> read;
  ControlCenterActions actions;
};

}  // namespace vorna
