#pragma once

// A thread that paints with QPainter off the main thread. Qt's raster engine splits a large
// transformed image draw (a scaled watermark, say) into pieces for the global thread pool
// and waits until every piece has run, unless the painting thread is one of that pool's
// threads itself. On a busy machine each of those pieces waits for a core first, so a
// painting thread of our own would stall on every such draw, for less than the split gains
// on a quiet one. The work therefore runs on one of the global pool's threads, which paints
// the same pixels on its own.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vorna {

class PaintingThread {
 public:
  // Starts `work` at once, on a pool's thread when one is free, else on a thread of its
  // own. `work` must not throw.
  explicit PaintingThread(std::function<void()> work);
  // Waits for the work to end.
  ~PaintingThread();
  PaintingThread(const PaintingThread&) = delete;
  PaintingThread& operator=(const PaintingThread&) = delete;
  PaintingThread(PaintingThread&&) noexcept = default;
  PaintingThread& operator=(PaintingThread&&) = delete;  // would let go of work still running

  // Waits for the work to end; does nothing the second time.
  void join();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;  // guarded by mutex
  };
  std::shared_ptr<State> state_;
};

}  // namespace vorna
