#pragma once

// The workspace's take: whether one may start, the start (the permission gate, the countdown,
// the held microphone's first sound, the capture start and its rollback), the take's measured
// clock and its 0.1 s timer, the frames its screens lose, and its ends (the user's Pause, a
// slot's or the microphone's report, a quit) with the take's part of closing the workspace.
// It keeps the take's clock and its one stop at a time (RunningTake),
// the start under way, the recording timer and the held microphone (TakeMicrophoneHold); the
// rest of the workspace reaches them only through its operations, and it reaches the rest
// (the recording state and clocks, the timeline, the recorded media, the bindings, the
// previews, playback, the permission gate and the saves) through `TakeWorkspace`.
//
// A take runs from Record to one of its four ends. Its clock is measured: every tick of the
// 0.1 s timer puts `elapsedTime` at the take's start time plus the monotonic time since the
// capture start was asked for (the instant where the take's files begin), and the timeline's
// duration follows it; the restore owner saves with the recovery record once a second of
// ticks. A take always opens a segment of its own at the end of the timeline, and once its
// capture has started nothing from before it can be undone. Its end goes through one stop at
// a time (RunningTake.hpp): the clock stops at the stop's first step, and a Pause, a report or
// a close that comes while a stop is under way waits for it or does nothing, so that the take
// ends where its files end.
//
// Threads and lifetime: main thread only, no locks. A start and each end are QCoro tasks on
// the main thread that nobody keeps; each holds the owner through a QPointer and does nothing
// once it is gone. The recorders' callbacks reach the owner the same way (`whileAlive`), and
// its timers belong to it. Releasing the owner waits for nothing: `closeWorkspace` ends a
// start and a take first (`cancelStartForClosing`, `stopForClosing`).

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/CaptureRecordingManager.hpp"
#include "document/AudioInputDefinition.hpp"
#include "document/CompositionState.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RunningTake.hpp"
#include "workspace/TakeMicrophoneHold.hpp"
#include "workspace/WorkspaceClock.hpp"
#include "workspace/WorkspaceState.hpp"

class QImage;

namespace vorna {

class ProjectStorageManager;

// What a failed capture start puts back, read when the capture start begins.
struct TakeRollback {
  double elapsedTime = 0;
  double playbackTime = 0;
  CompositionState compositionState;
  TimelineProject timeline;
  RawRecordingAssets rawAssets;
  AudioRecordingAssets audioAssets;
  SourceDefinition source1;
  SourceDefinition source2;
};

// What the take reads and changes of the rest of the workspace. Main thread only. The setters
// are the model's (PropertyNotification.hpp: stored and signalled only when the value
// differs); the `change` operations change in place and signal always.
class TakeWorkspace {
 public:
  virtual RecordingState recordingState() const = 0;
  virtual double elapsedTime() const = 0;
  virtual double playbackTime() const = 0;
  // The cursor (WorkspaceDerivedState.hpp).
  virtual double currentTime() const = 0;
  virtual bool isCursorAtTimelineEnd() const = 0;
  virtual const TimelineProject& timeline() const = 0;
  virtual const RawRecordingAssets& rawAssets() const = 0;
  virtual const AudioRecordingAssets& audioAssets() const = 0;
  virtual const SourceDefinition& source(SourceID slot) const = 0;
  virtual const std::optional<AudioInputDefinition>& selectedAudioInput() const = 0;
  virtual const CompositionState& compositionState() const = 0;
  virtual const ProjectMetadata& projectMetadata() const = 0;
  virtual bool isPreparingRecording() const = 0;
  virtual bool isRecordCountdownEnabled() const = 0;
  // What keeps a take out: an export runs, playback plays, the recovery dialog waits for its
  // answer, the workspace is being closed.
  virtual bool isExporting() const = 0;
  virtual bool isPlaybackPlaying() const = 0;
  virtual bool awaitsRecoveryAnswer() const = 0;
  virtual bool isClosingWorkspace() const = 0;
  // May be null: the take's files are then nowhere, and no take is ended where its media end.
  virtual ProjectStorageManager* projectStore() const = 0;
  virtual CaptureRecordingManager& captureManager() = 0;

