#pragma once

// The workspace's restore, recovery and autosave: the project taken over from its package
// when the workspace opens, the reading of a take that the last session was cut off in, the
// check of the recorded media, the recovery dialog and its two answers, and every save of the
// package up to closing's last one. It keeps the autosave status and the dialog
// (WorkspaceRestoreState), what the recovery still waits for and what the package may be
// given meanwhile (PackageRecovery.hpp), the autosave writer, and the time a take recorded
// since its last tick save; the rest of the workspace reaches them only through its
// operations, and it reaches the rest (the header, the timeline, the recorded media, the
// cursor, the files and their probes) through `RestoreWorkspace`.
//
// Observation: each field of WorkspaceRestoreState is a Qt property of the same name, with a
// getter, a setter and a change signal, under the model's rules (PropertyNotification.hpp): a
// setter stores and signals only when the value differs. The views bind to these properties
// here, through the model's `restore()`.
//
// The restore writes nothing: what it drops reaches the package with the first save that the
// recovery admits (PackageRecovery.hpp), at Continue when the dialog asks about an interrupted
// session.
//
// Threads and lifetime: main thread only. Its tasks (the reading of an interrupted take, the
// media check, closing's last save) hold the owner through a QPointer and do nothing once it
// is gone. The writer writes on a thread of its own and reports on the main thread; it is made
// with the first save and, when the owner goes, finishes the saves handed over and joins
// (AutosaveWriter.hpp).

#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/ProjectMetadata.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/MediaProbeWorker.hpp"
#include "workspace/PackageRecovery.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

class AutosaveWriter;

// What the restore, the recovery and the autosave read and change of the rest of the
// workspace. Main thread only.
class RestoreWorkspace {
 public:
  virtual const ProjectMetadata& projectMetadata() const = 0;
  virtual const TimelineProject& timeline() const = 0;
  virtual void setTimeline(TimelineProject timeline) = 0;
  virtual RecordingState recordingState() const = 0;
  virtual const RawRecordingAssets& rawAssets() const = 0;
  virtual const AudioRecordingAssets& audioAssets() const = 0;

  // Takes the saved header, timeline and view switches over; the live parts start afresh:
  // both slots unbound, no microphone, no countdown value, no selected shape.
  virtual void takeOverSavedWorkspace(const WorkspaceAutosaveSnapshot& snapshot) = 0;
  // The recorded media and the mute switch, with no waveform loaded.
  virtual void takeOverRecordedMedia(RawRecordingAssets raw, AudioRecordingAssets audio, bool isAudioMuted) = 0;
  // Starts the waveform load of every audio asset.
  virtual void loadAudioWaveforms() = 0;
  // The raw assets become `kept`; a slot's `rawFilePath` that names none of them is cleared.
  virtual void keepRawAssets(RawRecordingAssets kept) = 0;
  // The recording state `state`, both clocks at the timeline's end with the composition there
  // and no selection or range (`placeCursorAtTimelineEnd`), nothing playing.
  virtual void restAtTimelineEnd(RecordingState state) = 0;
  // No slot is the controlled one.
  virtual void clearActiveControlledSource() = 0;

  // Where the file of a package-relative path is (`WorkspacePlayback::mediaFileURL`).
  virtual std::optional<std::filesystem::path> mediaFileURL(std::string_view relativePath) const = 0;
  // The probes of recorded files, and one check awaited (WorkspacePlayback.hpp).
  virtual MediaProbeWorker& probes() = 0;
  virtual QCoro::Task<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path> file) = 0;
  // The files are looked at again: by the plans too.
  virtual void forgetMediaFileLocations() = 0;

  // Stamps the header with the live workspace (`stampAutosaveHeader`, WorkspaceAutosave.hpp),
  // signalled once, and the snapshot to save as it then stands.
  virtual void stampHeader() = 0;
  virtual WorkspaceAutosaveSnapshot autosaveSnapshot(bool needsRecovery) const = 0;

  // Discard: stops the recording timer, playback and every live preview (the previews' stop
  // runs on by itself), and after the package is gone starts a new, empty project.
  virtual void stopRunningWork() = 0;
  virtual void resetToNewProject() = 0;

 protected:
  ~RestoreWorkspace() = default;
};

class WorkspaceRestore final : public QObject {
  Q_OBJECT

