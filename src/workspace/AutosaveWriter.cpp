#include "workspace/AutosaveWriter.hpp"

#include <algorithm>
#include <utility>
#include <vector>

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
    waitingNumber_ = ++handedOver_;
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
    if (dropped) unreportedThrough_ = std::max(unreportedThrough_, waitingNumber_);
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

QCoro::Task<void> AutosaveWriter::written() {
  const std::uint64_t target = handedOver_;
  if (settledThrough_ >= target) co_return;
  QFuture<void> future;
  {
    // As in `finished`: the writer holds the only promise.
    auto promise = startedPromise<void>();
    future = promise->future();
    writtenAwaiters_.emplace_back(target, std::move(promise));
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
    settledThrough_ = std::max(settledThrough_, unreportedThrough_);
  }
  if (outcome) report_(*outcome, failure);
  std::vector<std::shared_ptr<QPromise<void>>> ended;
  std::erase_if(writtenAwaiters_, [&](auto& awaiter) {
    if (awaiter.first > settledThrough_) return false;
    ended.push_back(std::move(awaiter.second));
    return true;
  });
  for (const auto& promise : ended) promise->finish();
  if (busy) return;
  for (const auto& promise : std::exchange(awaiters_, {})) promise->finish();
}

void AutosaveWriter::run(std::stop_token stop) {
  nameCurrentThread("vorna-autosave");
  while (true) {
    std::optional<WorkspaceAutosaveSnapshot> snapshot;
    std::uint64_t number = 0;
    {
      std::unique_lock guard(lock_);
      // Once stopping, what still waits is written before the loop ends.
      if (!wake_.wait(guard, stop, [this] { return waiting_.has_value(); })) return;
      snapshot = std::exchange(waiting_, std::nullopt);
      number = waitingNumber_;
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
      unreportedThrough_ = std::max(unreportedThrough_, number);
      unreportedFailure_ = std::move(failure);
    }
    idle_.notify_all();
    reports_.post([this] { deliver(); });
  }
}

}  // namespace vorna
