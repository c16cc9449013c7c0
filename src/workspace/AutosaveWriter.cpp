#include "workspace/AutosaveWriter.hpp"

#include <utility>

#include "concurrency/Promises.hpp"
#include "media/ThreadName.hpp"

namespace vorna {

AutosaveWriter::AutosaveWriter(std::shared_ptr<ProjectStorageManager> store, Report report)
    : store_(std::move(store)), report_(std::move(report)), thread_([this](std::stop_token stop) { run(stop); }) {}

// thread_ asks its loop to stop and joins as it is destroyed; the loop writes what waits first.
AutosaveWriter::~AutosaveWriter() = default;

void AutosaveWriter::save(WorkspaceAutosaveSnapshot snapshot) {
  std::optional<WorkspaceAutosaveSnapshot> replaced;
  {
    std::lock_guard guard(lock_);
    replaced = std::exchange(waiting_, std::move(snapshot));
  }
  wake_.notify_one();
}

void AutosaveWriter::dropWaiting() {
  std::optional<WorkspaceAutosaveSnapshot> dropped;
  bool writing = false;
  {
    std::lock_guard guard(lock_);
    dropped = std::exchange(waiting_, std::nullopt);
    writing = writing_;
  }
  // No save follows to resume the awaiters: the queue does.
  if (dropped && !writing) reports_.post([this] { deliver(); });
}

bool AutosaveWriter::isBusy() const {
  std::lock_guard guard(lock_);
  return waiting_ || writing_ || unreported_;
}

QCoro::Task<void> AutosaveWriter::finished() {
  if (!isBusy()) co_return;
  QFuture<void> future;
  {
    // The writer holds the only promise: dropped with the writer, it cancels the future, which
    // resumes this awaiter. A copy kept here would keep it unfinished for ever.
    auto promise = startedPromise<void>();
    future = promise->future();
    awaiters_.push_back(std::move(promise));
  }
  try {
    co_await settled(std::move(future));
  } catch (const AbandonedOperationError&) {
    // The writer went first, having written everything.
  }
}

void AutosaveWriter::finishNow() {
  {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !waiting_ && !writing_; });
  }
  deliver();
}

void AutosaveWriter::deliver() {
  std::optional<Outcome> outcome;
  std::exception_ptr failure;
  bool busy = false;
  {
    std::lock_guard guard(lock_);
    outcome = std::exchange(unreported_, std::nullopt);
    failure = std::exchange(unreportedFailure_, nullptr);
    busy = waiting_ || writing_;
  }
  if (outcome) report_(*outcome, failure);
  if (busy) return;
  for (const auto& promise : std::exchange(awaiters_, {})) promise->finish();
}

void AutosaveWriter::run(std::stop_token stop) {
  nameCurrentThread("vorna-autosave");
  while (true) {
    std::optional<WorkspaceAutosaveSnapshot> snapshot;
    {
      std::unique_lock guard(lock_);
      // Once stopping, what still waits is written before the loop ends.
      if (!wake_.wait(guard, stop, [this] { return waiting_.has_value(); })) return;
      snapshot = std::exchange(waiting_, std::nullopt);
      writing_ = true;
    }
    Outcome outcome = Outcome::saved;
    std::exception_ptr failure;
    try {
      store_->save(*snapshot);
    } catch (...) {
      outcome = Outcome::failed;
      failure = std::current_exception();
    }
    snapshot.reset();  // a long timeline is freed here, not on the main thread
    {
      std::lock_guard guard(lock_);
      writing_ = false;
      unreported_ = outcome;
      unreportedFailure_ = std::move(failure);
    }
    idle_.notify_all();
    reports_.post([this] { deliver(); });
  }
}

}  // namespace vorna
