#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <chrono>

#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/SourceBindings.hpp"

// The two slots' bindings: choosing and clearing a source, the lists of what can be bound,
// and what the bindings imply.

namespace vorna {

namespace {

// A picker entry that stands for the desktop's own dialog (a Wayland session): the slot is
// bound to what the user chooses there, once the listing holds it; closing the dialog binds
// nothing and shows screen capture as refused. The choice kept for the slot may restore the
// source without the dialog.
QCoro::Task<void> chooseThroughDesktop(QPointer<RecordingWorkspaceModel> model, ScreenSourceChooser& chooser,
                                       CaptureSourceOption entry, SourceID slot) {
  const ScreenSourceChoice choice =
      co_await chooser.choose(std::move(entry), slot == SourceID::source1 ? "source1" : "source2");
  if (!model) co_return;
  if (choice.outcome != ScreenSourceChoice::Outcome::chosen || !choice.option) {
    model->refreshPermissions();
    co_return;
  }
  co_await model->refreshSourceOptions();
  if (model) model->selectSource(*choice.option, slot);
}

}  // namespace

bool RecordingWorkspaceModel::hasScreenSource() const { return vorna::hasScreenSource(state_.source1, state_.source2); }
bool RecordingWorkspaceModel::hasWindowSource() const { return vorna::hasWindowSource(state_.source1, state_.source2); }
bool RecordingWorkspaceModel::hasCameraSource() const { return vorna::hasCameraSource(state_.source1, state_.source2); }

bool RecordingWorkspaceModel::isAudioInputEnabled() const {
  return state_.selectedAudioInput && !state_.selectedAudioInput->id.empty();
}

bool RecordingWorkspaceModel::hasSelectedSource(SourceID slot) const { return binding(slot).kind.has_value(); }

std::set<SourceID> RecordingWorkspaceModel::cameraSourceIDs() const {
  return vorna::cameraSourceIDs(state_.source1, state_.source2);
}

std::optional<SourceID> RecordingWorkspaceModel::firstWindowSourceID() const {
  return vorna::firstWindowSourceID(state_.source1, state_.source2);
}

bool RecordingWorkspaceModel::isSourceUnavailable(SourceID slot) const {
  return vorna::isSourceUnavailable(slot, binding(slot), state_.livePreviewUnavailableSourceIDs, state_.sourceOptions);
}

void RecordingWorkspaceModel::selectSource(const CaptureSourceOption& option, SourceID slot) {
  ScreenSourceChooser* chooser = managers_.sourceCatalog.screenSourceChooser();
  if (chooser != nullptr && chooser->isChooserOption(option)) {
    chooseThroughDesktop(QPointer<RecordingWorkspaceModel>(this), *chooser, option, slot);
    return;
  }
  SourceDefinition bound = bindingForOption(option, slot, binding(slot));
  if (slot == SourceID::source1) {
    setSource1(std::move(bound));
  } else {
    setSource2(std::move(bound));
  }
  applyDefaultFraming(slot, option.kind);
  mutate(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.erase(slot); },
      &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  mutate(
      state_.sourcePreviewErrorMessages, [slot](SourceMessages& messages) { messages.erase(slot); },
      &RecordingWorkspaceModel::sourcePreviewErrorMessagesChanged);
  if (option.kind == SourceKind::windowCapture) {
    setActiveControlledSource(slot);
    updateWindowStageTargets({slot});
  }
  autosave(isCaptureActive());
  refreshPreviews();  // runs on by itself
}

void RecordingWorkspaceModel::clearSource(SourceID slot) {
  if (slot == SourceID::source1) {
    setSource1(SourceDefinition::placeholder(slot));
  } else {
    setSource2(SourceDefinition::placeholder(slot));
  }
  mutate(
      state_.sourcePreviewFrames, [slot](SourcePreviewFrames& frames) { frames.erase(slot); },
      &RecordingWorkspaceModel::sourcePreviewFramesChanged);
  mutate(
      state_.livePreviewUnavailableSourceIDs, [slot](SourceIDSet& unavailable) { unavailable.erase(slot); },
      &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  mutate(
      state_.sourcePreviewErrorMessages, [slot](SourceMessages& messages) { messages.erase(slot); },
      &RecordingWorkspaceModel::sourcePreviewErrorMessagesChanged);
  stopPreviewOf(slot);  // queued before the refresh below
  if (state_.activeControlledSource == slot) setActiveControlledSource(firstWindowSourceID());
  autosave(isCaptureActive());
  refreshPreviews();  // runs on by itself
}

QCoro::Task<void> RecordingWorkspaceModel::refreshSourceOptions() {
  if (state_.isRefreshingSourceOptions) co_return;
  setIsRefreshingSourceOptions(true);
  // The listing blocks on the X and sound servers; one turn of the event loop first lets the
  // views show that a refresh is under way.
  QPointer<RecordingWorkspaceModel> guard(this);
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!guard) co_return;
  CaptureSourceOptions options = loadSourceOptions();
  AudioInputOptions microphones = managers_.sourceCatalog.audioInputOptions();
  setSourceOptions(std::move(options));
  setAudioInputOptions(std::move(microphones));
  setIsRefreshingSourceOptions(false);
}

CaptureSourceOptions RecordingWorkspaceModel::loadSourceOptions() {
  CaptureSourceOptions options = managers_.sourceCatalog.screenSourceOptions();
  CaptureSourceOptions cameras = managers_.sourceCatalog.cameraSourceOptions();
  options.insert(options.end(), std::make_move_iterator(cameras.begin()), std::make_move_iterator(cameras.end()));
  return options;
}

}  // namespace vorna
