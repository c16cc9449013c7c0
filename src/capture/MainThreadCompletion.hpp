#pragma once

#include <QFuture>
#include <exception>
#include <functional>

namespace vorna {

// Runs `done` on the main thread's event loop once `future` has finished, with the failure
// it carries (null on success; a cancelled future counts as a failure). `done` always runs
// exactly once, from the event loop, even when the future had already finished.
void whenFinished(QFuture<void> future, std::function<void(std::exception_ptr)> done);

// A future that finishes on the main thread's event loop with `failure` (none: success).
QFuture<void> finishedOnMainThread(std::exception_ptr failure = nullptr);

// A future that finishes on the main thread's event loop once `future` has finished: with its
// failure when `keepFailure`, else always successfully.
QFuture<void> relayedToMainThread(QFuture<void> future, bool keepFailure = true);

// Runs `function` on the main thread's event loop (from any thread). Functions posted from
// one thread run in the order they were posted.
void postToMainThread(std::function<void()> function);

// The error of a future that was cancelled without a failure of its own.
class AbandonedOperationError : public std::exception {
 public:
  const char* what() const noexcept override { return "The operation was abandoned."; }
};

}  // namespace vorna
