#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorna {

// The error of an operation that was given up before it could finish: its owner went, or the
// promise that should have finished it was dropped.
class AbandonedOperationError : public std::exception {
 public:
  const char* what() const noexcept override { return "The operation was abandoned."; }
};

// A promise that has started, shared by the code that will finish it. Dropped unfinished, it
// cancels its future.
template <class T>
std::shared_ptr<QPromise<T>> startedPromise() {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  return promise;
}

// A future that has already finished, successfully or with `failure`.
inline QFuture<void> finishedFuture(std::exception_ptr failure = nullptr) {
  QPromise<void> promise;
  QFuture<void> future = promise.future();
  promise.start();
  if (failure) promise.setException(failure);
  promise.finish();
  return future;
}

namespace detail {

template <class T>
QCoro::Task<void> fulfil(QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      promise->addResult(co_await std::move(task));
    }
  } catch (...) {
    promise->setException(std::current_exception());
  }
  promise->finish();
}

}  // namespace detail

// The outcome of `task` as a future, for interfaces that hand out futures (a recorder's start
// and finish): the task runs on as it is, and its result or failure finishes the future.
template <class T>
QFuture<T> toFuture(QCoro::Task<T> task) {
  auto promise = startedPromise<T>();
  QFuture<T> future = promise->future();
  detail::fulfil(std::move(task), std::move(promise));
  return future;
}

// Awaits `future` from a coroutine on the main thread: its result, or its failure rethrown. A
// future that was cancelled without a failure (its promise was dropped) throws
// `AbandonedOperationError`, never passes for a success.
template <class T>
QCoro::Task<T> settled(QFuture<T> future) {
  try {
    // QCoro resumes this coroutine on the main thread; the outcome is read below.
    if constexpr (std::is_void_v<T>) {
      co_await qCoro(future).waitForFinished();
    } else {
      co_await qCoro(QFuture<void>(future)).waitForFinished();
    }
  } catch (...) {
  }
  if (future.isCanceled()) {
    future.waitForFinished();  // rethrows the failure it carries, if any
    throw AbandonedOperationError();
  }
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    co_return future.result();
  }
}

}  // namespace vorna
