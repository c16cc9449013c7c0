/*
 * Hands one request at a time to a worker thread and its outcome back, with one mutex and one
 * condition variable serving both directions.
 */
#include "export/ExportReaderThread.hpp"

#include <utility>

#include "media/ThreadName.hpp"

namespace vorna {

ExportReaderThread::ExportReaderThread() : thread_([this] { run(); }) {}

ExportReaderThread::~ExportReaderThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ExportReaderThread::start(std::function<void()> request) {
  {
    std::lock_guard lock(mutex_);
    request_ = std::move(request);
    // Set here, not by the worker, so that a `wait` arriving before the worker wakes still blocks.
    busy_ = true;
    failure_ = nullptr;
  }
  changed_.notify_all();
}

void ExportReaderThread::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ExportReaderThread::run() {
  nameCurrentThread("export-read");
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || request_; });
    // Testing the request instead of `stopping_` lets one started just before destruction still
    // run.
    if (!request_) return;  // stopping, with nothing left to run
    std::function<void()> request = std::move(request_);
    request_ = nullptr;
    // Unlocked so that `wait` and the destructor can take the mutex during a long request.
    lock.unlock();
    std::exception_ptr failure;
    try {
      request();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace vorna
