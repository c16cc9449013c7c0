/*
 * Connects the control center to the workspace model in both directions. Model signals schedule a
 * refresh of the view, and the binding's `read` then gathers a fresh set of plain values; the
 * actions carry the panel's requests back to the model's parts. The closures hold the model
 * through a `QPointer`, and the three that deal with permissions share one cache of tiles. That
 * cache is emptied when the permissions popover opens or a check finishes, and is otherwise
 * renewed when its key changes.
 */
#include "ui/controls/ControlCenterModelHost.hpp"

#include <QPointer>
#include <memory>

#include "ui/controls/ControlCenterSectionsHost.hpp"
#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

// Copies one model row into the panel's own types, so the panel needs none of the workspace's
// enums. Both switches name their cases without a default, which lets a compiler warn when an
// enumerator is added.
PermissionTileItem permissionTileItem(const WorkspacePermissionItem& item) {
  PermissionTileItem tile;
  switch (item.id) {
    case WorkspacePermissionItem::ID::screenRecording:
      tile.id = PermissionKind::screenRecording;
      break;
    case WorkspacePermissionItem::ID::accessibility:
      tile.id = PermissionKind::accessibility;
      break;
    case WorkspacePermissionItem::ID::camera:
      tile.id = PermissionKind::camera;
      break;
    case WorkspacePermissionItem::ID::microphone:
      tile.id = PermissionKind::microphone;
      break;
  }
  switch (item.status) {
    case WorkspacePermissionStatus::ready:
      tile.status = PermissionTileStatus::ready;
      break;
    case WorkspacePermissionStatus::required:
      tile.status = PermissionTileStatus::required;
      break;
    case WorkspacePermissionStatus::optional:
      tile.status = PermissionTileStatus::optional;
      break;
  }
  tile.title = QString::fromStdString(item.title);
  tile.detail = QString::fromStdString(item.detail);
  // A row without an action leaves the tile's `actionTitle` at its default.
  if (item.actionTitle) tile.actionTitle = QString::fromStdString(*item.actionTitle);
  return tile;
}

// The inverse of the id mapping in `permissionTileItem`; the two must change together, or a tile's
// button would check another permission than the one it shows.
WorkspacePermissionItem::ID workspacePermissionID(PermissionKind id) {
  switch (id) {
    case PermissionKind::screenRecording:
      return WorkspacePermissionItem::ID::screenRecording;
    case PermissionKind::accessibility:
      return WorkspacePermissionItem::ID::accessibility;
    case PermissionKind::camera:
      return WorkspacePermissionItem::ID::camera;
    case PermissionKind::microphone:
      return WorkspacePermissionItem::ID::microphone;
  }
  // Reached only by a value outside the named enumerators; it gives every path a result.
  return WorkspacePermissionItem::ID::screenRecording;
}

std::vector<PermissionTileItem> readPermissionTiles(RecordingWorkspaceModel& model) {
  std::vector<PermissionTileItem> tiles;
  for (const WorkspacePermissionItem& item : model.permissions().permissionItems())
    tiles.push_back(permissionTileItem(item));
  return tiles;
}

// Leaves `permissionItems` empty; the binding's `read` fills it from the cache afterwards.
ControlCenterInputs readControlCenterInputs(const RecordingWorkspaceModel& model) {
  ControlCenterInputs inputs;
  inputs.elapsedTimeText = runningTimeText(model.currentTime());
  inputs.isExporting = model.exports().isExporting();
  inputs.exportProgress = model.exports().exportProgress();
  inputs.recordingState = model.recordingState();
  inputs.canStartRecording = model.take().canStartRecording();
  inputs.isRecording = model.take().isRecording();
  inputs.isTakeStarting = model.take().isTakeStarting();
  inputs.isPreparingRecording = model.isPreparingRecording();
  inputs.isRecordCountdownEnabled = model.isRecordCountdownEnabled();
  inputs.compositionState = model.compositionState();
  inputs.canEditShapes = model.laneEditing().canEditShapes();
  inputs.canExport = model.canExport();
  return inputs;
}

namespace {

// A coroutine of its own, so that nothing it uses lives in the caller's lambda.
QCoro::Task<void> refreshPreviewsOf(QPointer<RecordingWorkspaceModel> model) {
  // With the model gone the coroutine finishes at once, so the caller can await the action either
  // way. The two below work alike.
  if (model) co_await model->previews().refresh();
}

QCoro::Task<void> startRecordingOf(QPointer<RecordingWorkspaceModel> model) {
  if (model) co_await model->take().startRecording();
}

QCoro::Task<void> pauseRecordingOf(QPointer<RecordingWorkspaceModel> model) {
  if (model) co_await model->take().pauseRecording();
}

// The permission tiles as last read from the system. Reading asks the platform (an X
// connection, the video nodes), far too slow for the refreshes that come at pointer rate
// during a framing drag; so the tiles are read again only when what the bindings need
// changed, when the sound server's answer about the microphone changed, when the popover
// opens, and after a check.
struct PermissionReadings {
  // The cache key: the tiles are reused as long as all six values compare equal. Anything else
  // that should renew the tiles must be added here or reset `readFor`.
  struct Needs {
    bool screen = false;
    bool window = false;
    bool camera = false;
    bool microphone = false;
    std::optional<CaptureAuthorization> microphoneAnswer;
    std::optional<std::string> screenFailure;
    friend bool operator==(const Needs&, const Needs&) = default;
  };
  std::optional<Needs> readFor;  // none: read at the next use
  std::vector<PermissionTileItem> tiles;

