#include "concurrency/StoppedThreads.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "concurrency/ThreadPriority.hpp"

namespace vorna {

// Shared by the owner, its joiner's thread and the waiters, any of which may outlive the owner
// (see the header).
//
// Each adopted thread is joined by a waiter of its own, a thread that does nothing else, so
// that threads are joined in the order they end: one held inside a long read holds up only
// its own waiter. A waiter that has joined its thread says so and ends; the joiner's thread
// joins it then, so that no thread is left unjoined while the owner waits within its bound.
struct StoppedThreads::Joiner {
  mutable std::mutex lock;
  std::condition_variable changed;
  std::vector<std::thread> waiters;           // guarded by lock: each still joining its thread, or ended
  std::vector<std::thread::id> endedWaiters;  // guarded by lock: the waiters that have joined theirs
  std::size_t unjoined = 0;                   // guarded by lock: adopted threads not joined yet
  bool closing = false;                       // guarded by lock

  // A waiter's thread.
  void wait(std::thread adopted) {
    nameCurrentThread("stopped-wait");
    adopted.join();
    std::lock_guard guard(lock);
    --unjoined;
    endedWaiters.push_back(std::this_thread::get_id());
    changed.notify_all();
  }

  // The joiner's thread: joins each waiter once it has joined its thread, until the owner has
  // gone and no waiter is left.
  void run() {
    nameCurrentThread("stopped-threads");
    std::unique_lock guard(lock);
    while (true) {
      changed.wait(guard, [this] { return !endedWaiters.empty() || (closing && waiters.empty()); });
      if (endedWaiters.empty()) return;
      std::vector<std::thread> ended;
      for (const std::thread::id id : std::exchange(endedWaiters, {})) {
        const auto waiter = std::find_if(waiters.begin(), waiters.end(),
                                         [id](const std::thread& thread) { return thread.get_id() == id; });
        ended.push_back(std::move(*waiter));
        waiters.erase(waiter);
      }
      guard.unlock();
      for (std::thread& waiter : ended) waiter.join();  // past its last step: returns at once
      guard.lock();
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
    thread_.join();  // it joins the last waiters, which have ended, and returns
  } else {
    thread_.detach();  // it holds the shared state, and ends once the last waiter has
  }
}

void StoppedThreads::adopt(std::thread thread) {
  if (!thread.joinable()) return;
  std::lock_guard guard(joiner_->lock);
  // Started under the lock: the waiter tells of its end only once it is listed.
  joiner_->waiters.emplace_back(
      [joiner = joiner_, adopted = std::move(thread)]() mutable { joiner->wait(std::move(adopted)); });
  ++joiner_->unjoined;
  if (!thread_.joinable()) thread_ = std::thread([joiner = joiner_] { joiner->run(); });
}

std::size_t StoppedThreads::pending() const {
  std::lock_guard guard(joiner_->lock);
  return joiner_->unjoined;
}

}  // namespace vorna
