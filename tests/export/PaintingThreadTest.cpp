#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>

#include "export/PaintingThread.hpp"

namespace vorna {
namespace {

// Takes threads of Qt's global pool until destroyed, as other work in the app may.
class BusyPool {
 public:
  // Holds `count` more of the pool's threads; waits until they are held, for at most
  // `patience` (a pool with no thread free queues them meanwhile).
  void take(int count, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
    const int wanted = running_.load() + count;
    for (int i = 0; i < count; ++i) {
      QThreadPool::globalInstance()->start([this] {
        ++running_;
        release_.wait();
      });
    }
    const auto until = std::chrono::steady_clock::now() + patience;
    while (running_.load() < wanted && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BusyPool() {
    released_.set_value();
    QThreadPool::globalInstance()->waitForDone();
  }

 private:
  std::promise<void> released_;
  std::shared_future<void> release_ = released_.get_future().share();
  std::atomic<int> running_{0};
};

TEST(PaintingThread, PaintsALargeScaledPictureWithoutThePool) {
  // A scaled draw as large as a frame's: from a thread of our own the raster engine would
  // hand its pieces to the pool, every thread of which is taken here, and wait for them.
  QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(200, 40, 90, 180));
  QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::promise<void> painted;
  std::future<void> done = painted.get_future();
  std::optional<PaintingThread> thread;
  {
    BusyPool busy;
    busy.take(QThreadPool::globalInstance()->maxThreadCount() - 1);
    thread.emplace([&] {
      started.wait();
      QPainter painter(&canvas);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRectF(0.5, 100.25, 1079.3, 607.7), picture);
      painter.end();
      painted.set_value();
    });
    // The last thread too, unless the painting holds it.
    busy.take(1, std::chrono::milliseconds(300));
    go.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the painting waited for the pool's other work";
  }
  thread->join();
  EXPECT_NE(canvas.pixel(540, 400), QColor(Qt::black).rgba()) << "the picture is drawn";
  EXPECT_EQ(canvas.pixel(540, 1000), QColor(Qt::black).rgba());
}

TEST(PaintingThread, StartsWhenEveryThreadOfThePoolIsTaken) {
  std::promise<void> ran;
  std::future<void> done = ran.get_future();
  std::optional<PaintingThread> thread;
  {
    BusyPool busy;
    busy.take(QThreadPool::globalInstance()->maxThreadCount());
    thread.emplace([&] { ran.set_value(); });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
  thread->join();
}

TEST(PaintingThread, LeavesThePoolItsThreadsForAScaledDrawOnTheMainThread) {
  // A one-core machine: the pool has a single thread. The painting holds its thread for the
  // whole work, as the export's drawer does for the whole export, and meanwhile the main
  // thread draws a large scaled picture, whose pieces the raster engine hands to the pool and
  // waits for.
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int limit = pool.maxThreadCount();
  pool.setMaxThreadCount(1);
  std::promise<void> exportEnds;
  std::shared_future<void> ended = exportEnds.get_future().share();
  std::atomic<bool> endedByTheBound{false};
  std::optional<PaintingThread> drawer;
  drawer.emplace([ended] { ended.wait(); });
  // Ends the painting after a bound, should the draw below wait for it.
  std::jthread bound([&](std::stop_token stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop.stop_requested()) return;
    endedByTheBound = true;
    exportEnds.set_value();
  });

  QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(200, 40, 90, 180));
  QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0.5, 100.25, 1079.3, 607.7), picture);
  }
  EXPECT_FALSE(endedByTheBound.load()) << "the main thread's draw waited for the painting to end";
  EXPECT_NE(canvas.pixel(540, 400), QColor(Qt::black).rgba()) << "the picture is drawn";

  bound.request_stop();
  bound.join();
  if (!endedByTheBound) exportEnds.set_value();
  drawer->join();
  drawer.reset();
  EXPECT_EQ(pool.maxThreadCount(), 1) << "the place added for the painting went with it";
  pool.setMaxThreadCount(limit);
}

TEST(PaintingThread, JoinWaitsForTheWork) {
  std::atomic<bool> ended{false};
  PaintingThread thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = true;
  });
  thread.join();
  EXPECT_TRUE(ended.load());
  thread.join();  // a second join returns at once
}

}  // namespace
}  // namespace vorna