  virtual void setRecordingState(RecordingState state) = 0;
  virtual void setElapsedTime(double time) = 0;
  virtual void setPlaybackTime(double time) = 0;
  virtual void setIsPlaybackPlaying(bool playing) = 0;
  virtual void setIsPreparingRecording(bool preparing) = 0;
  virtual void setRecordCountdownValue(std::optional<int> value) = 0;
  virtual void setCaptureStatus(std::string status) = 0;
  virtual void setFrameLossStatus(std::string status) = 0;
  virtual void setTimeline(TimelineProject timeline) = 0;
  virtual void setRawAssets(RawRecordingAssets assets) = 0;
  virtual void setAudioAssets(AudioRecordingAssets assets) = 0;
  virtual void changeTimeline(const std::function<void(TimelineProject&)>& change) = 0;
  // `elapsedTime` and the timeline's duration to `elapsed`, both signalled always.
  virtual void changeTakeTime(double elapsed) = 0;

  // The start's permission gate (WorkspacePermissions.hpp), told whether the start under way
  // was cancelled.
  virtual QCoro::Task<bool> ensureCapturePermissions(std::function<bool()> cancelled) = 0;
  virtual void stopPlayback() = 0;
  // Stops the cameras' previews, keeping their last pictures (the recorders open the cameras).
  virtual QCoro::Task<void> stopCameraPreviews() = 0;
  // Brings the live previews in line with the bindings (`refreshPreviews`).
  virtual QCoro::Task<void> refreshPreviews() = 0;
  // A take from idle on a project without takes: both clocks at 0, nothing playing, no
  // selection, range, undo history, media, waveform or slot file, and a fresh timeline (its
  // shapes kept) opened by the composition on screen and an open segment at 0.
  virtual void startFreshTimeline() = 0;
  // Both clocks at the timeline's end, the composition `composition` (else the timeline's own
  // at its end), In/Out and the action and chunk selections cleared.
  virtual void prepareRecordingAtTimelineEnd(std::optional<CompositionState> composition) = 0;
  virtual TakeRollback rollbackPoint() const = 0;
  // Puts back all of `saved`, in the order of its fields.
  virtual void rollBack(const TakeRollback& saved) = 0;
  // Appends the take's raw assets (with the aspect ratio of the slot's picture, when there is
  // one), names each in its slot's `rawFilePath`, and appends the audio asset, when there is
  // one.
  virtual void appendTakeAssets(std::vector<RawRecordingAsset> raw, std::optional<AudioRecordingAsset> audio) = 0;
  // Empties the undo and redo stacks.
  virtual void clearUndoHistory() = 0;
  // A recorder's picture of `slot` (`handleRecorderFrame`).
  virtual void handleRecorderFrame(SourceID slot, const QImage& image) = 0;
  // Marks every bound slot unavailable with `message`.
  virtual void markSourcesUnavailable(const std::string& message) = 0;
  // The slot's error text becomes `message`, and the slot is marked unavailable; both
  // signalled always, in that order.
  virtual void markSourceInterrupted(SourceID slot, const std::string& message) = 0;
  virtual void applyTimelineComposition(double time) = 0;
  // Starts the waveform load of every audio asset.
  virtual void loadAudioWaveforms() = 0;
  // The raw and audio assets become `raw` and `audio`; a slot's `rawFilePath` that names none
  // of them is cleared and the files are looked at again.
  virtual void keepTakeRecords(RawRecordingAssets raw, AudioRecordingAssets audio) = 0;
  // How far the package's file at `relativePath` plays, read on the probe thread.
  virtual QCoro::Task<TakeFileReading> readTakeFile(std::string relativePath) = 0;

  // The saves (WorkspaceRestore.hpp).
  virtual void autosave(bool needsRecovery) = 0;
  virtual QCoro::Task<void> autosaveFinished() = 0;
  virtual QCoro::Task<void> autosaveWritten() = 0;
  virtual void takeTicked(double seconds) = 0;

 protected:
  ~TakeWorkspace() = default;
};

class WorkspaceTake final : public QObject {
  Q_OBJECT

  // The take is starting: from the end of the countdown (from Record without one) until it
  // records or its start ends without a take ("Starting…"; RecordingTakeStart.hpp). Stored and
  // signalled only when it changes.
  Q_PROPERTY(bool isTakeStarting READ isTakeStarting NOTIFY isTakeStartingChanged)

 public:
  // The microphones are those the recorders capture; both they and `clock` must outlive the
  // owner.
  WorkspaceTake(TakeWorkspace& workspace, WorkspaceClock& clock, MicrophoneCaptureBackend& microphones);
  ~WorkspaceTake() override;

  // -- Whether a take may start, and the clock's text --

