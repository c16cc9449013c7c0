#include <QPointer>
#include <exception>

#include "concurrency/Promises.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/SourceBindings.hpp"

// The two slots' bindings: choosing and clearing a source, the lists of what can be bound,
// and what the bindings imply.

namespace vorna {

namespace {

// The key under which the desktop keeps a slot's choice.
std::string desktopChoiceKey(SourceID slot) { return slot == SourceID::source1 ? "source1" : "source2"; }

// A picker entry that stands for the desktop's own dialog (a Wayland session): the slot is
// bound to what the user chooses there, once the listing holds it; closing the dialog binds
// nothing and shows screen capture as refused; a refusal or failure of the desktop binds
// nothing and says why. The choice kept for the slot may restore the source without the
// dialog.
QCoro::Task<void> chooseThroughDesktop(QPointer<RecordingWorkspaceModel> model, ScreenSourceChooser& chooser,
                                       CaptureSourceOption entry, SourceID slot) {
  const ScreenSourceChoice choice = co_await chooser.choose(std::move(entry), desktopChoiceKey(slot));
  if (!model) co_return;
  if (choice.outcome == ScreenSourceChoice::Outcome::failed ||
      (choice.outcome == ScreenSourceChoice::Outcome::chosen && !choice.option)) {
    model->showScreenChoiceFailure(
        slot, choice.failure.empty() ? std::string("The desktop could not share the screen.") : choice.failure);
  }
  if (choice.outcome != ScreenSourceChoice::Outcome::chosen || !choice.option) {
    model->permissions().refresh();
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
  return vorna::isSourceUnavailable(slot, binding(slot), previews_.livePreviewUnavailableSourceIDs(),
                                    state_.sourceOptions);
}

void RecordingWorkspaceModel::selectSource(const CaptureSourceOption& option, SourceID slot) {
  ScreenSourceChooser* chooser = managers_.sourceCatalog.screenSourceChooser();
  if (chooser != nullptr && chooser->isChooserOption(option)) {
    chooseThroughDesktop(QPointer<RecordingWorkspaceModel>(this), *chooser, option, slot);
    return;
  }
  permissions_.sourceChosen(option.kind);
  SourceDefinition bound = bindingForOption(option, slot, binding(slot));
  if (slot == SourceID::source1) {
    setSource1(std::move(bound));
  } else {
    setSource2(std::move(bound));
  }
  applyDefaultFraming(slot, option.kind);
  previews_.clearFailure(slot);
  if (option.kind == SourceKind::windowCapture) {
    setActiveControlledSource(slot);
    updateWindowStageTargets({slot});
  }
  // The preview first: its stream grabs the first picture while the project is saved.
  previews_.startRefresh();
  // After the preview's update is queued, as a clear does: the slot now uses what it is bound
  // to (a source the other slot shares lives on), and what it used before is let go.
  if (chooser != nullptr) chooser->bind(option, desktopChoiceKey(slot));
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::showScreenChoiceFailure(SourceID slot, const std::string& text) {
  previews_.showError(slot, text);
  permissions_.showScreenChoiceFailure(text);
}

void RecordingWorkspaceModel::releaseDesktopChoice(SourceID slot) {
  if (ScreenSourceChooser* chooser = managers_.sourceCatalog.screenSourceChooser()) {
    chooser->release(desktopChoiceKey(slot));
  }
}

void RecordingWorkspaceModel::clearSource(SourceID slot) {
  if (slot == SourceID::source1) {
    setSource1(SourceDefinition::placeholder(slot));
  } else {
    setSource2(SourceDefinition::placeholder(slot));
  }
  previews_.dropFrame(slot);
  previews_.clearFailure(slot);
  previews_.stop(slot);  // queued before the refresh below
  releaseDesktopChoice(slot);
  if (state_.activeControlledSource == slot) setActiveControlledSource(firstWindowSourceID());
  autosave(isCaptureActive());
  previews_.startRefresh();
}

// The lists are read on the reader's threads: listing waits on the display server, the
// cameras and the sound server, and the window keeps answering meanwhile. The microphones are
// read while the screens and cameras are; each list is stored as soon as it is in, the
// screens and cameras first, so a sound server that does not answer holds back only its own.
QCoro::Task<void> RecordingWorkspaceModel::refreshSourceOptions() {
  if (state_.isRefreshingSourceOptions) co_return;
  setIsRefreshingSourceOptions(true);
  QPointer<RecordingWorkspaceModel> guard(this);
  QCoro::Task<CaptureSourceOptions> options = loadSourceOptions();
  QFuture<AudioInputOptions> microphones = managers_.sourceOptionsReader.audioInputOptions();
  CaptureSourceOptions loaded = co_await std::move(options);
  if (!guard) co_return;
  setSourceOptions(std::move(loaded));
  AudioInputOptions heard;
  try {
    heard = co_await settled(std::move(microphones));
  } catch (const std::exception&) {
  }
  if (!guard) co_return;
  setAudioInputOptions(std::move(heard));
  setIsRefreshingSourceOptions(false);
}

QCoro::Task<CaptureSourceOptions> RecordingWorkspaceModel::loadSourceOptions() {
  QFuture<CaptureSourceOptions> options = managers_.sourceOptionsReader.sourceOptions();
  try {
    co_return co_await settled(std::move(options));
  } catch (const std::exception&) {
    co_return CaptureSourceOptions{};
  }
}

}  // namespace vorna
