#include "export/PaintingThread.hpp"

#include <QThreadPool>
#include <mutex>
#include <thread>

#include "media/ThreadName.hpp"

namespace vorna {

namespace {

// Guards the raising and lowering of the pool's limit by painting threads, so that two of
// them never read the same limit and write back one step.
std::mutex poolPlaces;

// Takes a place added to `pool` for `run`: the limit goes up by one, and back down when the
// pool cannot start `run` on it (queued work took the new place first). False then.
bool startInAddedPlace(QThreadPool& pool, const std::function<void()>& run) {
  std::lock_guard lock(poolPlaces);
  pool.setMaxThreadCount(pool.maxThreadCount() + 1);
  if (pool.tryStart(run)) return true;
  pool.setMaxThreadCount(pool.maxThreadCount() - 1);
  return false;
}

void giveBackAddedPlace(QThreadPool& pool) {
  std::lock_guard lock(poolPlaces);
  pool.setMaxThreadCount(pool.maxThreadCount() - 1);
}

}  // namespace

PaintingThread::PaintingThread(std::function<void()> work) : state_(std::make_shared<State>()) {
  QThreadPool* pool = QThreadPool::globalInstance();
  auto run = [state = state_, work = std::move(work), pool](bool inAddedPlace) {
    work();
    if (inAddedPlace) {
      // The pool's thread goes back under the name its other work shows, and the place
      // added for it goes with it.
      nameCurrentThread("Thread (pooled)");
      giveBackAddedPlace(*pool);
    }
    {
      std::lock_guard lock(state->mutex);
      state->done = true;
    }
    state->ended.notify_all();
  };
  // A thread of the pool in a place added to it for the painting's stay, so that the pool
  // keeps every thread it had for others: a scaled draw elsewhere (on the main thread, say)
  // still finds one, even where the pool has a single thread (a one-core machine). When the
  // pool cannot start it there, a thread of our own paints the same pixels (its large draws
  // then wait on the pool's other work, as any other thread's would), so the work never
  // waits to start.
  if (pool != nullptr && startInAddedPlace(*pool, [run] { run(true); })) return;
  std::thread([run = std::move(run)] { run(false); }).detach();
}

PaintingThread::~PaintingThread() { join(); }

void PaintingThread::join() {
  if (!state_) return;
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [this] { return state_->done; });
}

}  // namespace vorna
