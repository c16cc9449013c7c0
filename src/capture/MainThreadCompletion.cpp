#include "capture/MainThreadCompletion.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <memory>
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
  // The continuation runs wherever the future finishes (or at once); the result always goes
  // through the event loop, so `done` never runs inside the caller's own call.
  auto shared = std::make_shared<std::function<void(std::exception_ptr)>>(std::move(done));
  const auto report = [shared](std::exception_ptr failure) {
    postToMainThread([shared, failure] { (*shared)(failure); });
  };
  // A cancelled future skips `then` and goes to `onCanceled`; every other outcome reaches
  // `then`, which handles it, so exactly one of the two reports.
  future
      .then(QtFuture::Launch::Sync, [report](QFuture<void> finished) { report(failureOf(finished)); })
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
