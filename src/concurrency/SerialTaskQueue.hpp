#pragma once

#include <QFuture>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vorna {

// A thread of its own that runs tasks one at a time, in the order they were given: the place
// where a capture owner opens, stops and closes its device and waits for files to close, so
// that the main thread never waits for them.
//
// `run` is called from any thread and returns at once. The returned future finishes when the
// task has run (on the queue's thread), carrying the exception the task threw; a coroutine on
// the main thread awaits it (`settled`), other main-thread code hands it to its owner's
// `MainThreadQueue::whenFinished`. Destruction runs every task already given, then joins.
class SerialTaskQueue {
 public:
  SerialTaskQueue();
  ~SerialTaskQueue();
  SerialTaskQueue(const SerialTaskQueue&) = delete;
  SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

  QFuture<void> run(std::function<void()> task);

 private:
  void loop(std::stop_token stop);

  std::mutex lock_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by lock_
  // Declared last: stops (joins) before the queue it reads goes away.
  std::jthread thread_;
};

}  // namespace vorna
