#pragma once

// The workspace's playback: playing the recorded timeline from the cursor, the ticks that
// move the cursor, the wait for the playback's sound, the plans the canvas and the
// timeline's audio play from (with where each recorded file lies), and the probes that read
// recorded files on worker threads. It keeps the cursor and the play switch
// (WorkspacePlaybackState), the playback clock, the plans and the probe worker; the rest of
// the workspace reaches them only through its operations, and it reaches the rest (the
// timeline, the asset lists, the composition) through `PlaybackWorkspace`.
//
// Observation: `playbackTime` and `isPlaybackPlaying` are Qt properties of the owner, each with
// a getter, a setter and a change signal of the same name, under the model's rules
// (PropertyNotification.hpp): a setter stores and signals only when the value differs, and
// ignores a time that is not finite. The views bind to them here, through the model's
// `playback()`.
//
// The cursor is measured from where playback started on the monotonic clock, never advanced
// by a fixed step: late ticks do not slow playback down, and a change of the system time
// never moves it.
//
// Threads and lifetime: main thread only. Its timer and the probe tasks hold the owner
// through a QPointer and do nothing once it is gone; the probe worker joins its threads when
// the owner goes.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/PlaybackClip.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/MediaProbeWorker.hpp"
#include "workspace/PlaybackPlans.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

class ProjectStorageManager;

// What playback reads and changes of the rest of the workspace. Main thread only.
class PlaybackWorkspace {
 public:
  // Paused or in playback, and not exporting.
  virtual bool isTimelineEditable() const = 0;
  // Editable, not playing, and the cursor within the autosnap threshold of the timeline's end.
  virtual bool isCursorAtTimelineEnd() const = 0;
  virtual bool isExporting() const = 0;
  virtual RecordingState recordingState() const = 0;
  virtual const TimelineProject& timeline() const = 0;
  virtual const std::vector<RawRecordingAsset>& rawAssets() const = 0;
  virtual const std::vector<AudioRecordingAsset>& audioAssets() const = 0;
  virtual bool isAudioMuted() const = 0;
  // Sets the live composition to what the timeline gives at `time`.
  virtual void applyTimelineComposition(double time) = 0;
  // Asks the live previews to refresh, in a task of their own.
  virtual void refreshPreviews() = 0;

 protected:
  ~PlaybackWorkspace() = default;
};

class WorkspacePlayback final : public QObject {
  Q_OBJECT

  Q_PROPERTY(double playbackTime READ playbackTime WRITE setPlaybackTime NOTIFY playbackTimeChanged)
  Q_PROPERTY(bool isPlaybackPlaying READ isPlaybackPlaying WRITE setIsPlaybackPlaying NOTIFY isPlaybackPlayingChanged)

 public:
  // How long the cursor waits for the playback's sound before it runs on without it.
  static constexpr std::chrono::milliseconds kSoundWait{1000};

  // `projectStore` may be null: nothing plays then, and no file is found.
  WorkspacePlayback(PlaybackWorkspace& workspace, WorkspaceClock& clock, const ProjectStorageManager* projectStore);
  ~WorkspacePlayback() override;

  // -- Observable state --
  const WorkspacePlaybackState& state() const { return state_; }
  double playbackTime() const { return state_.playbackTime; }
  bool isPlaybackPlaying() const { return state_.isPlaybackPlaying; }
  void setPlaybackTime(double value);
  void setIsPlaybackPlaying(bool value);

  // -- Playing --

  // Starts playback from the cursor (from 0 when the cursor stands at the end) or stops it.
  // Only while the timeline is editable and lasts more than 0.
  void togglePlayback();
  // Stops any playback, then ticks every 1/30 s from the cursor. Files removed while playback
  // stood are left out from here on.
  void start();
  // Stops the timer and forgets when playback started; the next playback starts at the
  // cursor. `isPlaybackPlaying` becomes false.
  void stop();
  // Puts the cursor at where playback started plus the time measured since, held within
  // [0, duration], and the composition there; at the end stops and refreshes the live
  // previews. Called by the timer.
  void tick();
  // Playback goes on from the cursor as it stands now (a seek or scrub while playing); a wait
  // for the sound ends.
  void anchorAtCursor();
  // The playback's sound, as its player reports it; each does nothing while stopped.
  // - `awaitSound`: the sound of the play is on its way. The cursor stands where it is until
  //   the sound is heard, at most kSoundWait; then it runs on without it.
  // - `soundHeard`: the sound at `time` is heard now; a cursor waiting for it sets off from
  //   there (held within [0, duration]). Heard after the wait, it changes nothing.
  // - `soundUnavailable`: no sound is coming; a waiting cursor sets off now.
  void awaitSound();
  void soundHeard(double time);
  void soundUnavailable();
  bool isAwaitingSound() const { return awaitingSoundSince_.has_value(); }
  // Moves the cursor to `time` held within [0, duration] and the composition with it, while
  // the timeline is editable; refreshes the live previews when that leaves the cursor at the
  // end. A time that is not a number does nothing.
  void seek(double time);
  // The timeline's drag of the cursor: while paused moves cursor and composition (no preview
  // refresh), in playback seeks; nothing in any other state, while exporting, or for a time
  // that is not a number.
  void scrub(double time);

