#include "workspace/RecordingWorkspaceModel.hpp"

#include "document/Date.hpp"

namespace vorna {

// Set-up, in this order: the observable state at its initial values (the header's creation
// instant read once, the export draft named after that day, the movies folder looked up),
// the plain fields with the managers, then the project store. Nothing is signalled: nobody
// can observe the model yet.
RecordingWorkspaceModel::RecordingWorkspaceModel(Services services, std::shared_ptr<ProjectStorageManager> projectStore,
                                                 QObject* parent)
    : QObject(parent),
      services_(services),
      state_(WorkspaceState::initial(Date::now(), services.folders.moviesFolder())),
      managers_(services.capture),
      projectStore_(std::move(projectStore)) {}

RecordingWorkspaceModel::~RecordingWorkspaceModel() = default;

void RecordingWorkspaceModel::applyTimelineComposition(double time) {
  setCompositionState(timelineCompositionAt(state_.timeline, time));
}

void RecordingWorkspaceModel::stopPlayback() {
  playbackTimer_.reset();
  playbackStartedAt_.reset();
  playbackStartTime_ = state_.playbackTime;
  setIsPlaybackPlaying(false);
}

}  // namespace vorna
