#pragma once

#include <functional>
#include <memory>

class QObject;

namespace vorna {

// Runs functions on the main thread's event loop, in the order they were posted. Posting is
// thread-safe. A function still waiting when its queue is destroyed never runs, so whatever
// owns the queue may be referenced from the functions as long as it owns the queue.
//
// Created and destroyed on the main thread; needs a running QCoreApplication to deliver.
class MainThreadQueue {
 public:
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  void post(std::function<void()> function) const;

 private:
  std::unique_ptr<QObject> context_;
};

}  // namespace vorna