  // A slot is bound, no start is being prepared, no export runs, nothing plays, the state is
  // idle, paused or in playback, and no recovery dialog waits for its answer.
  bool canStartRecording() const;
  // Recording, and no export runs.
  bool isRecording() const;
  // The cursor as whole minutes and seconds, "MM:SS" (minutes not capped).
  std::string elapsedTimeText() const;
  // Whether a start is under way (permission gate, countdown or capture start).
  bool isStartingRecording() const { return recordingStart_ != nullptr; }
  bool isTakeStarting() const { return isTakeStarting_; }
  // Pause can act: recording, or the take is starting (the Pause then ends it once it records).
  bool canPauseRecording() const { return isRecording() || isTakeStarting_; }
  // Whether a take is under way: its start, the take, or an end of it (a Pause, a report) up
  // to its last save. Quitting ends it first (`endForQuit`).
  bool isTakeUnderWay() const;
  bool hasRecordingTimer() const { return recordingTimer_ != nullptr; }

  // -- Record and the ends of a take --

  // Record: the permission gate (stops at the first refusal, with its texts, marks and pane),
  // the countdown when it is enabled (3, 2, 1, one second apart), then the capture start.
  // From idle on a project without takes the timeline starts afresh (its shapes stay);
  // otherwise the take continues the timeline at its end. A failed capture start stops every
  // recorder and puts the model back as it was before it ("Capture failed: " and the error's
  // text); nothing is saved then. Does nothing unless `canStartRecording`, nor once the
  // workspace is being closed. The returned task may be dropped: the start goes on.
  QCoro::Task<void> startRecording();
  // Pause: closes the take's segment, stops every recorder, puts the cursor at the end, saves
  // twice (with the recovery record, then without) and restarts the previews. Only while
  // recording; while the take's stop is under way (another Pause, a report), it waits for
  // that stop to end, then pauses only a take that still records. While the take is starting
  // (`isTakeStarting`) it waits until the take records, and ends it then; a start that ends
  // without a take leaves nothing to pause. In the countdown it does nothing.
  QCoro::Task<void> pauseRecording();
  // A slot's (the microphone's) capture stopped during a take: the take ends like a pause,
  // with "Capture interrupted: " ("Audio interrupted: ") and the recorder's message, the slot
  // marked unavailable with it, and a save with the recovery record set. Only the first
  // report of a take is handled, and none while its stop is under way; one that arrives while
  // the take's capture is still starting is handled as soon as the take records.
  QCoro::Task<void> handleCaptureInterruption(SourceID slot, std::string message);
  QCoro::Task<void> handleAudioInterruption(std::string message);

  // Quit (the window's Quit or close, a logout's signal): a take under way ends as a Pause
  // ends it, and the project is saved without the recovery record; the workspace stays open.
  // A start ahead of the take's start (the permission gate before a countdown, the countdown)
  // is cancelled as closing cancels it; a take that is starting records and then pauses; an
  // end under way is waited for. Completes once the last save is on disk.
  QCoro::Task<void> endForQuit();

  // -- The take's parts of closing the workspace, in the order closing calls them --

  // Finishes once the take's stop under way has ended; finished already when none is.
  QFuture<void> stopEnded() const { return take_.stopEnded(); }
  // Stops the recording timer (also Discard's, through the restore owner).
  void stopRecordingTimer() { recordingTimer_.reset(); }
  // A start under way: its permission check and countdown end here and now; a capture start
  // is waited for, then stops what it started and puts the model back, silently. Then what
  // the start changed before it could roll back is put back: the countdown, and the flag.
  QCoro::Task<void> cancelStartForClosing();
  // A running take is closed at its elapsed time and paused; then every recorder stops, the
  // take's frame counts are kept and "Raw capture stopped" is shown. The take's stop lasts
  // until its files are closed: a Pause meanwhile waits for it.
  QCoro::Task<void> stopForClosing();

  // -- The held microphone (TakeMicrophoneHold.hpp) --

  // The selected microphone's identifier; none when no audio input is enabled.
  void selectMicrophone(std::optional<std::string> microphoneID) { microphone_.select(std::move(microphoneID)); }
  // Whether a take is near: a start is being prepared or capture is active.
  void setTakeNear(bool near) { microphone_.setTakeNear(near); }

  // -- The steps of a take, each on its own --

  // Screen Recording, camera, then microphone, as the bindings need them; false at the first
  // refusal, after its texts, marks and pane (the permission owner's gate, told whether the
  // start under way was cancelled).
  QCoro::Task<bool> ensureCapturePermissions();

