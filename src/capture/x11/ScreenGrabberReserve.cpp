/*
 * Keeps idle grabbers for a limited time so that a later capture can take over an open connection.
 * `keep` adds at the back, `take` removes, and a thread running `closeExpired` closes those whose
 * time is up. They share the list under `lock_`, and `changed_` wakes the thread. Every grabber is
 * kept equally long, so the front one expires first and is the only one to watch.
 */
#include "capture/x11/ScreenGrabberReserve.hpp"

#include <algorithm>

#include "capture/x11/ScreenGrabber.hpp"
#include "concurrency/ThreadPriority.hpp"

namespace vorna::x11 {

ScreenGrabberReserve::ScreenGrabberReserve(std::chrono::milliseconds kept)
    : kept_(kept), closer_([this](std::stop_token stopToken) { closeExpired(std::move(stopToken)); }) {}

ScreenGrabberReserve::~ScreenGrabberReserve() {
  // The thread uses the list and the lock, so it must have ended before they are destroyed.
  closer_.request_stop();
  changed_.notify_all();
  closer_.join();
}

void ScreenGrabberReserve::keep(std::unique_ptr<ScreenGrabber> grabber, const ScreenContentFilter& lastTarget) {
  if (!grabber || !grabber->isUsable()) return;
  std::unique_ptr<ScreenGrabber> putOut;
  {
    std::lock_guard lock(lock_);
    if (grabbers_.size() >= kCapacity) {
      putOut = std::move(grabbers_.front().grabber);
      grabbers_.erase(grabbers_.begin());
    }
    grabbers_.push_back(Kept{std::move(grabber), lastTarget, Clock::now() + kept_});
  }
  changed_.notify_all();
  // `putOut` closes here, outside the lock.
}

std::unique_ptr<ScreenGrabber> ScreenGrabberReserve::take(const ScreenContentFilter& target) {
  std::unique_ptr<ScreenGrabber> taken;
  {
    std::lock_guard lock(lock_);
    if (grabbers_.empty()) return nullptr;
    auto it = std::find_if(grabbers_.begin(), grabbers_.end(),
                           [&target](const Kept& kept) { return kept.lastTarget == target; });
    // Without a match the newest is taken, whose time runs out last. The check for an empty list
    // above makes `prev` valid.
    if (it == grabbers_.end()) it = std::prev(grabbers_.end());
    taken = std::move(it->grabber);
    grabbers_.erase(it);
  }
  changed_.notify_all();
  // The server may have gone while it was kept.
  if (!taken->isUsable()) return nullptr;
  return taken;
}

std::size_t ScreenGrabberReserve::size() const {
  std::lock_guard lock(lock_);
  return grabbers_.size();
}

void ScreenGrabberReserve::closeExpired(std::stop_token stopToken) {
  nameCurrentThread("screen-reserve");
  std::unique_lock lock(lock_);
  while (!stopToken.stop_requested()) {
    if (grabbers_.empty()) {
      changed_.wait(lock, stopToken, [this] { return !grabbers_.empty(); });
      continue;
    }
    // Copied, because the front may change while the wait lets go of the lock.
    const Clock::time_point until = grabbers_.front().until;
    if (Clock::now() < until) {
      // Until then, or until the oldest grabber is taken or put out.
      changed_.wait_until(lock, stopToken, until,
                          [this, until] { return grabbers_.empty() || grabbers_.front().until != until; });
      continue;
    }
    std::unique_ptr<ScreenGrabber> expired = std::move(grabbers_.front().grabber);
    grabbers_.erase(grabbers_.begin());
    // Closing talks to the server: not under the lock.
    lock.unlock();
    expired.reset();
    // The list may have changed meanwhile, so the loop looks at it afresh.
    lock.lock();
  }
  // Whatever is still kept closes with the reserve.
}

}  // namespace vorna::x11
