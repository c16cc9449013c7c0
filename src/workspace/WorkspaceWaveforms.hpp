#pragma once

// The waveforms of the microphone files, as the timeline's audio lane draws them: each audio
// asset's samples and the length its read measured (WorkspaceWaveformsState), read from the
// asset's file by the probe worker, with further attempts while a read gives nothing. It
// keeps that state, the reads under way and the waits before the next attempt; the rest of
// the workspace reaches them only through its operations, and it reaches the rest (the audio
// assets, where their files lie, the probe worker) through `WaveformsWorkspace`.
//
// Observation: `audioWaveformSamples` and `audioWaveformDurations` each have a getter, a
// setter and a change signal of the same name, with the model's rules
// (PropertyNotification.hpp): a setter stores and signals only when the value differs; a read
// that stores or drops one asset's entry signals that property always, once.
//
// Threads and lifetime: main thread only. A waveform is measured on the probe worker's
// thread and comes back as the read's task resumes on the main thread (`settled`); the task
// holds the owner through a QPointer and does nothing once it is gone. The retry timers
// belong to the owner and go with it.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "document/AudioRecordingAsset.hpp"
#include "document/Uuid.hpp"
#include "workspace/MediaProbeWorker.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

class ProjectStorageManager;

// What the waveforms read of the rest of the workspace. Main thread only.
class WaveformsWorkspace {
 public:
  virtual const AudioRecordingAssets& audioAssets() const = 0;
  // Where the file of a package-relative path is (`WorkspacePlayback::mediaFileURL`).
  virtual std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const = 0;
  // The probes of recorded files, which read a waveform on a thread of their own
  // (MediaProbeWorker.hpp).
  virtual MediaProbeWorker& probes() = 0;

 protected:
  ~WaveformsWorkspace() = default;
};

class WorkspaceWaveforms final : public QObject {
  Q_OBJECT

  Q_PROPERTY(AudioWaveformSamples audioWaveformSamples READ audioWaveformSamples WRITE setAudioWaveformSamples NOTIFY
                 audioWaveformSamplesChanged)
  Q_PROPERTY(AudioWaveformDurations audioWaveformDurations READ audioWaveformDurations WRITE setAudioWaveformDurations
                 NOTIFY audioWaveformDurationsChanged)

 public:
  // `clock` and `projectStore` must outlive the owner. `projectStore` may be null: nothing is
  // loaded then.
  WorkspaceWaveforms(WaveformsWorkspace& workspace, WorkspaceClock& clock, const ProjectStorageManager* projectStore);
  ~WorkspaceWaveforms() override;

  // -- Observable state --
  const AudioWaveformSamples& audioWaveformSamples() const { return state_.audioWaveformSamples; }
  const AudioWaveformDurations& audioWaveformDurations() const { return state_.audioWaveformDurations; }
  void setAudioWaveformSamples(AudioWaveformSamples value);
  void setAudioWaveformDurations(AudioWaveformDurations value);

  // -- The waveforms --

  // The recorded length of an audio asset, else the length its waveform measured; none when
  // neither is known.
  std::optional<double> audioWaveformDuration(const Uuid& assetID) const;
  // Measures the waveform of an audio asset on a worker thread, unless it is loaded or being
  // loaded or the project has no store. A failed attempt waits 0.16 s and tries again, up to
  // the 12th attempt; then the asset stays without a waveform until asked again. The samples
  // and the length go into `audioWaveformSamples` and `audioWaveformDurations`.
  void loadAudioWaveform(const AudioRecordingAsset& asset, int attempt);
  // Whether a waveform of the asset is being read now.
  bool isLoadingAudioWaveform(const Uuid& assetID) const { return audioWaveformTasks_.count(assetID) != 0; }
  // Cancels every read under way (each stores nothing when it ends) and every wait before a
  // next attempt; the samples and lengths stay as they are. A reset to a new project and a
  // fresh timeline do this: a read or a retry of the old project's file would land in the
  // new one.
  void cancelLoads();

 signals:
  void audioWaveformSamplesChanged();
  void audioWaveformDurationsChanged();

 private:
  // A waveform read under way; `cancelLoads` cancels it, and it then stores nothing.
  struct AudioWaveformTask {
    bool cancelled = false;
  };
  QCoro::Task<void> runAudioWaveformTask(AudioRecordingAsset asset, int attempt,
                                         std::optional<std::filesystem::path> url,
                                         std::shared_ptr<AudioWaveformTask> task);

  WaveformsWorkspace& workspace_;
  WorkspaceClock& clock_;
  const ProjectStorageManager* projectStore_;  // may be null
  WorkspaceWaveformsState state_;
  std::map<Uuid, std::shared_ptr<AudioWaveformTask>> audioWaveformTasks_;  // by audio asset id
  std::map<Uuid, std::unique_ptr<WorkspaceTimer>> audioWaveformRetries_;   // waits before the next attempt
};

}  // namespace vorna
