// The owner of stopped threads, with real threads held inside a call as a long read would hold
// them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "concurrency/StoppedThreads.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// A thread held inside its call until released (or for a minute at most, far past every wait
// below, so that a test that waits for it fails instead of hanging); says whether it was held
// when the caller went on, and when it has ended.
struct HeldThread {
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

  std::thread start() const {
    return std::thread([released = released, ended = ended] {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!*released && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      *ended = true;
    });
  }
};

bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Adopting returns while the adopted threads are still held; each is joined once it ends, in
// whatever order they end, without the adopting thread waiting: the first adopted, held on
// (a listing stuck on a slow disk), holds up none of those adopted after it.
TEST(StoppedThreadsTest, AdoptingNeverWaitsAndEveryThreadIsJoinedOnceItEnds) {
  StoppedThreads owner(10s);
  EXPECT_EQ(owner.pending(), 0U);
  std::vector<HeldThread> held(3);
  for (const HeldThread& thread : held) owner.adopt(thread.start());
  owner.adopt(std::thread());  // nothing to join: passed over
  for (const HeldThread& thread : held) EXPECT_FALSE(thread.ended->load()) << "adopting waited for the thread";
  EXPECT_EQ(owner.pending(), 3U);

  *held[2].released = true;  // the last adopted ends first
  EXPECT_TRUE(waitFor([&] { return owner.pending() == 2; })) << "the thread that ended was not joined";
  *held[1].released = true;
  EXPECT_TRUE(waitFor([&] { return owner.pending() == 1; })) << "the thread that ended was not joined";
  EXPECT_FALSE(held[0].ended->load());
  *held[0].released = true;
  EXPECT_TRUE(waitFor([&] { return owner.pending() == 0; })) << owner.pending() << " never joined";
}

// The owner's end joins what it holds, within its bound; a thread still held past the bound
// is left to end by itself, and the end returns while it is held.
TEST(StoppedThreadsTest, TheOwnersEndWaitsForItsThreadsAtMostItsBound) {
  const struct {
    const char* what;
    bool releasedBeforeTheEnd;
  } cases[] = {{"ended threads", true}, {"a thread held past the bound", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeldThread held;
    {
      StoppedThreads owner(c.releasedBeforeTheEnd ? 10s : 20ms);
      owner.adopt(held.start());
      if (c.releasedBeforeTheEnd) *held.released = true;
    }
    EXPECT_EQ(held.ended->load(), c.releasedBeforeTheEnd) << "the owner's end did not wait as bound";
    *held.released = true;
    EXPECT_TRUE(waitFor([&] { return held.ended->load(); }));
  }
}

}  // namespace
}  // namespace vorna
