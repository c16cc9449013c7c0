#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vorna {

// A thread of its own for one source reader, so that the planner decodes the slots of a
// frame side by side instead of one after the other. The planner (the only caller) starts
// one request at a time and waits for it before it starts the next, so the reader is only
// ever called from this thread. A request that throws is rethrown by `wait`.
class ExportReaderThread {
 public:
  ExportReaderThread();
  // Lets the request under way finish, then joins the thread.
  ~ExportReaderThread();
  ExportReaderThread(const ExportReaderThread&) = delete;
  ExportReaderThread& operator=(const ExportReaderThread&) = delete;

  // Runs `request` on the thread. The request started before must have been waited for.
  void start(std::function<void()> request);
  // Waits for the request started last; rethrows what it threw.
  void wait();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> request_;  // guarded by mutex_; empty when none waits to run
  bool busy_ = false;              // guarded by mutex_: a request is started and not yet done
  bool stopping_ = false;          // guarded by mutex_
  std::exception_ptr failure_;     // guarded by mutex_: what the last request threw
  // Last, so that it starts after and stops before the state it uses.
  std::thread thread_;
};

}  // namespace vorna
