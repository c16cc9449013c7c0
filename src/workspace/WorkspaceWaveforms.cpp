/*
 * Reads the waveform of an audio asset's file and keeps its samples and length for observers.
 * `loadAudioWaveform` enters a task in `audioWaveformTasks_` and starts the coroutine, which
 * removes that entry when the read is back and then stores the result or sets a timer for the next
 * attempt. The timer comes back through `loadAudioWaveform`, so a retry passes the same checks as
 * a first request.
 */
#include "workspace/WorkspaceWaveforms.hpp"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "concurrency/Promises.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/PropertyNotification.hpp"

namespace vorna {

namespace {

// Between two attempts at a waveform, and how many attempts a file gets in all.
constexpr std::chrono::milliseconds kWaveformRetryDelay{160};
// Compared with the attempt number the caller passes in: counting from 1, the twelfth failure ends
// the series after 11 waits, 11 x 0.16 = 1.76 s besides the reads.
constexpr int kWaveformAttempts = 12;

}  // namespace

WorkspaceWaveforms::WorkspaceWaveforms(WaveformsWorkspace& workspace, WorkspaceClock& clock,
                                       const ProjectStorageManager* projectStore)
    : workspace_(workspace), clock_(clock), projectStore_(projectStore) {}

WorkspaceWaveforms::~WorkspaceWaveforms() = default;

void WorkspaceWaveforms::setAudioWaveformSamples(AudioWaveformSamples value) {
  storeIfChanged(state_.audioWaveformSamples, std::move(value), [this] { emit audioWaveformSamplesChanged(); });
}
void WorkspaceWaveforms::setAudioWaveformDurations(AudioWaveformDurations value) {
  storeIfChanged(state_.audioWaveformDurations, std::move(value), [this] { emit audioWaveformDurationsChanged(); });
}

std::optional<double> WorkspaceWaveforms::audioWaveformDuration(const Uuid& assetID) const {
  const AudioRecordingAssets& assets = workspace_.audioAssets();
  const auto asset =
      std::find_if(assets.begin(), assets.end(), [&](const AudioRecordingAsset& a) { return a.id == assetID; });
  if (asset != assets.end() && asset->duration) return asset->duration;
  // Also reached for an id no longer among the assets. A failed read drops samples but not the
  // length, so an earlier measurement can still answer here.
  const auto measured = state_.audioWaveformDurations.find(assetID);
  if (measured == state_.audioWaveformDurations.end()) return std::nullopt;
  return measured->second;
}

void WorkspaceWaveforms::loadAudioWaveform(const AudioRecordingAsset& asset, int attempt) {
  const auto loaded = state_.audioWaveformSamples.find(asset.id);
  // An entry without samples does not count as loaded, so the file is read again.
  if (loaded != state_.audioWaveformSamples.end() && !loaded->second.empty()) return;
  if (audioWaveformTasks_.count(asset.id) != 0) return;
  if (projectStore_ == nullptr) return;
  // This attempt takes the place of a retry still waiting for the same file.
  audioWaveformRetries_.erase(asset.id);
  auto task = std::make_shared<AudioWaveformTask>();
  // Entered before the coroutine starts: it runs at once up to its first suspension and erases
  // this entry itself, so one added afterwards could stay behind and block later loads.
  audioWaveformTasks_[asset.id] = task;
  runAudioWaveformTask(asset, attempt, workspace_.mediaFileURL(asset.relativePath), std::move(task));
}

void WorkspaceWaveforms::cancelLoads() {
  // The coroutine shares the flag, so it still sees the cancellation after the map is emptied.
  for (auto& [id, task] : audioWaveformTasks_) task->cancelled = true;
  audioWaveformTasks_.clear();
  audioWaveformRetries_.clear();
}

// The task holds the owner weakly; cancellation is looked at once the file has been read, and
// a cancelled task stores nothing.
QCoro::Task<void> WorkspaceWaveforms::runAudioWaveformTask(AudioRecordingAsset asset, int attempt,
                                                           std::optional<std::filesystem::path> url,
                                                           std::shared_ptr<AudioWaveformTask> task) {
  QPointer<WorkspaceWaveforms> guard(this);
  std::optional<AudioWaveform> waveform;
  try {
    waveform = co_await settled(workspace_.probes().extractAudioWaveform(std::move(url)));
  } catch (...) {
    // A read that throws counts as one without samples and goes on to the retry.
    waveform.reset();
  }
  // Leaves before the erase below: after `cancelLoads`, the entry under this id may belong to a
  // newer read.
  if (!guard || task->cancelled) co_return;
  audioWaveformTasks_.erase(asset.id);
  if (waveform && !waveform->samples.empty()) {
    mutateInPlace(
        state_.audioWaveformSamples,
        [&](AudioWaveformSamples& samples) { samples[asset.id] = std::move(waveform->samples); },
        [this] { emit audioWaveformSamplesChanged(); });
    mutateInPlace(
        state_.audioWaveformDurations,
        [&](AudioWaveformDurations& durations) { durations[asset.id] = waveform->seconds; },
        [this] { emit audioWaveformDurationsChanged(); });
    co_return;
  }
  // Loading refuses an asset that has samples, so what is dropped here is an empty entry or one
  // set during the read.
  if (state_.audioWaveformSamples.count(asset.id) != 0) {
    mutateInPlace(
        state_.audioWaveformSamples, [&](AudioWaveformSamples& samples) { samples.erase(asset.id); },
        [this] { emit audioWaveformSamplesChanged(); });
  }
  if (attempt >= kWaveformAttempts) co_return;
  audioWaveformRetries_[asset.id] = clock_.startOneShot(
      *this, kWaveformRetryDelay, whileAlive(*this, [asset, attempt](WorkspaceWaveforms& waveforms) {
        const AudioRecordingAsset retried = asset;
        waveforms.audioWaveformRetries_.erase(retried.id);  // this timer's own handle: it has fired
        waveforms.loadAudioWaveform(retried, attempt + 1);
      }));
}

}  // namespace vorna
