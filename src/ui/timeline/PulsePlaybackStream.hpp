#pragma once

// One PulseAudio playback stream of interleaved 32-bit float samples, on a connection and a
// loop thread of its own, for a player that writes ahead of what is heard and keeps its
// position in step with it. The same stream serves a whole playback: a pause corks it, a seek
// flushes what it holds and writes on; nothing is torn down until the owner drops it.
//
// - `open` connects to the server (the environment's unless named), attaches the stream corked
//   to the named sink (the default output without a name) and waits, at most kTimeout, until
//   it is ready; a `stop` requested meanwhile ends the wait within a millisecond or two.
// - The stream keeps about `buffer` of sound between what is written and what is heard: the
//   server keeps about half of it in the stream and half in the sink, and what the owner
//   writes covers a stall of its own thread for that long.
// - A stream or connection that fails later (the server goes, the sink is removed) shows in
//   `hasFailed`; writes then go nowhere.
//
// Threads: one owner thread calls every member. The loop's thread runs the library's
// callbacks, which only publish the states below and wake a waiting `open`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace vorna {

class PulsePlaybackStream {
 public:
  struct Settings {
    std::string sink;  // the sink's name; empty for the server's default output
    int sampleRate = 44100;
    int channels = 2;
    std::chrono::milliseconds buffer{400};
    std::string name = "Vorna timeline playback";  // as the sound settings list it
    std::string server{};                          // the server's address; empty for the environment's
  };
  static constexpr std::chrono::milliseconds kTimeout{3000};

  // Nothing when no server answers in time, the sink is not there, the stream is refused or
  // `stop` was requested; nothing is left running then.
  static std::unique_ptr<PulsePlaybackStream> open(const Settings& settings, std::stop_token stop = {});
  ~PulsePlaybackStream();
  PulsePlaybackStream(const PulsePlaybackStream&) = delete;
  PulsePlaybackStream& operator=(const PulsePlaybackStream&) = delete;

  bool hasFailed() const { return failed_.load(); }
  // Frames the stream takes now without going beyond its buffer.
  std::int64_t writableFrames() const;
  void write(const float* interleaved, std::int64_t frames);
  // Drops what was written and not yet played; what is written next plays next.
  void flush();
  void setCorked(bool corked);
  // Frames written and not heard yet (the stream's buffer and the sink's latency); none while
  // the server has not reported its timing since the last flush. The server reports at every
  // cork and uncork and then at growing intervals; in between, a playing stream counts as
  // playing on at the sample rate.
  std::optional<std::int64_t> pendingFrames() const;

 private:
  explicit PulsePlaybackStream(const Settings& settings) : settings_(settings) {}
  bool connect(const std::stop_token& stop);
  // Waits, with the loop's lock held, until `done` holds, kTimeout has passed or `stop` is
  // requested.
  template <class Done>
  bool waitLocked(const std::stop_token& stop, Done done);
  static void contextStateChanged(pa_context* context, void* userdata);
  static void streamStateChanged(pa_stream* stream, void* userdata);

  Settings settings_;
  std::int64_t frameBytes_ = 0;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> failed_{false};
};

}  // namespace vorna
