#include "concurrency/StoppedThreads.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "concurrency/ThreadPriority.hpp"

namespace vorna {

// Shared by the owner and its joiner's thread, which may outlive the owner (see the header).
struct StoppedThreads::Joiner {
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<std::thread> waiting;  // guarded by lock, joined in the order adopted
  std::size_t unjoined = 0;         // guarded by lock: waiting, and the one being joined
  bool closing = false;             // guarded by lock

  void run() {
    nameCurrentThread("stopped-threads");
    std::unique_lock guard(lock);
    while (true) {
      changed.wait(guard, [this] { return !waiting.empty() || closing; });
      if (waiting.empty()) return;
      std::thread next = std::move(waiting.front());
      waiting.pop_front();
      guard.unlock();
      next.join();
      guard.lock();
      --unjoined;
      changed.notify_all();
    }
  }
};

StoppedThreads::StoppedThreads(std::chrono::milliseconds exitBound)
    : joiner_(std::make_shared<Joiner>()), exitBound_(exitBound) {}

StoppedThreads::~StoppedThreads() {
  if (!thread_.joinable()) return;
  bool allJoined = false;
  {
    std::unique_lock guard(joiner_->lock);
    joiner_->closing = true;
    joiner_->changed.notify_all();
    allJoined = joiner_->changed.wait_for(guard, exitBound_, [this] { return joiner_->unjoined == 0; });
  }
  if (allJoined) {
    thread_.join();  // it has nothing left to join: it returns at once
  } else {
    thread_.detach();  // it holds the shared state, and ends once the last thread has
  }
}

void StoppedThreads::adopt(std::thread thread) {
  if (!thread.joinable()) return;
  std::lock_guard guard(joiner_->lock);
  joiner_->waiting.push_back(std::move(thread));
  ++joiner_->unjoined;
  if (!thread_.joinable()) thread_ = std::thread([joiner = joiner_] { joiner->run(); });
  joiner_->changed.notify_all();
}

std::size_t StoppedThreads::pending() const {
  std::lock_guard guard(joiner_->lock);
  return joiner_->unjoined;
}

}  // namespace vorna