  // Where playback started on the clock and at which timeline time; none while stopped.
  std::optional<WorkspaceClock::TimePoint> startedAt() const { return startedAt_; }
  double startTime() const { return startTime_; }
  bool hasTimer() const { return timer_ != nullptr; }

  // -- The plans (PlaybackPlans.hpp) --

  // What slot `slot` plays at the cursor; none unless the timeline is editable and the
  // project has a store. The plans are kept until the timeline or an asset list changes.
  // Whether a file exists is looked at when an asset list changes, at each start of playback
  // and at the media check, never per tick: a file removed in between keeps its piece until
  // then (the canvas's player leaves out a file it cannot open).
  std::optional<SourcePlaybackClip> sourcePlaybackClip(SourceID slot) const;
  // The pieces slot `slot`'s clip would carry, while the cursor stands at the timeline's end
  // (where no clip plays, as after a take): the canvas opens them ahead for the seek that
  // comes. Empty anywhere else.
  std::vector<SourcePlaybackSegmentClip> sourcePlaybackPiecesAhead(SourceID slot) const;
  // The timeline's audio at the cursor; none unless editable, with a store and audio assets.
  std::optional<AudioPlaybackClip> audioPlaybackClips() const;
  std::optional<AudioPlaybackSegmentClip> audioPlaybackSegmentClip(const RecordingSegment& segment) const;
  // Where the file of a package-relative path is; none without a store or for a path that
  // leaves the package (such a file counts as missing everywhere).
  std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const;
  // Drops the plans: on each change of the timeline.
  void forgetPlans() { plans_.reset(); }
  // Drops the file locations and the plans: on a change of an asset list, at each start of
  // playback and at the media check, so a tick never asks the disk.
  void forgetMediaFileLocations();

  // -- Probes of recorded files, on worker threads --

  // Whether the file is a usable recorded video (RecordedVideoProbe.hpp); false for no file.
  QCoro::Task<bool> hasPlayableVideo(std::optional<std::filesystem::path> file);
  // `MediaProbeWorker::checkRecordedVideo`, awaited; unusable for no file, unreadable when the
  // probe was given up.
  QCoro::Task<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path> file);
  // `MediaProbeWorker::readTakeFile`, awaited; unreadable when the probe was given up.
  QCoro::Task<TakeFileReading> readTakeFile(std::optional<std::filesystem::path> file);
  // The worker itself, made on first use.
  MediaProbeWorker& probes();

 signals:
  void playbackTimeChanged();
  void isPlaybackPlayingChanged();

 private:
  // The plans' index, made on first use after each change of the timeline, an asset list or
  // the file locations.
  const PlaybackPlanIndex& plans() const;
  // The location of an existing file named by a package-relative path, from
  // `mediaFileLocations_` or else looked up on disk and kept there.
  std::optional<std::filesystem::path> locateMediaFile(std::string_view relativePath) const;

  PlaybackWorkspace& workspace_;
  WorkspaceClock& clock_;
  const ProjectStorageManager* projectStore_;  // may be null
  std::unique_ptr<WorkspaceTimer> timer_;      // runs while playing
  std::optional<WorkspaceClock::TimePoint> startedAt_;
  double startTime_ = 0;  // seconds
  // Since when the cursor stands waiting for the playback's sound; none while it runs.
  std::optional<WorkspaceClock::TimePoint> awaitingSoundSince_;
  // Where each recorded file lies, by package-relative path (none: no file there).
  mutable std::map<std::string, std::optional<std::filesystem::path>, std::less<>> mediaFileLocations_;
  mutable std::optional<PlaybackPlanIndex> plans_;
  std::unique_ptr<MediaProbeWorker> probes_;  // made on first use; joins its threads when the owner goes
  WorkspacePlaybackState state_;
};

}  // namespace vorna
