#include "capture/MainThreadCompletion.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <memory>
#include <mutex>
#include <utility>

namespace vorna {

namespace {

std::exception_ptr failureOf(QFuture<void>& future) {
  try {
    future.waitForFinished();  // finished already: rethrows the stored failure, if any
  } catch (...) {
    return std::current_exception();
  }
  if (future.isCanceled()) return std::make_exception_ptr(AbandonedOperationError());
  return nullptr;
}

}  // namespace

void postToMainThread(std::function<void()> function) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}

void whenFinished(QFuture<void> future, std::function<void(std::exception_ptr)> done) {
  // Qt keeps a continuation (and what it captured) for as long as the future's state lives,
  // which may end on any thread. So the continuations hold `done` only until one of them hands
  // it to the main thread: whatever `done` keeps alive (a session, a recorder) is then
  // released on the main thread, never on a capture thread that it would have to join.
  struct Pending {
    std::mutex lock;
    std::function<void(std::exception_ptr)> done;  // guarded by lock; taken once
  };
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  const auto report = [pending](std::exception_ptr failure) {
    std::function<void(std::exception_ptr)> taken;
    {
      std::lock_guard guard(pending->lock);
      taken = std::move(pending->done);
      pending->done = nullptr;
    }
    if (taken) postToMainThread([taken = std::move(taken), failure] { taken(failure); });
  };
  // A cancelled future skips `then` and goes to `onCanceled`; every other outcome reaches
  // `then`. The result always goes through the event loop, so `done` never runs inside the
  // caller's own call.
  future.then(QtFuture::Launch::Sync, [report](QFuture<void> finished) { report(failureOf(finished)); })
      .onCanceled([report] { report(std::make_exception_ptr(AbandonedOperationError())); });
}

QFuture<void> finishedOnMainThread(std::exception_ptr failure) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  postToMainThread([promise, failure] {
    if (failure) promise->setException(failure);
    promise->finish();
  });
  return future;
}

QFuture<void> relayedToMainThread(QFuture<void> future, bool keepFailure) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> relayed = promise->future();
  promise->start();
  whenFinished(std::move(future), [promise, keepFailure](std::exception_ptr failure) {
    if (failure && keepFailure) promise->setException(failure);
    promise->finish();
  });
  return relayed;
}

}  // namespace vorna
