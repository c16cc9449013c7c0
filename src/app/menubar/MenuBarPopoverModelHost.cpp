#include "app/menubar/MenuBarPopoverModelHost.hpp"

#include <QTimer>
#include <memory>

#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {
MenuBarPopoverInputs readMenuBarPopoverInputs(const RecordingWorkspaceModel& model, bool isClosing) {
  MenuBarPopoverInputs inputs;
  inputs.recordingState = model.recordingState();
  inputs.isPlaybackPlaying = model.playback().isPlaybackPlaying();
  inputs.source1 = model.source1();
  inputs.source2 = model.source2();
  inputs.isSource1Unavailable = model.sources().isSourceUnavailable(SourceID::source1);
  inputs.isSource2Unavailable = model.sources().isSourceUnavailable(SourceID::source2);
  inputs.selectedAudioInput = model.selectedAudioInput();
  inputs.canStartRecording = !isClosing && model.take().canStartRecording();
  inputs.isRecording = !isClosing && model.take().isRecording();
  inputs.isTakeStarting = !isClosing && model.take().isTakeStarting();
  inputs.elapsedTimeText = QString::fromStdString(model.take().elapsedTimeText());
  inputs.canvas = menuBarCanvasInputs(model);
  return inputs;
}

namespace {

// Coroutines of their own, so that nothing they use lives in the caller's lambda.
QCoro::Task<void> startRecordingOf(QPointer<RecordingWorkspaceModel> model) {
  if (model) co_await model->take().startRecording();
}
QCoro::Task<void> pauseRecordingOf(QPointer<RecordingWorkspaceModel> model) {
  if (model) co_await model->take().pauseRecording();
}

}  // namespace

MenuBarPopoverActions menuBarPopoverActions(RecordingWorkspaceModel& model) {
  QPointer<RecordingWorkspaceModel> guard(&model);
  return {.startRecording = [guard] { static_cast<void>(startRecordingOf(guard)); },
          .pauseRecording = [guard] { static_cast<void>(pauseRecordingOf(guard)); }};
}

void connectMenuBarPopover(VornaMenuBarPopoverView& view, RecordingWorkspaceModel& model,
                           std::function<bool()> isClosing) {
  QPointer<RecordingWorkspaceModel> guard(&model);
  QPointer<VornaMenuBarPopoverView> target(&view);
  auto pending = std::make_shared<bool>(false);
  auto apply = [guard, target, isClosing, pending] {
    *pending = false;
    if (guard && target) target->setInputs(readMenuBarPopoverInputs(*guard, isClosing && isClosing()));
  };
  apply();
  const auto schedule = [&view, apply, pending] {
    if (*pending) return;
    *pending = true;
    QTimer::singleShot(0, &view, apply);
  };
  for (auto signal :
       {&RecordingWorkspaceModel::recordingStateChanged, &RecordingWorkspaceModel::elapsedTimeChanged,
        &RecordingWorkspaceModel::compositionStateChanged, &RecordingWorkspaceModel::projectMetadataChanged,
        &RecordingWorkspaceModel::source1Changed, &RecordingWorkspaceModel::source2Changed,
        &RecordingWorkspaceModel::selectedAudioInputChanged, &RecordingWorkspaceModel::recordCountdownValueChanged,
        &RecordingWorkspaceModel::isPreparingRecordingChanged, &RecordingWorkspaceModel::timelineChanged,
        &RecordingWorkspaceModel::rawAssetsChanged}) {
    QObject::connect(&model, signal, &view, schedule);
  }
  for (auto signal : {&WorkspaceSources::sourceOptionsChanged, &WorkspaceSources::audioInputOptionsChanged})
    QObject::connect(&model.sources(), signal, &view, schedule);
  for (auto signal : {&WorkspacePlayback::playbackTimeChanged, &WorkspacePlayback::isPlaybackPlayingChanged})
    QObject::connect(&model.playback(), signal, &view, schedule);
  for (auto signal :
       {&WorkspacePreviews::sourcePreviewFramesChanged, &WorkspacePreviews::livePreviewUnavailableSourceIDsChanged})
    QObject::connect(&model.previews(), signal, &view, schedule);
  QObject::connect(&model.exports(), &WorkspaceExport::isExportingChanged, &view, schedule);
  QObject::connect(&model.take(), &WorkspaceTake::isTakeStartingChanged, &view, schedule);
}

}  // namespace vorna
