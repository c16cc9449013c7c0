#include "ui/controls/ControlCenterModelHost.hpp"

#include <QPointer>

#include "ui/controls/ControlCenterSectionsHost.hpp"
#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

ControlCenterInputs readControlCenterInputs(const RecordingWorkspaceModel& model) {
  ControlCenterInputs inputs;
  inputs.elapsedTimeText = runningTimeText(model.currentTime());
  inputs.isExporting = model.isExporting();
  inputs.exportProgress = model.exportProgress();
  inputs.recordingState = model.recordingState();
  inputs.isRecording = model.recordingState() == RecordingState::recording;
  inputs.isPreparingRecording = model.isPreparingRecording();
  inputs.isRecordCountdownEnabled = model.isRecordCountdownEnabled();
  inputs.compositionState = model.compositionState();
  inputs.canEditShapes = model.canEditShapes();
  inputs.canExport = model.canExport();
  return inputs;
}

namespace {

// A coroutine of its own, so that nothing it uses lives in the caller's lambda.
QCoro::Task<void> refreshPreviewsOf(QPointer<RecordingWorkspaceModel> model) {
  if (model) co_await model->refreshPreviews();
}

}  // namespace

ControlCenterBinding controlCenterBinding(RecordingWorkspaceModel& model) {
  QPointer<RecordingWorkspaceModel> guard(&model);
  ControlCenterBinding binding;
  binding.read = [guard] { return guard ? readControlCenterInputs(*guard) : ControlCenterInputs{}; };
  binding.actions.setRecordCountdownEnabled = [guard](bool value) {
    if (guard) guard->setIsRecordCountdownEnabled(value);
  };
  binding.actions.refreshPreviews = [guard] { return refreshPreviewsOf(guard); };
  binding.actions.presentExportForm = [guard] {
    if (guard) guard->presentExportForm();
  };
  binding.actions.toggleInvertLayout = [guard] {
    if (guard) guard->toggleInvertLayout();
  };
  binding.actions.togglePopup = [guard] {
    if (guard) guard->togglePopup();
  };
  binding.actions.setPopupPrimarySource = [guard](SourceID primary) {
    if (guard) guard->setPopup(primary);
  };
  binding.actions.setPopupPosition = [guard](PopupPosition position) {
    if (guard) guard->setPopupPosition(position);
  };
  binding.actions.setPopupSize = [guard](PopupSize size) {
    if (guard) guard->setPopupSize(size);
  };
  binding.actions.setPopupShape = [guard](PopupShape shape) {
    if (guard) guard->setPopupShape(shape);
  };
  binding.actions.autosave = [guard] {
    if (guard) guard->autosave(guard->isCaptureActive());
  };
  return binding;
}

void connectControlCenter(ControlCenterView& view, RecordingWorkspaceModel& model) {
  const auto refresh = [&view] { view.scheduleRefresh(); };
  for (auto signal :
       {&RecordingWorkspaceModel::recordingStateChanged, &RecordingWorkspaceModel::elapsedTimeChanged,
        &RecordingWorkspaceModel::playbackTimeChanged, &RecordingWorkspaceModel::compositionStateChanged,
        &RecordingWorkspaceModel::isExportingChanged, &RecordingWorkspaceModel::exportProgressChanged,
        &RecordingWorkspaceModel::isPreparingRecordingChanged,
        &RecordingWorkspaceModel::isRecordCountdownEnabledChanged, &RecordingWorkspaceModel::isPlaybackPlayingChanged,
        &RecordingWorkspaceModel::timelineChanged, &RecordingWorkspaceModel::source1Changed,
        &RecordingWorkspaceModel::source2Changed, &RecordingWorkspaceModel::selectedAudioInputChanged,
        &RecordingWorkspaceModel::isExportFormPresentedChanged})
    QObject::connect(&model, signal, &view, refresh);

  // The source cards and the audio, shapes and Aspect sections, each bound on its own.
  installControlCenterSections(view, model);
}

}  // namespace vorna
