#include <QPointer>
#include <algorithm>
#include <cmath>

#include "concurrency/Promises.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/PlaybackPlans.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The shapes shown at the cursor and the waveforms of the microphone files. Playback itself,
// its plans and the probes of recorded files are WorkspacePlayback's.

namespace vorna {

namespace {

// Between two attempts at a waveform, and how many attempts a file gets in all.
constexpr std::chrono::milliseconds kWaveformRetryDelay{160};
constexpr int kWaveformAttempts = 12;

}  // namespace

bool RecordingWorkspaceModel::segmentContains(const RecordingSegment& segment, double time) const {
  return vorna::segmentContains(state_.timeline, segment, time);
}

std::vector<ShapeClip> RecordingWorkspaceModel::visibleShapes() const {
  return vorna::visibleShapes(state_.timeline, editing_.selectedShapeID(), currentTime());
}

std::optional<double> RecordingWorkspaceModel::audioWaveformDuration(const Uuid& assetID) const {
  const auto asset = std::find_if(state_.audioAssets.begin(), state_.audioAssets.end(),
                                  [&](const AudioRecordingAsset& a) { return a.id == assetID; });
  if (asset != state_.audioAssets.end() && asset->duration) return asset->duration;
  const auto measured = state_.audioWaveformDurations.find(assetID);
  if (measured == state_.audioWaveformDurations.end()) return std::nullopt;
  return measured->second;
}

void RecordingWorkspaceModel::loadAudioWaveform(const AudioRecordingAsset& asset, int attempt) {
  const auto loaded = state_.audioWaveformSamples.find(asset.id);
  if (loaded != state_.audioWaveformSamples.end() && !loaded->second.empty()) return;
  if (audioWaveformTasks_.count(asset.id) != 0) return;
  if (!projectStore_) return;
  // This attempt takes the place of a retry still waiting for the same file.
  audioWaveformRetries_.erase(asset.id);
  auto task = std::make_shared<AudioWaveformTask>();
  audioWaveformTasks_[asset.id] = task;
  runAudioWaveformTask(asset, attempt, playback_.mediaFileURL(asset.relativePath), std::move(task));
}

// The task holds the model weakly; cancellation (by a reset to a new project) is looked at
// once the file has been read, and a cancelled task stores nothing.
QCoro::Task<void> RecordingWorkspaceModel::runAudioWaveformTask(AudioRecordingAsset asset, int attempt,
                                                                std::optional<std::filesystem::path> url,
                                                                std::shared_ptr<AudioWaveformTask> task) {
  QPointer<RecordingWorkspaceModel> guard(this);
  std::optional<AudioWaveform> waveform;
  try {
    waveform = co_await settled(playback_.probes().extractAudioWaveform(std::move(url)));
  } catch (...) {
    waveform.reset();
  }
  if (!guard || task->cancelled) co_return;
  audioWaveformTasks_.erase(asset.id);
  if (waveform && !waveform->samples.empty()) {
    mutate(
        state_.audioWaveformSamples,
        [&](AudioWaveformSamples& samples) { samples[asset.id] = std::move(waveform->samples); },
        &RecordingWorkspaceModel::audioWaveformSamplesChanged);
    mutate(
        state_.audioWaveformDurations,
        [&](AudioWaveformDurations& durations) { durations[asset.id] = waveform->seconds; },
        &RecordingWorkspaceModel::audioWaveformDurationsChanged);
    co_return;
  }
  if (state_.audioWaveformSamples.count(asset.id) != 0) {
    mutate(
        state_.audioWaveformSamples, [&](AudioWaveformSamples& samples) { samples.erase(asset.id); },
        &RecordingWorkspaceModel::audioWaveformSamplesChanged);
  }
  if (attempt >= kWaveformAttempts) co_return;
  audioWaveformRetries_[asset.id] = services_.clock.startOneShot(
      *this, kWaveformRetryDelay, whileAlive(*this, [asset, attempt](RecordingWorkspaceModel& model) {
        const AudioRecordingAsset retried = asset;
        model.audioWaveformRetries_.erase(retried.id);  // this timer's own handle: it has fired
        model.loadAudioWaveform(retried, attempt + 1);
      }));
}

}  // namespace vorna
