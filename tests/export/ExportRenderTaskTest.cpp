/*
 * Runs an export as a coroutine started on the main thread while the event loop keeps turning, and
 * records what it reports. The helper gathers progress, the thread it arrived on and any exception
 * into one result, and returns once the coroutine has ended. One test lets the export finish; the
 * other stops it from within the progress callback.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "export/ExportRenderTask.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportTestSupport.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

struct Outcome {
  bool finished = false;
  std::exception_ptr failure;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  bool progressOnMainThread = true;
};

// Starts the render task from the main thread and runs the event loop until it ends.
Outcome runOnWorker(const ExportRenderer& renderer, ExportRenderRequest request, std::stop_source* stopAfterTwo) {
  Outcome outcome;
  std::stop_source stop;
  const std::stop_token token = stopAfterTwo != nullptr ? stopAfterTwo->get_token() : stop.get_token();
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await renderOnWorkerThread(
          renderer, std::move(request),
          [&](std::int64_t done, std::int64_t total) {
            outcome.progress.emplace_back(done, total);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
              outcome.progressOnMainThread = false;
            // Runs inside the callback, so the stop is requested while the export is still under
            // way.
            if (stopAfterTwo != nullptr && done == 2) stopAfterTwo->request_stop();
          },
          token);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    // Reached after success and failure alike; without it the event loop below would not end.
    outcome.finished = true;
  };
  // The coroutine goes on after this call returns and keeps using the captures held by `run`, so
  // `run` and the locals it refers to have to outlive the loop below.
  run();
  while (!outcome.finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return outcome;
}

TEST_F(TempDirTest, RenderTaskReportsProgressInOrderOnTheMainThread) {
  const ExportRenderer renderer;
  const Outcome outcome = runOnWorker(renderer, test::makeRequest(dir / "bg.mp4", 0.5), nullptr);
  EXPECT_FALSE(outcome.failure);
  EXPECT_TRUE(outcome.progressOnMainThread);
  std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  // 0.5 s at 10 fps are five frames, and the report of 0 before them makes six.
  for (int i = 0; i <= 5; ++i) expected.emplace_back(i, 5);
  EXPECT_EQ(outcome.progress, expected);
  EXPECT_TRUE(std::filesystem::exists(dir / "bg.mp4"));
}

TEST_F(TempDirTest, RenderTaskEndsWithTheCancellationError) {
  const ExportRenderer renderer;
  std::stop_source stop;
  // 3 s make 30 frames, which leaves plenty to draw after the stop at frame 2.
  const Outcome outcome = runOnWorker(renderer, test::makeRequest(dir / "gone.mp4", 3.0), &stop);
  ASSERT_TRUE(outcome.failure);
  EXPECT_THROW(std::rethrow_exception(outcome.failure), ExportCancelledError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vorna
