#include "concurrency/SerialTaskQueue.hpp"

#include "concurrency/Promises.hpp"

namespace vorna {

SerialTaskQueue::SerialTaskQueue() : thread_([this](std::stop_token stop) { loop(stop); }) {}

// thread_ asks its loop to stop and joins as it is destroyed; the loop runs what is left first.
SerialTaskQueue::~SerialTaskQueue() = default;

QFuture<void> SerialTaskQueue::run(std::function<void()> task) {
  auto promise = startedPromise<void>();
  QFuture<void> future = promise->future();
  {
    std::lock_guard guard(lock_);
    tasks_.push_back([promise, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
  }
  wake_.notify_one();
  return future;
}

void SerialTaskQueue::loop(std::stop_token stop) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      if (!wake_.wait(guard, stop, [&] { return !tasks_.empty(); })) return;  // stopping, nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace vorna
