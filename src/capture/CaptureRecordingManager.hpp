#pragma once

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <vector>

#include "capture/CapturePermissions.hpp"
#include "capture/CaptureRecorderFactory.hpp"
#include "capture/CaptureRecordingRequest.hpp"
#include "capture/SourceAssetRecorder.hpp"

namespace vorna {

// The one object through which the workspace starts and stops the capture of a take. One
// manager serves an open project for its whole life.
//
// Starting a take starts the microphone recorder (when one is selected), then one recorder
// per bound slot, one after the other, each writing its raw file into the package's "Assets"
// folder; stopping finishes every running recorder, slots first, microphone last, so that all
// files are complete.
//
// Threads: main thread only, with a running Qt event loop. Every operation is a task on the
// main thread (see concurrency/Concurrency.hpp): it runs at once up to its first wait, then
// goes on from the event loop, so other main-thread work (timers, an interruption report)
// runs between its steps. A task runs to its end whether or not it is awaited.
//
// The permissions and the recorder factory (with whatever it uses) must outlive the manager.
// A task holds the manager's state weakly and the recorders it started strongly. Releasing
// the manager while a start runs cancels that start: it finishes the recorders it started,
// removes their files and fails with `AbandonedOperationError`, returning nothing as started.
// Await `stopAll` before releasing the manager: recorders still running when it goes are
// released unfinished.
class CaptureRecordingManager {
 public:
  CaptureRecordingManager(CapturePermissions& permissions, CaptureRecorderFactory& recorders);
  ~CaptureRecordingManager();
  CaptureRecordingManager(const CaptureRecordingManager&) = delete;
  CaptureRecordingManager& operator=(const CaptureRecordingManager&) = delete;

  // Starts the take and returns the records of what started. In order:
  // 0. Another start or a take still running: fails with
  //    `CaptureRecordingError::recordingInProgress`, touching nothing (the running one goes on).
  // 1. No project store: fails with `CaptureRecordingError::missingProjectStore`, touching nothing.
  // 2. Microphone: microphone access (awaited: the check runs off the main thread); a
  //    microphone recorder still running is finished; the store frees the location
  //    "Assets/audio-<name>.m4a" and the file is checked to be writable there, with room for
  //    its first seconds (`checkRecordingOutput`: a full or read-only disk fails the start with
  //    the system's `std::system_error`); the recorder is made and started.
  // 3. Each bound slot, slot 1 then slot 2: a recorder still registered for the slot is
  //    finished; the store frees the slot's location in "Assets", which is checked the same
  //    way; camera access and a
  //    recording lease (camera) or a screen recorder of its own (display, window); the
  //    recorder is started.
  // The store refuses to remove a file that one of the request's asset records still names
  // (`EarlierTakeFileError`): a new take never deletes an earlier take's media. Every file of
  // the take follows one timeline that starts at the instant the start was asked for.
  //
  // Any failure after step 1 (a refused permission, a file-system error, a recorder's creation
  // or start) finishes what this start started (nothing else: a take of another start is left
  // alone), removes the files it made, and fails with that same error.
  QCoro::Task<CaptureRecordingResult> startRecording(CaptureRecordingRequest request);

  // Takes every running recorder out at once (a start or stop that runs meanwhile sees an
  // idle manager), marks the take's stop instant (nothing captured later is written) and
  // finishes them one after the other: slot 1, slot 2, then the microphone. Ends when every
  // file is closed, with how each one ended (a file that could not be written to its end is
  // not complete); never fails. With nothing running it has ended on return, with no file.
  QCoro::Task<CaptureStopResult> stopAll();

  // Whether any recorder runs (a start that has not finished yet counts once it stored one).
  bool isRecording() const;

  // How the running slots' files were filled so far, for those with a frame every interval.
  std::map<SourceID, RecordedFrameCounts> frameCounts() const;
  // Where the running microphone's file holds silence in place of sound so far.
  std::vector<SoundGap> soundGaps() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorna
