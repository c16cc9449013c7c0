#include "workspace/RecordingWorkspaceModel.hpp"

#include "document/Date.hpp"
#include "workspace/RecordingWorkspaceModelSides.hpp"
#include "workspace/RecordingWorkspaceModelTakeSide.hpp"
#include "workspace/WorkspaceAutosave.hpp"

namespace vorna {

// Set-up, in this order: the observable state at its initial values (the header's creation
// instant read once, the export draft named after that day, the movies folder looked up),
// the plain fields with the managers, then the project store, the owners, and last the restore of the
// saved workspace. Nobody can observe the model yet: what the restore signals reaches no view.
RecordingWorkspaceModel::RecordingWorkspaceModel(Services services, std::shared_ptr<ProjectStorageManager> projectStore,
                                                 QObject* parent)
    : QObject(parent),
      services_(services),
      state_(WorkspaceModelState::initial(Date::now())),
      managers_(services.capture),
      projectStore_(std::move(projectStore)),
      restoreSide_(std::make_unique<RestoreSide>(*this)),
      restore_(*restoreSide_, projectStore_),
      exportSide_(std::make_unique<ExportSide>(*this)),
      export_(*exportSide_,
              {services.folders, managers_.exportRenderer, projectStore_.get(), services.choosers, services.revealer},
              WorkspaceExportState::initial(state_.projectMetadata.createdAt, services.folders.moviesFolder())),
      playbackSide_(std::make_unique<PlaybackSide>(*this)),
      playback_(*playbackSide_, services.clock, projectStore_.get()),
      editingSide_(std::make_unique<EditingSide>(*this)),
      editing_(*editingSide_),
      laneEditing_(*editingSide_, editing_),
      previewsSide_(std::make_unique<PreviewsSide>(*this)),
      previews_(*previewsSide_, managers_.previewManager, managers_.sourceCatalog, services.clock),
      waveformsSide_(std::make_unique<WaveformsSide>(*this)),
      waveforms_(*waveformsSide_, services.clock, projectStore_.get()),
      directionSide_(std::make_unique<DirectionSide>(*this)),
      direction_(*directionSide_, editing_, laneEditing_),
      sourcesSide_(std::make_unique<SourcesSide>(*this)),
      sources_(*sourcesSide_, {services.capture, managers_.sourceCatalog, managers_.sourceOptionsReader,
                               managers_.windowManager, services.clock}),
      takeSide_(std::make_unique<TakeSide>(*this)),
      take_(*takeSide_, services.clock, services.capture.microphones()),
      permissionsSide_(std::make_unique<PermissionsSide>(*this)),
      permissions_(*permissionsSide_, services.capture) {
  // Every change of the timeline, whole or in place, is signalled: the sorted actions follow it.
  connect(this, &RecordingWorkspaceModel::timelineChanged, this, [this] {
    sortedActions_.reset();
    playback_.forgetPlans();
  });
  // The playback plans follow the timeline and the asset lists; a new asset list has its
  // files looked at again.
  connect(this, &RecordingWorkspaceModel::rawAssetsChanged, this, [this] { playback_.forgetMediaFileLocations(); });
  connect(this, &RecordingWorkspaceModel::audioAssetsChanged, this, [this] { playback_.forgetMediaFileLocations(); });
  // Audio input that becomes enabled asks the sound server about the microphone again; the
  // selected microphone is held while a take is near (a Record press until the take's stop).
  connect(this, &RecordingWorkspaceModel::selectedAudioInputChanged, this, [this] {
    const bool enabled = sources_.isAudioInputEnabled();
    permissions_.followAudioInput(enabled);
    take_.selectMicrophone(enabled ? std::optional(state_.selectedAudioInput->id) : std::nullopt);
  });
  const auto followTake = [this] {
    take_.setTakeNear(state_.isPreparingRecording || vorna::isCaptureActive(state_.recordingState));
  };
  connect(this, &RecordingWorkspaceModel::isPreparingRecordingChanged, this, followTake);
  connect(this, &RecordingWorkspaceModel::recordingStateChanged, this, followTake);
  // The session stays awake while a take records or an export renders.
  if (services_.inhibitor != nullptr) {
    const auto keepAwake = [this] {
      std::optional<SessionInhibitor::Activity> activity;
      if (export_.isExporting()) {
        activity = SessionInhibitor::Activity::exporting;
      } else if (state_.recordingState == RecordingState::recording ||
                 state_.recordingState == RecordingState::countdown) {
        activity = SessionInhibitor::Activity::recording;
      }
      services_.inhibitor->hold(activity);
    };
    connect(this, &RecordingWorkspaceModel::recordingStateChanged, this, keepAwake);
    connect(&export_, &WorkspaceExport::isExportingChanged, this, keepAwake);
  }
  restore_.restoreAutosave();
  // The bindings start unbound; what the desktop shared for the project's slots is shared again,
  // for the creator to bind, where the desktop kept it. The header holds the saved bindings
  // until the first save.
  sources_.restoreDesktopChoices(state_.projectMetadata.source1, state_.projectMetadata.source2);
}

RecordingWorkspaceModel::~RecordingWorkspaceModel() {
  // What the desktop shares for the slots ends with the project.
  sources_.releaseDesktopChoice(SourceID::source1);
  sources_.releaseDesktopChoice(SourceID::source2);
  if (services_.inhibitor != nullptr) services_.inhibitor->hold(std::nullopt);
}

bool RecordingWorkspaceModel::canExport() const {
  return isTimelineEditable() && !playback_.isPlaybackPlaying() && state_.timeline.duration > 0 &&
         !state_.rawAssets.empty();
}

void RecordingWorkspaceModel::showScreenChoiceFailure(SourceID slot, const std::string& text) {
  previews_.showError(slot, text);
  permissions_.showScreenChoiceFailure(text);
}

void RecordingWorkspaceModel::applyTimelineComposition(double time) {
  if (!sortedActions_) sortedActions_.emplace(state_.timeline.actions);
  setCompositionState(sortedActions_->compositionUpTo(time, CompositionState::defaultState()));
}

}  // namespace vorna
