#include "ui/controls/ControlCenterModelHost.hpp"

#include <QPointer>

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
  return inputs;
}

ControlCenterBinding controlCenterBinding(RecordingWorkspaceModel& model) {
  QPointer<RecordingWorkspaceModel> guard(&model);
  ControlCenterBinding binding;
  binding.read = [guard] { return guard ? readControlCenterInputs(*guard) : ControlCenterInputs{}; };
  binding.actions.setRecordCountdownEnabled = [guard](bool value) {
    if (guard) guard->setIsRecordCountdownEnabled(value);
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
        &RecordingWorkspaceModel::source2Changed, &RecordingWorkspaceModel::selectedAudioInputChanged})
    QObject::connect(&model, signal, &view, refresh);
}

}  // namespace vorna
