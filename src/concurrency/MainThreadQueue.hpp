#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace vorna {

// The one way back to the main thread (see concurrency/Concurrency.hpp): an owner's queue of
// functions that run on the main thread's event loop, in the order they were posted, and only
// while the queue exists. A function still waiting when the queue goes never runs (it is
// destroyed on the main thread), so a function may use its owner (`this`) freely: the owner
// holds the queue, and nothing of the queue outlives it but the right to post into nothing.
//
// Created and destroyed on the main thread; needs a QCoreApplication to deliver. A queue may be
// destroyed from within one of its own functions.
class MainThreadQueue {
 public:
  // A copyable handle that posts into the queue from any thread, also after the queue has gone
  // (then it drops the function, destroying it on the posting thread). Give it to threads and
  // callbacks that may outlive the owner.
  class Handle {
   public:
    void post(std::function<void()> function) const;

   private:
    friend class MainThreadQueue;
    struct Inbox;
    explicit Handle(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
    // Runs `function` as one of the queue's deliveries, unless the queue has gone (main thread).
    void deliver(const std::function<void()>& function) const;
    std::shared_ptr<Inbox> inbox_;
  };

  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread, while the queue exists.
  void post(std::function<void()> function) const { handle_.post(std::move(function)); }
  const Handle& handle() const { return handle_; }

  // Main thread: runs `then(future)` from the queue once `future` has finished (also when it
  // was cancelled); never within this call. Dropped when the queue goes first.
  template <class T, class F>
  void whenFinished(QFuture<T> future, F then) const {
    auto* watcher = new QFutureWatcher<T>(context());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [queue = handle_, watcher, then = std::move(then)]() mutable {
                       watcher->deleteLater();
                       queue.deliver([&] { then(watcher->future()); });
                     });
    watcher->setFuture(std::move(future));
  }

 private:
  QObject* context() const;

  Handle handle_;
};

}  // namespace vorna
