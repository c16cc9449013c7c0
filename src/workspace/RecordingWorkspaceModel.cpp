#include "workspace/RecordingWorkspaceModel.hpp"

#include "document/Date.hpp"
#include "workspace/AutosaveWriter.hpp"

namespace vorna {

// Set-up, in this order: the observable state at its initial values (the header's creation
// instant read once, the export draft named after that day, the movies folder looked up),
// the plain fields with the managers, then the project store, and last the restore of the
// saved workspace. Nobody can observe the model yet: what the restore signals reaches no view.
RecordingWorkspaceModel::RecordingWorkspaceModel(Services services, std::shared_ptr<ProjectStorageManager> projectStore,
                                                 QObject* parent)
    : QObject(parent),
      services_(services),
      state_(WorkspaceState::initial(Date::now(), services.folders.moviesFolder())),
      managers_(services.capture),
      projectStore_(std::move(projectStore)),
      takeMicrophone_(services.capture.microphones(), services.clock, *this) {
  // Every change of the timeline, whole or in place, is signalled: the sorted actions follow it.
  connect(this, &RecordingWorkspaceModel::timelineChanged, this, [this] {
    sortedActions_.reset();
    playbackPlans_.reset();
  });
  // The playback plans follow the timeline and the asset lists; a new asset list has its
  // files looked at again.
  connect(this, &RecordingWorkspaceModel::rawAssetsChanged, this, [this] { forgetMediaFileLocations(); });
  connect(this, &RecordingWorkspaceModel::audioAssetsChanged, this, [this] { forgetMediaFileLocations(); });
  // Audio input that becomes enabled asks the sound server about the microphone again; the
  // selected microphone is held while a take is near (a Record press until the take's stop).
  connect(this, &RecordingWorkspaceModel::selectedAudioInputChanged, this, [this] {
    const bool enabled = isAudioInputEnabled();
    if (enabled && !wasAudioInputEnabled_) refreshPermissions();
    wasAudioInputEnabled_ = enabled;
    takeMicrophone_.select(enabled ? std::optional(state_.selectedAudioInput->id) : std::nullopt);
  });
  const auto followTake = [this] {
    takeMicrophone_.setTakeNear(state_.isPreparingRecording || vorna::isCaptureActive(state_.recordingState));
  };
  connect(this, &RecordingWorkspaceModel::isPreparingRecordingChanged, this, followTake);
  connect(this, &RecordingWorkspaceModel::recordingStateChanged, this, followTake);
  // The session stays awake while a take records or an export renders.
  if (services_.inhibitor != nullptr) {
    const auto keepAwake = [this] {
      std::optional<SessionInhibitor::Activity> activity;
      if (state_.isExporting) {
        activity = SessionInhibitor::Activity::exporting;
      } else if (state_.recordingState == RecordingState::recording ||
                 state_.recordingState == RecordingState::countdown) {
        activity = SessionInhibitor::Activity::recording;
      }
      services_.inhibitor->hold(activity);
    };
    connect(this, &RecordingWorkspaceModel::recordingStateChanged, this, keepAwake);
    connect(this, &RecordingWorkspaceModel::isExportingChanged, this, keepAwake);
  }
  restoreAutosave();
}

RecordingWorkspaceModel::~RecordingWorkspaceModel() {
  // What the desktop shares for the slots ends with the project.
  releaseDesktopChoice(SourceID::source1);
  releaseDesktopChoice(SourceID::source2);
  if (services_.inhibitor != nullptr) services_.inhibitor->hold(std::nullopt);
}

void RecordingWorkspaceModel::applyTimelineComposition(double time) {
  if (!sortedActions_) sortedActions_.emplace(state_.timeline.actions);
  setCompositionState(sortedActions_->compositionUpTo(time, CompositionState::defaultState()));
}

void RecordingWorkspaceModel::stopPlayback() {
  playbackTimer_.reset();
  playbackStartedAt_.reset();
  awaitingSoundSince_.reset();
  playbackStartTime_ = state_.playbackTime;
  setIsPlaybackPlaying(false);
}

}  // namespace vorna