  Q_PROPERTY(std::string autosaveStatus READ autosaveStatus WRITE setAutosaveStatus NOTIFY autosaveStatusChanged)
  Q_PROPERTY(bool hasRecoveredAutosave READ hasRecoveredAutosave WRITE setHasRecoveredAutosave NOTIFY
                 hasRecoveredAutosaveChanged)
  Q_PROPERTY(bool isRecoveryDialogPresented READ isRecoveryDialogPresented WRITE setIsRecoveryDialogPresented NOTIFY
                 isRecoveryDialogPresentedChanged)
  Q_PROPERTY(std::string recoveryDialogTitle READ recoveryDialogTitle WRITE setRecoveryDialogTitle NOTIFY
                 recoveryDialogTitleChanged)
  Q_PROPERTY(std::string recoveryDialogMessage READ recoveryDialogMessage WRITE setRecoveryDialogMessage NOTIFY
                 recoveryDialogMessageChanged)
  Q_PROPERTY(int missingRecoveredAssetCount READ missingRecoveredAssetCount WRITE setMissingRecoveredAssetCount NOTIFY
                 missingRecoveredAssetCountChanged)

 public:
  // `projectStore` may be null: nothing is restored and nothing is ever saved then.
  WorkspaceRestore(RestoreWorkspace& workspace, std::shared_ptr<ProjectStorageManager> projectStore);
  ~WorkspaceRestore() override;

  // -- Observable state --
  const std::string& autosaveStatus() const { return state_.autosaveStatus; }
  bool hasRecoveredAutosave() const { return state_.hasRecoveredAutosave; }
  bool isRecoveryDialogPresented() const { return state_.isRecoveryDialogPresented; }
  const std::string& recoveryDialogTitle() const { return state_.recoveryDialogTitle; }
  const std::string& recoveryDialogMessage() const { return state_.recoveryDialogMessage; }
  int missingRecoveredAssetCount() const { return state_.missingRecoveredAssetCount; }

  void setAutosaveStatus(std::string value);
  void setHasRecoveredAutosave(bool value);
  void setIsRecoveryDialogPresented(bool value);
  void setRecoveryDialogTitle(std::string value);
  void setRecoveryDialogMessage(std::string value);
  void setMissingRecoveredAssetCount(int value);

  // Why the package's documents could not be read when the workspace opened; the package is
  // then never saved into.
  const std::optional<std::string>& packageLoadFailure() const { return recovery_.packageLoadFailure(); }

  // -- Saves --

  // Saves the workspace with its recovery record. Writes the slot bindings and the microphone
  // into the project header, the live composition too while the timeline is empty, and stamps
  // the header's `updatedAt` with now (one `projectMetadataChanged`); then hands a snapshot of
  // the workspace to the autosave writer, which writes the package on its own thread
  // (AutosaveWriter.hpp) and returns at once. When the write has ended, `autosaveStatus`
  // becomes "Autosaved", or "Autosave failed" when the store threw: nothing in memory is lost,
  // the documents already on disk stay whole, and the next autosave writes everything again.
  // Without a project store, and once the workspace is closed, it does nothing at all. While
  // the recovery of an interrupted session is unanswered (its take's files are being read, or
  // the recovery dialog asks) nothing is written (PackageRecovery.hpp): the package keeps
  // asking for the recovery until Continue, which saves, or Discard, which deletes it; a save
  // that waited is made once the take is restored only when the dialog asks nothing.
  // Callers pass `isCaptureActive()` unless their operation says otherwise.
  void autosave(bool needsRecovery);
  // Resumes once every autosave handed over is on disk and its status shown (at once when
  // none is under way): what needs the package on disk awaits this.
  QCoro::Task<void> autosaveFinished();
  // Resumes once the autosaves handed over so far are on disk and their status shown; later
  // ones (a take's, every second) do not hold it back.
  QCoro::Task<void> autosaveWritten();
  // The same as `autosaveFinished`, waiting here: for the few steps that go on synchronously.
  void finishAutosaveNow();
  // A running take's clock went `seconds` on: once a second or more was recorded since the
  // last such save, saves with the recovery record set.
  void takeTicked(double seconds);
  // Closing's last step, once everything that runs on its own has ended: saves without the
  // recovery record, or, when neither the timeline nor the package holds recorded media,
  // deletes the package ("Empty project discarded"; "Empty project cleanup failed" when that
  // fails); but a package whose recovery is unanswered, or whose documents could not be read,
  // is left as it is, so that the next open restores and asks again. Saves nothing afterwards.
  // Completes once the last save is on disk.
  QCoro::Task<void> closePackage();

  // -- Restore --

