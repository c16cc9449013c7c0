#pragma once

// The timeline's audio playback: keeps its player (TimelineAudioOutput) in step with the
// workspace's audio clip and its playing flag. The timeline view makes one while the model
// offers a clip, hands it every new clip and flag (`update`), and drops it when the clip goes
// (a take starts), which cancels its build and stops the sound.
//
// Rules, on the main thread:
// - A change of the clip's pieces pauses the player and starts a build of the new
//   composition with the values of that moment (pieces, volume blocks, time, playing, mute);
//   the player keeps its previous item, paused, until the build installs the new one at the
//   captured time (playing when playback was on and not muted then). A newer change of the
//   pieces cancels the build in flight; a clip with the pieces already being built leaves it
//   alone, so the playback ticks and scrubs during a build do not restart it.
// - A build checks every piece's file (off the main thread) and tries the pieces whose files
//   cannot be read again, 0.2 s apart on the workspace clock, up to 50 attempts in all; then
//   it installs what it has. A piece whose file opens but leaves nothing to play is settled
//   at once. A cancelled build stops at its next step and installs nothing.
// - A change of the volume blocks alone replaces the current item's gain; no file is opened.
// - While paused, every clip change seeks the player exactly to the clip's time. While
//   playing, the player runs on freely and is seeked (then played) only when its time is
//   unusable or more than 0.45 s from the clip's.
// - Muted and playing, the player stays paused; a drift seek still starts it, muted.
// - A play that is to sound (not muted) tells the playback clock that its sound is on its way
//   (`PlaybackSoundReports::awaited`); the first run of sound the player starts from then on
//   reports, from the output's event on this thread, the timeline time heard now, or that no
//   sound is coming. A pause ends the wait unreported.
// Nothing is reported: pieces that cannot be played, or an output that cannot start, leave
// the playback silent.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "concurrency/SerialTaskQueue.hpp"
#include "document/PlaybackClip.hpp"
#include "ui/timeline/TimelineAudioOutput.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {

class TimelineAudioPlaybackView final : public QObject, public TimelineAudioPlayer {
 public:
  static constexpr int kMaximumAttempts = 50;
  static constexpr std::chrono::milliseconds kRetryDelay{200};
  static constexpr double kResyncThreshold = 0.45;

  // `clock` times the waits between attempts and must outlive the view.
  explicit TimelineAudioPlaybackView(WorkspaceClock& clock, TimelineAudioOutput::Settings output = {},
                                     QObject* parent = nullptr);
  // Cancels the build and stops the sound.
  ~TimelineAudioPlaybackView() override;

  // The first call brings the player in step with the clip; later calls do that when the clip
  // changed and apply play or pause when the flag changed.
  void update(const AudioPlaybackClip& clip, bool isPlaying) override;
  void setSoundReports(PlaybackSoundReports reports) override { reports_ = std::move(reports); }

  void configurePlayer();
  void applyPlaybackState();
  bool needsResync() const;
  void seekPlayer(double time, bool thenPlay);
  void stopPlayback();

  // -- Observation --
  TimelineAudioOutput& player() { return player_; }
  const std::vector<AudioPlaybackSegmentClip>& loadedSegments() const { return loadedSegments_; }
  const std::vector<AudioPlaybackSegmentClip>& requestedSegments() const { return requestedSegments_; }
  bool isBuilding() const { return configurationTask_ != nullptr; }
  // Attempts the build in flight has finished; 0 without one.
  int buildAttemptCount() const;
  int buildCount() const { return builds_; }
  int installCount() const { return installs_; }
  // How often a piece's file was checked by a build, in all and for one file.
  int fileCheckCount() const;
  int fileCheckCount(const std::filesystem::path& file) const;

 private:
  struct Build;
  struct CheckCounts {
    mutable std::mutex lock;
    std::map<std::filesystem::path, int> perFile;  // guarded by lock
  };
  static QCoro::Task<void> runBuild(QPointer<TimelineAudioPlaybackView> self, std::shared_ptr<Build> build);
  void install(const Build& build);
  void soundStarted(const TimelineAudioOutput::SoundStart& start);

  WorkspaceClock& clock_;
  AudioPlaybackClip clip_;
  bool isPlaying_ = false;
  bool configured_ = false;
  std::vector<AudioPlaybackSegmentClip> loadedSegments_;
  std::vector<AudioVolumeBlock> loadedVolumeBlocks_;
  std::vector<AudioPlaybackSegmentClip> requestedSegments_;
  std::shared_ptr<Build> configurationTask_;
  std::shared_ptr<CheckCounts> checks_ = std::make_shared<CheckCounts>();
  int builds_ = 0;
  int installs_ = 0;
  PlaybackSoundReports reports_;
  // While a play waits for its sound: the first command whose run of sound counts.
  std::optional<std::uint64_t> awaitedFrom_;
  TimelineAudioOutput player_;
  // The file checks of the builds; declared last, so it finishes and joins first.
  SerialTaskQueue checker_;
};

}  // namespace vorna
