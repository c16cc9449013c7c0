#pragma once

// Writes a workspace's autosaves into its package on a thread of its own, so that the main
// thread pays only for the snapshot it hands over.
//
// - One save at a time, in the order they were handed over. A snapshot handed over while
//   another waits (not started yet) replaces it: the newer state wins and the older one is
//   never written. A save that has started is always finished, and never overtaken.
// - Each save is `ProjectStorageManager::save`: the same documents, atomic writes and order
//   as a save on the main thread. The store's save runs on this thread only; everything else
//   of the store stays with the main thread.
// - The outcome of the newest finished save (written, or failed with the store's error) comes
//   back to the main thread through the writer's own queue and is handed to `report` there;
//   outcomes that a newer one overtook before the main thread saw them are not reported.
// - `finished` resumes its awaiter on the main thread once every save handed over is on disk
//   and reported; `finishNow` waits for that on the spot. `written` waits only for the saves
//   handed over before it was called: saves that keep coming (a take's, every second) hold
//   back `finished`, never `written`.
// - Destruction finishes a save under way and the one waiting (so quitting loses nothing),
//   then joins; outcomes that arrive then are dropped, nothing is reported any more, and the
//   awaiters of `finished` are resumed (with everything written).
//
// Created, used and destroyed on the main thread; needs a QCoreApplication to report.

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "concurrency/MainThreadQueue.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

class AutosaveWriter {
 public:
  enum class Outcome { saved, failed };
  // `failure` is the store's error when the save failed, null when it was written.
  using Report = std::function<void(Outcome, std::exception_ptr failure)>;

  AutosaveWriter(std::shared_ptr<ProjectStorageManager> store, Report report);
  ~AutosaveWriter();
  AutosaveWriter(const AutosaveWriter&) = delete;
  AutosaveWriter& operator=(const AutosaveWriter&) = delete;

  // Hands `snapshot` over to be written; returns at once.
  void save(WorkspaceAutosaveSnapshot snapshot);

  // Forgets the snapshot waiting to be written, if any; a save under way goes on.
  void dropWaiting();

  // Whether a save waits, runs, or has an outcome the main thread has not seen yet.
  bool isBusy() const;

  // Resumes on the main thread once nothing is busy (at once when nothing is), also when the
  // writer goes first (its destruction has then written everything).
  QCoro::Task<void> finished();

  // Resumes on the main thread once the snapshots handed over before the call are written and
  // reported (or failed, or were dropped or replaced by a newer one that was), at once when
  // there are none; also when the writer goes first. Saves handed over later do not hold it.
  QCoro::Task<void> written();

  // Waits here until nothing is written any more, then reports the newest outcome at once.
  // For the few steps that must have the package on disk before they go on synchronously.
  void finishNow();

 private:
  void run(std::stop_token stop);
  // Main thread: reports an outcome not reported yet and, once nothing is busy, resumes the
  // awaiters of `finished`.
  void deliver();

  const std::shared_ptr<ProjectStorageManager> store_;
  const Report report_;

  mutable std::mutex lock_;
  std::condition_variable_any wake_;                  // the thread waits here for a snapshot
  std::condition_variable_any idle_;                  // `finishNow` waits here for the thread
  std::optional<WorkspaceAutosaveSnapshot> waiting_;  // guarded by lock_: handed over, not started
  bool writing_ = false;                              // guarded by lock_
  // Saves are numbered from 1 as they are handed over (main thread). The waiting one's number,
  // and the newest number whose save ended or was dropped and is not reported yet (lock_).
  std::uint64_t handedOver_ = 0;  // main thread only
  std::uint64_t waitingNumber_ = 0;
  std::uint64_t unreportedThrough_ = 0;
  std::optional<Outcome> unreported_;     // guarded by lock_: newest outcome not reported
  std::exception_ptr unreportedFailure_;  // guarded by lock_: its error, when it failed

  std::vector<std::shared_ptr<QPromise<void>>> awaiters_;  // main thread only
  // Main thread only: the newest number that `written` counts as ended, and its awaiters with
  // the number each waits for.
  std::uint64_t settledThrough_ = 0;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<QPromise<void>>>> writtenAwaiters_;
  MainThreadQueue reports_;

  // Declared last: stops (joins) before the state it uses goes away.
  std::jthread thread_;
};

}  // namespace vorna
