#pragma once

#include <QFuture>
#include <map>
#include <memory>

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
// Threads: main thread only, with a running Qt event loop. Every operation returns a future
// that finishes on the main thread from the event loop (except `stopAll` with nothing running,
// which is finished at once); never wait for one on the main thread. Between its steps an
// operation lets other main-thread work run (timers, an interruption report).
//
// The permissions and the recorder factory (with whatever it uses) must outlive the manager
// and every operation it started. An operation keeps the manager's recorders alive by itself.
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
  // 2. Microphone: microphone access; the file "Assets/audio-<name>.m4a" is prepared by the
  //    store; the recorder is made and started. A microphone recorder still running is
  //    finished first.
  // 3. Each bound slot, slot 1 then slot 2: the "Assets" folder is made; an old file of the
  //    slot's name is removed; camera access and a recording lease (camera) or a screen
  //    recorder of its own (display, window); the recorder is started. A recorder still
  //    registered for the slot is finished first.
  // Before an old file is removed (step 2 or 3), a file that one of the request's asset
  // records still names makes the start fail with `missingProjectStore`: a new take never
  // deletes an earlier take's media.
  //
  // Any failure after step 1 (a refused permission, a file-system error, a recorder's creation
  // or start) finishes what this start started, removes the files it made, and fails with that
  // same error; the manager is idle then. Releasing the manager while a start runs cancels it:
  // what it started is finished and it fails with `AbandonedOperationError`, returning nothing.
  QFuture<CaptureRecordingResult> startRecording(CaptureRecordingRequest request);

  // Takes every running recorder out at once (a start or stop that runs meanwhile sees an
  // idle manager), marks the take's stop instant (nothing captured later is written) and
  // finishes them one after the other: slot 1, slot 2, then the microphone. Finishes when every
  // file is closed, with how each one ended (a file that could not be written to its end is not
  // complete); never fails. With nothing running it is finished at once, with no file.
  QFuture<CaptureStopResult> stopAll();

  // Whether any recorder runs (a start that has not finished yet counts once it stored one).
  bool isRecording() const;

 private:
  struct State;
  class StartOperation;

  static QFuture<CaptureStopResult> stopAll(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace vorna
