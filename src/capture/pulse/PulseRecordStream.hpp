#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/MicrophoneCaptureBackend.hpp"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_source_info;
struct pa_operation;

namespace vorna::pulse {

// A PulseAudio record stream of one source on a threaded main loop of its own (its own
// connection, its own thread): 32-bit float, 44,100 Hz, stereo, in fragments of about 20 ms.
//
// - Attached corked at `open`, uncorked by `start`; it never moves to another source, so a
//   source that goes away fails the stream ("Entity killed").
// - What is readable at a wake-up is stamped with the capture instant of its first sample,
//   from the stream's timing as the server last reported it (`firstReadableCaptureInstant`),
//   never later than its arrival allows; runs within it follow on. The first sound after the
//   start or a suspension is stamped from its arrival alone, and the timing asked for afresh.
//   Sound that the last timing places far earlier than its arrival was read late (this
//   thread was held up on a busy machine: a backlog then comes a fragment at a time) or came
//   across a break; it stays in the stream's buffer until the server's timing of now places
//   it, so that late sound keeps its place instead of leaving a hole before it.
// - A failed stream or connection reports a text for the user (`pulseFailureText`: a removed
//   source, a lost server, else PulseAudio's own text; none when it gives no error); a source
//   suspended while capturing reports `onSuspended`.
//
// Handlers run on the main loop's thread with the loop's lock held. `start`, `stop` and
// destruction are called from one owner thread, never from a handler.
class PulseRecordStream final : public MicrophoneStream {
 public:
  // How long connecting, finding the source, attaching or uncorking may take.
  static constexpr std::chrono::milliseconds kTimeout{5000};
  // The buffer a server keeps for a record stream when it does not say (PulseAudio's own
  // default: 4 MiB, about twelve seconds of this stream's sound).
  static constexpr std::chrono::microseconds kDefaultServerBuffer{11'888'000};
  // How long sound read late or across a break waits for the server's timing to place it.
  static constexpr std::chrono::microseconds kTimingPatience{500'000};

  // Connects to `server` (nothing: the environment's default), finds `sourceName` and attaches
  // a corked record stream to it. Throws `CaptureRecordingError::soundServerNotResponding` when
  // no server is there or it does not answer in time, `audioInputRejected` when it refuses
  // this client or has no such source, `audioOutputRejected` when the stream cannot be
  // attached. Nothing is left running then.
  static std::unique_ptr<PulseRecordStream> open(const std::optional<std::string>& server,
                                                 const std::string& sourceName, MicrophoneStreamHandlers handlers);

  ~PulseRecordStream() override;
  PulseRecordStream(const PulseRecordStream&) = delete;
  PulseRecordStream& operator=(const PulseRecordStream&) = delete;

  void start() override;
  bool stop() override;
  std::chrono::microseconds longestHeld() const override;

 private:
  explicit PulseRecordStream(MicrophoneStreamHandlers handlers);

  void connectContext(const std::optional<std::string>& server);
  bool sourceExists(const std::string& sourceName);
  void attachStream(const std::string& sourceName);
  // Waits, without the loop's lock, until `done` holds or the time runs out.
  bool waitFor(const std::function<bool()>& done);
  // Wakes `waitFor`; called on the loop's thread.
  void wake();
  // Gives up a pending operation and releases it (with the loop's lock held).
  void release(pa_operation* operation, bool finished);

  // Loop-thread side (the loop's lock held).
  static void contextStateChanged(pa_context* context, void* userdata);
  static void streamStateChanged(pa_stream* stream, void* userdata);
  static void streamReadable(pa_stream* stream, std::size_t bytes, void* userdata);
  static void timingCame(pa_stream* stream, int success, void* userdata);
  static void streamSuspended(pa_stream* stream, void* userdata);
  static void sourceFound(pa_context* context, const pa_source_info* info, int eol, void* userdata);
  static void operationDone(pa_stream* stream, int success, void* userdata);
  // `hasError`: the failure carries PulseAudio's error code; `connectionLost`: the connection
  // itself failed.
  void reportFailure(bool hasError, bool connectionLost);
  // Reads and delivers everything readable, unless its place on the clock waits for the
  // server's timing.
  void readAvailable();
  void deliver(const void* data, std::size_t bytes, std::int64_t timestamp);
  // The capture instant (media clock) of the first of `available` readable bytes; none while
  // it waits for the server's timing (asked for here).
  std::optional<std::int64_t> firstReadableCapturedAt(std::size_t available);
  // Sets `freshSince_` to now and asks the server for its timing.
  void refreshTiming();

  const MicrophoneStreamHandlers handlers_;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;

  // Written while the stream is set up, before `open` returns; read-only from then on.
  std::chrono::microseconds sourceLatency_{0};
  std::chrono::microseconds longestHeld_{kDefaultServerBuffer};

  // Read by `stop`'s wait: the media clock instant the last delivered run ends at, the longest
  // a run's first sound took to come (microseconds), and whether the source is suspended (no
  // sound comes until it resumes).
  std::atomic<std::int64_t> capturedUpTo_{0};
  std::atomic<std::int64_t> arrivalDelay_{0};
  std::atomic<bool> suspended_{false};

  // Guarded by the loop's lock:
  bool attached_ = false;   // `open` succeeded: failures are reported from here on
  bool capturing_ = false;  // uncorked and not stopped: suspensions are reported
  bool stopped_ = false;    // `stop` ran: nothing is reported any more
  bool failureReported_ = false;
  bool soundCame_ = true;        // what the first `stop` returned
  bool awaitingSound_ = false;   // started or suspended since the last sound came
  std::int64_t freshSince_ = 0;  // media clock: timing taken before this is not used
  // Sound that the timing at hand cannot place waits for the server's timing asked for then
  // (media clock), at most `kTimingPatience`.
  std::optional<std::int64_t> timingAskedAt_;
  bool timingJustCame_ = false;

  // Progress of the set-up and of operations, written on the loop's thread, read by `waitFor`.
  std::atomic<int> contextState_{0};
  std::atomic<int> streamState_{0};
  std::atomic<bool> lookupDone_{false};
  std::atomic<bool> sourceFound_{false};
  std::atomic<bool> operationDone_{false};
  std::mutex waitLock_;
  std::condition_variable waitCondition_;
};

}  // namespace vorna::pulse
