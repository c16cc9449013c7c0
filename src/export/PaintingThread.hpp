#pragma once

// A thread that paints with QPainter off the main thread. Qt's raster engine splits a large
// transformed image draw (a scaled watermark, say) into pieces for the global thread pool
// and waits until every piece has run, unless the painting thread is one of that pool's
// threads itself. On a busy machine each of those pieces waits for a core first, so a
// painting thread of our own would stall on every such draw, for less than the split gains
// on a quiet one. The work therefore runs on one of the global pool's threads, which paints
// the same pixels on its own.
//
// That thread is held for the whole work (an export's drawer holds it for the whole export),
// so the pool's limit is raised by one for its stay and lowered again when the work ends:
// others keep every thread the pool had for them, and a large draw on the main thread never
// waits for the painting to end, even where the pool has a single thread. Code that sets the
// limit itself meanwhile finds it one higher than it would be, and one lower once the work
// ends.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vorna {

class PaintingThread {
 public:
  // Starts `work` at once, on a pool's thread in a place added to the pool when it can start
  // there, else on a thread of its own. `work` must not throw.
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
