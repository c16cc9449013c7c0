#include "export/PaintingThread.hpp"

#include <QThreadPool>
#include <thread>

#include "media/ThreadName.hpp"

namespace vorna {

PaintingThread::PaintingThread(std::function<void()> work) : state_(std::make_shared<State>()) {
  auto run = [state = state_, work = std::move(work)] {
    work();
    // The pool's thread goes back under the name its other work shows.
    nameCurrentThread("Thread (pooled)");
    {
      std::lock_guard lock(state->mutex);
      state->done = true;
    }
    state->ended.notify_all();
  };
  // A pool's thread when one is free. When every one is taken, a thread of our own paints
  // the same pixels (its large draws then wait on the pool's other work, as any other
  // thread's would), so the work never waits to start.
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool != nullptr && pool->tryStart(run)) return;
  std::thread(std::move(run)).detach();
}

PaintingThread::~PaintingThread() { join(); }

void PaintingThread::join() {
  if (!state_) return;
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [this] { return state_->done; });
}

}  // namespace vorna