  const std::vector<PermissionTileItem>& current(RecordingWorkspaceModel& model) {
    // Taken on each read, so it should stay cheap. Adding a camera source turns `camera` from
    // false to true and causes one new reading; a drag that leaves the six values alone gets the
    // stored tiles.
    const Needs needs{model.sources().hasScreenSource(),
                      model.sources().hasWindowSource(),
                      model.sources().hasCameraSource(),
                      model.sources().isAudioInputEnabled(),
                      model.permissions().microphoneAuthorization(),
                      model.permissions().screenChoiceFailure()};
    // An empty `readFor` never equals a key, which is how a reset forces a reading even when the
    // needs are the same.
    if (readFor != needs) {
      tiles = readPermissionTiles(model);
      // Set after the tiles are read, so a reading that throws is tried again at the next use.
      readFor = needs;
    }
    return tiles;
  }
};

// The shared pointer is held by value, so the cache outlives the await even if the binding is
// destroyed meanwhile.
QCoro::Task<void> checkPermissionOf(QPointer<RecordingWorkspaceModel> model, PermissionKind id,
                                    std::shared_ptr<PermissionReadings> readings) {
  if (model) co_await model->permissions().check(workspacePermissionID(id));
  // Reset after the check, not before it: a refresh during the await could store tiles from before
  // the answer, and these would then be kept because the key need not change.
  readings->readFor.reset();
}

}  // namespace

ControlCenterBinding controlCenterBinding(RecordingWorkspaceModel& model) {
  QPointer<RecordingWorkspaceModel> guard(&model);
  ControlCenterBinding binding;
  // -- Permissions --
  auto permissions = std::make_shared<PermissionReadings>();
  // The cache is behind a shared pointer because `std::function` copies its closure: copies of the
  // binding and the two permission actions must all reach the same tiles.
  binding.read = [guard, permissions] {
    if (!guard) return ControlCenterInputs{};
    ControlCenterInputs inputs = readControlCenterInputs(*guard);
    inputs.permissionItems = permissions->current(*guard);
    return inputs;
  };
  binding.actions.requestPermission = [guard, permissions](PermissionKind id) {
    return checkPermissionOf(guard, id, permissions);
  };
  binding.actions.rereadPermissions = [guard, permissions] {
    // The reset makes the next `read` ask the system again. An answer about the microphone that
    // arrives after that read changes the key, so the refresh its signal schedules renews the
    // tiles once more.
    permissions->readFor.reset();
    if (guard) guard->permissions().refresh();
  };
  binding.actions.setRecordCountdownEnabled = [guard](bool value) {
    if (guard) guard->setIsRecordCountdownEnabled(value);
  };
  // -- Recording takes --
  binding.actions.startRecording = [guard] { return startRecordingOf(guard); };
  binding.actions.pauseRecording = [guard] { return pauseRecordingOf(guard); };
  binding.actions.refreshPreviews = [guard] { return refreshPreviewsOf(guard); };
  binding.actions.presentExportForm = [guard] {
    if (guard) guard->exports().presentForm();
  };
  binding.actions.toggleInvertLayout = [guard] {
    if (guard) guard->direction().toggleInvertLayout();
  };
  binding.actions.togglePopup = [guard] {
    if (guard) guard->direction().togglePopup();
  };
  binding.actions.setPopupPrimarySource = [guard](SourceID primary) {
    if (guard) guard->direction().setPopup(primary);
  };
  binding.actions.setPopupPosition = [guard](PopupPosition position) {
    if (guard) guard->direction().setPopupPosition(position);
  };
  binding.actions.setPopupSize = [guard](PopupSize size) {
    if (guard) guard->direction().setPopupSize(size);
  };
  binding.actions.setPopupShape = [guard](PopupShape shape) {
    if (guard) guard->direction().setPopupShape(shape);
  };
  binding.actions.autosave = [guard] {
    if (guard) guard->autosave(guard->isCaptureActive());
  };
  return binding;
}

void connectControlCenter(ControlCenterView& view, RecordingWorkspaceModel& model) {
  // Captures the view by reference, which holds because each connection below names the view as
  // its context and so ends with it.
  const auto refresh = [&view] { view.scheduleRefresh(); };
  // A braced list deduces a single type, so its signals must share class and signature; this is
  // why they are grouped by sender. A signal with other arguments needs a connection of its own.
  for (auto signal :
       {&RecordingWorkspaceModel::recordingStateChanged, &RecordingWorkspaceModel::elapsedTimeChanged,
        &RecordingWorkspaceModel::compositionStateChanged, &RecordingWorkspaceModel::isPreparingRecordingChanged,
        &RecordingWorkspaceModel::isRecordCountdownEnabledChanged, &RecordingWorkspaceModel::timelineChanged,
        &RecordingWorkspaceModel::source1Changed, &RecordingWorkspaceModel::source2Changed,
        &RecordingWorkspaceModel::selectedAudioInputChanged})
    QObject::connect(&model, signal, &view, refresh);
  for (auto signal : {&WorkspacePlayback::playbackTimeChanged, &WorkspacePlayback::isPlaybackPlayingChanged})
    QObject::connect(&model.playback(), signal, &view, refresh);
  QObject::connect(&model.take(), &WorkspaceTake::isTakeStartingChanged, &view, refresh);
  // Both values belong to the cache key, so the refresh scheduled here finds a different key and
  // reads the tiles again.
  for (auto signal :
       {&WorkspacePermissions::microphoneAuthorizationChanged, &WorkspacePermissions::screenChoiceFailureChanged})
    QObject::connect(&model.permissions(), signal, &view, refresh);
  for (auto signal : {&WorkspaceExport::isExportingChanged, &WorkspaceExport::exportProgressChanged,
                      &WorkspaceExport::isExportFormPresentedChanged})
    QObject::connect(&model.exports(), signal, &view, refresh);

  // The source cards and the audio, shapes and Aspect sections, each bound on its own.
  installControlCenterSections(view, model);
}

}  // namespace vorna