  // Closes a segment still open (at the timeline's duration) and appends a new open segment
  // at `elapsedTime`.
  void openRecordingSegment();
  // A layout action with the live composition at `elapsedTime`, replacing a layout action
  // within 0.0001 s of it; the actions are normalised on the header's composition.
  void recordOpeningLayoutAction();
  // One tick of the recording timer: the take's clock measured (or, once its stop has begun,
  // 0.1 s added), the live frame loss shown, the restore owner told.
  void recordingTick();

 signals:
  void isTakeStartingChanged();

 private:
  // A start under way: what closing needs to cancel it, and an interruption that arrived
  // before the take was recording (RecordingTakeStart.hpp).
  struct RecordingStart;

  // `isTakeStarting` from the start under way, signalled when it changes.
  void followStart();
  // Counts an end of the take (a Pause, a report) as under way while it lives.
  class EndUnderWay;

  QCoro::Task<void> runRecordCountdown(std::shared_ptr<RecordingStart> start);
  // Waits until the held microphone gives sound (at most `kMicrophoneWarmUpLimit`), so that
  // the take's sound begins with its first instant also without a countdown.
  QCoro::Task<void> awaitMicrophoneSound(std::shared_ptr<RecordingStart> start);
  QCoro::Task<void> startCapture(std::shared_ptr<RecordingStart> start, RecordingState previousState,
                                 bool wasAtTimelineEnd);
  // Both interruption handlers; no slot: the microphone.
  QCoro::Task<void> handleInterruption(std::optional<SourceID> slot, std::string message);
  // Replaces the recording timer; its ticks call `recordingTick`.
  void startRecordingTimer();
  // The frames the running take's screens lost so far, and the sound its microphone's file
  // holds silence for instead, into `frameLossStatus` (SoundMissingStatus.hpp).
  void showLiveFrameLoss();
  // A stopped take's frame counts and the stretches of its microphone's file without sound:
  // into its asset records (saved with the take) and, when a slot fell short or sound is
  // missing, into `frameLossStatus`.
  void recordTakeFrameCounts(const CaptureStopResult& stopped);
  // `elapsedTime` and the timeline's duration to the take clock's time now; false (and
  // nothing changed) when the take's clock gives no time (no take, or its stop has begun).
  bool advanceTakeClock();
  // Ends the last open segment at `elapsedTime`, brought to the take clock's time first while
  // recording; returns its id, none when none is open.
  std::optional<Uuid> closeOpenSegment();
  // Stops every recorder, starts the waveform loads of the audio assets, "Raw capture
  // stopped", and saves (recovery record while the state is still recording); returns how
  // each file ended.
  QCoro::Task<CaptureStopResult> stopCapture();
  // When a file of the take recorded under `segmentID` could not be written to its end
  // (`stopped`), reads how far each of its files plays (off the main thread) and ends the
  // segment where the shortest that plays ends, when that is before its end, cutting what
  // follows (`timelineEndingSegmentWithItsMedia`; no file plays: the segment goes, unless one
  // could not be read: then it stays as it is); the take's records go as `dropTakeRecords`
  // says (the files stay) and the cursor moves to the end. Saves nothing. Otherwise only the
  // records of files never made go (`forgetFilesNeverMade`).
  QCoro::Task<void> endTakeWhereItsMediaEnd(std::optional<Uuid> segmentID, CaptureStopResult stopped);
  // The records of the take's files that were never made (their recorder got nothing before
  // the stop: a take paused before its camera's first picture) go; the take stays as it ran.
  // A record of no file would be taken for a file lost from the package when it opens again.
  void forgetFilesNeverMade(const Uuid& segmentID, const CaptureStopResult& stopped);

  TakeWorkspace& workspace_;
  WorkspaceClock& clock_;
  // The running take's clock, from the monotonic instant its capture start was asked for
  // (where its files begin) and the timeline time it began at, and its one stop at a time.
  RunningTake take_;
  std::shared_ptr<RecordingStart> recordingStart_;  // null between starts
  bool isTakeStarting_ = false;
  int endsUnderWay_ = 0;                            // Pauses and reports whose tasks have not ended
  std::unique_ptr<WorkspaceTimer> recordingTimer_;  // runs while a take records
  // The selected microphone, held only while a take is near: from the Record press to a while
  // after the take.
  TakeMicrophoneHold microphone_;
};

}  // namespace vorna
