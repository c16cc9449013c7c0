#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace vorna {

// The owner of threads that were asked to stop but may still be inside a blocking call (a read
// of a document of hundreds of megabytes, a stalled disk), so that the thread that stopped them
// never waits for that call: `adopt` returns at once, and each adopted thread is joined off the
// caller's thread as soon as it ends, in the order they end: one still held (a listing stuck on
// a slow disk) holds up no other. The owner may outlive whatever stopped its threads (a screen
// that is replaced right after it stopped its listing).
//
// Destroying the owner waits for the threads it still holds, at most `exitBound`; a thread
// that has not ended by then is left to end by itself (the owner's joiner goes on without
// it, and joins it once it ends), so only threads that hold by themselves everything they use
// may be adopted.
//
// Any thread.
class StoppedThreads {
 public:
  explicit StoppedThreads(std::chrono::milliseconds exitBound);
  ~StoppedThreads();
  StoppedThreads(const StoppedThreads&) = delete;
  StoppedThreads& operator=(const StoppedThreads&) = delete;

  // Takes `thread`, already asked to stop, and joins it once it ends. Returns at once.
  void adopt(std::thread thread);
  // How many adopted threads have not been joined yet.
  std::size_t pending() const;

 private:
  struct Joiner;
  std::shared_ptr<Joiner> joiner_;
  std::chrono::milliseconds exitBound_;
  std::thread thread_;  // the joiner's, which joins the waiters; started with the first adopted thread
};

}  // namespace vorna