  // The last step of the workspace's construction: takes the package's saved workspace over
  // (header, timeline, view switches, recorded media; never the bindings, selection or
  // cursor), cuts off a take that was recording with its files, rests paused or idle with the
  // cursor at the end, starts the waveform loads and the media check, and raises the recovery
  // dialog for an interrupted take or missing media. A take that was recording is kept,
  // closed where the shortest of its files that play stops playing, without the files that are
  // missing or hold no playable media, and with the files that could not be read (the dialog
  // names each); when none plays and none could not be read, it is cut off from its start
  // (`timelineRestoringTake`, `dropTakeRecords`). Until the dialog of an interrupted session is
  // answered, the package is left as it is (PackageRecovery.hpp), also by closing. Without a
  // store, or a package without documents, nothing changes; a package that cannot be loaded
  // gives "Autosave unavailable", keeps why in `packageLoadFailure` and never saves (its
  // documents may still hold the project). Writes nothing and deletes nothing.
  //
  // How far a take that was recording plays is read on the probe thread (every file of it is
  // opened and its last key-frame interval decoded, long for a long take), so this returns
  // before the answers: meanwhile the project shows as loaded, in the `recovery` state (no
  // recording, edit, playback or live change; its open segment as saved), without the
  // recovery dialog, and `isRestoringInterruptedTake` is true. When the answers are in, the
  // take is closed or cut as above, the state becomes paused and the dialog is raised, as if
  // it had happened here. `restoreFinished` awaits that.
  void restoreAutosave();
  // Whether the files of an interrupted take are still being read (see `restoreAutosave`).
  bool isRestoringInterruptedTake() const { return recovery_.isReadingTake(); }
  // Resumes once the restore has applied its interrupted take (at once when there is none or
  // it is applied), or the project was discarded meanwhile.
  QCoro::Task<void> restoreFinished();
  // Whether the recovery is unanswered: the take is being read, or the dialog asks about an
  // interrupted session. No take may start then: it would be lost to a Discard, and its saves
  // are held.
  bool awaitsRecoveryAnswer() const { return recovery_.awaitsAnswer(); }
  // How many of `assets` have no file in the package (a path that leaves it counts as
  // missing); 0 without a store.
  int countMissingRawAssets(const RawRecordingAssets& assets) const;
  // Removes the package's files at `relativePaths` that nothing needs (`isUnneededAssetFile`:
  // regular files inside "Assets" that no asset, document or watermark names).
  void removeUnneededFiles(const std::vector<std::string>& relativePaths);
  // Asks, one file after the other, whether each raw asset's video is usable, and drops those
  // that are not: then the count, the flag, the dialog and "Recovered with missing media". A
  // file that could not be read is kept. Saves nothing. When the project was discarded
  // meanwhile, changes nothing.
  QCoro::Task<void> verifyRecoveredMedia();

  // -- The recovery dialog's answers --

  // Continue: deletes the interrupted take's files that were read and hold no playable media
  // (as the dialog said), closes the dialog, clears the recovery flag and count, "Recovery
  // confirmed", then saves with the recovery record cleared.
  void confirmRecovery();
  // Discard: stops the recording timer, playback and every live preview, deletes the package
  // and starts a new, empty project in this workspace ("Recovery discarded"). When the
  // package cannot be deleted: "Discard failed", the project and the dialog stay.
  void discardRecovery();
  // A new project in this workspace: the restore's answers concern the old one (a reading
  // still under way applies nothing), and a take's tick saves count from 0 again. The
  // properties are left to the caller's reset; an unreadable package stays unreadable.
  void forgetProject();

 signals:
  void autosaveStatusChanged();
  void hasRecoveredAutosaveChanged();
  void isRecoveryDialogPresentedChanged();
  void recoveryDialogTitleChanged();
  void recoveryDialogMessageChanged();
  void missingRecoveredAssetCountChanged();

 private:
  // The rest of the restore, from the loaded package, once the files of the interrupted take
  // `segmentID` have said how far they play (read on the probe thread); holds the owner weakly.
  QCoro::Task<void> restoreInterruptedTake(PackageSnapshot loaded, Uuid segmentID);
  // The end of the restore: the interrupted take (none: there was none) kept as far as
  // `playable` says or cut off, the media records, waveforms, cursor, state, status and dialog.
  void applyRestoredState(const PackageSnapshot& loaded, const std::optional<Uuid>& interrupted,
                          const PlayableTake& playable);

  RestoreWorkspace& workspace_;
  const std::shared_ptr<ProjectStorageManager> projectStore_;  // may be null
  WorkspaceRestoreState state_;
  // What the restore still waits for (the take's files, the dialog's answer), whether the
  // package may be written meanwhile, and why its documents could not be read.
  PackageRecovery recovery_;
  bool isClosed_ = false;         // set once closing has saved for the last time, or the package is unreadable
  double takeTimeSinceSave_ = 0;  // seconds recorded since the last tick save
  // Made with the first save; finishes its saves as it goes. Declared last: it goes first,
  // and reports nothing any more once it is going, so no report reaches the state above.
  std::unique_ptr<AutosaveWriter> writer_;
};

}  // namespace vorna
