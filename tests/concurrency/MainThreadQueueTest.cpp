// The main-thread queue as the application ends: a function posted after the event loop
// stopped, which holds an unfinished promise that a watcher follows, must not keep the process
// from ending.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "capture/HelperProcess.hpp"
#include "concurrency/MainThreadQueue.hpp"

namespace vorna {
namespace {

constexpr const char* kHelperVariable = "VORNA_MAIN_THREAD_QUEUE_HELPER";

// Leaves, as a camera session closing during the quit does, a function in its queue that the
// event loop never delivers: it holds the queue and a promise whose future the queue watches.
// The application's end then destroys it.
TEST(MainThreadQueueHelper, LeavesAnUndeliveredFunctionHoldingAPromise) {
  if (std::getenv(kHelperVariable) == nullptr) GTEST_SKIP() << "run by MainThreadQueueAtExit in a process of its own";
  auto queue = std::make_shared<MainThreadQueue>();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  queue->whenFinished(promise->future(), [](const QFuture<void>&) {});
  // Destroyed in reverse order: the promise first, which tells the watcher it was dropped.
  struct Held {
    std::shared_ptr<MainThreadQueue> queue;
    std::shared_ptr<QPromise<void>> promise;
  };
  queue->post([held = std::make_shared<Held>(Held{queue, std::move(promise)})] {});
}

TEST(MainThreadQueueAtExit, AnUndeliveredFunctionDoesNotKeepTheProcessFromEnding) {
  test::HelperProcess helper("MainThreadQueueHelper.LeavesAnUndeliveredFunctionHoldingAPromise",
                             {std::string(kHelperVariable) + "=1"});
  ASSERT_TRUE(helper.started());
  const std::optional<int> status = helper.endWith(0, std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the process did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace vorna
