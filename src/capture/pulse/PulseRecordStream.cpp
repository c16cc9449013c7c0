#include "capture/pulse/PulseRecordStream.hpp"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "capture/AudioTimelinePlacement.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/StopDrain.hpp"
#include "capture/pulse/PulseFailureText.hpp"
#include "capture/pulse/PulseLoopLock.hpp"
#include "capture/pulse/RecordCaptureInstant.hpp"
#include "concurrency/ThreadPriority.hpp"
#include "media/MediaClock.hpp"

namespace vorna::pulse {

namespace {

constexpr const char* kClientName = "Vorna";
constexpr const char* kStreamName = "Vorna microphone recording";
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kFragmentMicroseconds = 20'000;

const pa_sample_spec kSampleSpec{PA_SAMPLE_FLOAT32NE, kSampleRate, kChannels};

}  // namespace

PulseRecordStream::PulseRecordStream(MicrophoneStreamHandlers handlers) : handlers_(std::move(handlers)) {}

std::unique_ptr<PulseRecordStream> PulseRecordStream::open(const std::optional<std::string>& server,
                                                           const std::string& sourceName,
                                                           MicrophoneStreamHandlers handlers) {
  // From here the stream owns whatever it has made, and its destructor releases it on every path.
  std::unique_ptr<PulseRecordStream> stream(new PulseRecordStream(std::move(handlers)));
  stream->connectContext(server);
  const bool exists = stream->sourceExists(sourceName);
  if (!stream->lookupDone_.load()) throw CaptureRecordingError::soundServerNotResponding();
  if (!exists) throw CaptureRecordingError::audioInputRejected();
  stream->attachStream(sourceName);
  return stream;
}

PulseRecordStream::~PulseRecordStream() {
  if (loop_ == nullptr) return;
  stop();
  pa_threaded_mainloop_stop(loop_);  // joins the loop's thread: no callback runs from here on
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_free(loop_);
}

// Set-up ----------------------------------------------------------------------------------------

void PulseRecordStream::connectContext(const std::optional<std::string>& server) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) throw CaptureRecordingError::audioInputRejected();
  pa_threaded_mainloop_set_name(loop_, "microphone");
  {
    LoopLock lock(loop_);
    // The loop's thread takes the sound from the server and writes it: it runs ahead of
    // ordinary work, as the sound played back does.
    pa_threaded_mainloop_once_unlocked(
        loop_, [](pa_threaded_mainloop*, void*) { raiseThreadPriority(ThreadPriority::sound); }, nullptr);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
    if (context_ == nullptr) throw CaptureRecordingError::audioInputRejected();
    pa_context_set_state_callback(context_, contextStateChanged, this);
    if (pa_context_connect(context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      throw CaptureRecordingError::soundServerNotResponding();
    }
  }
  if (pa_threaded_mainloop_start(loop_) < 0) throw CaptureRecordingError::audioInputRejected();
  const bool settled = waitFor([this] {
    const auto state = static_cast<pa_context_state_t>(contextState_.load());
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled || contextState_.load() != PA_CONTEXT_READY) {
    // A server that refuses this client is a refusal; one that is not there or does not answer is not.
    LoopLock lock(loop_);
    if (settled && pa_context_errno(context_) == PA_ERR_ACCESS) throw CaptureRecordingError::audioInputRejected();
    throw CaptureRecordingError::soundServerNotResponding();
  }
}

bool PulseRecordStream::sourceExists(const std::string& sourceName) {
  pa_operation* operation = nullptr;
  {
    LoopLock lock(loop_);
    operation = pa_context_get_source_info_by_name(context_, sourceName.c_str(), sourceFound, this);
    if (operation == nullptr) return false;
  }
  const bool finished = waitFor([this] { return lookupDone_.load(); });
  LoopLock lock(loop_);
  release(operation, finished);
  return finished && sourceFound_.load();
}

void PulseRecordStream::attachStream(const std::string& sourceName) {
  {
    LoopLock lock(loop_);
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream_ = pa_stream_new(context_, kStreamName, &kSampleSpec, &map);
    if (stream_ == nullptr) throw CaptureRecordingError::audioOutputRejected();
    pa_stream_set_state_callback(stream_, streamStateChanged, this);
    pa_stream_set_read_callback(stream_, streamReadable, this);
    pa_stream_set_suspended_callback(stream_, streamSuspended, this);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);  // every field "server's choice" ...
    attributes.fragsize =
        static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(kFragmentMicroseconds), &kSampleSpec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, sourceName.c_str(), &attributes, flags) < 0) {
      throw CaptureRecordingError::audioOutputRejected();
    }
  }
  const bool settled = waitFor([this] {
    const auto state = static_cast<pa_stream_state_t>(streamState_.load());
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!settled || streamState_.load() != PA_STREAM_READY) throw CaptureRecordingError::audioOutputRejected();
  LoopLock lock(loop_);
  // A failure that came between the wait and here is reported by nobody: check once more.
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) throw CaptureRecordingError::audioOutputRejected();
  attached_ = true;
  // The server keeps at most the stream's buffer of sound that this client has not taken yet.
  std::chrono::microseconds buffer = kDefaultServerBuffer;
  if (const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(stream_)) {
    buffer =
        std::chrono::microseconds(static_cast<std::int64_t>(pa_bytes_to_usec(attributes->maxlength, &kSampleSpec)));
  }
  longestHeld_ = buffer + sourceLatency_;
}

bool PulseRecordStream::waitFor(const std::function<bool()>& done) {
  std::unique_lock guard(waitLock_);
  return waitCondition_.wait_for(guard, kTimeout, done);
}

void PulseRecordStream::wake() {
  std::lock_guard guard(waitLock_);
  waitCondition_.notify_all();
}

void PulseRecordStream::release(pa_operation* operation, bool finished) {
  // An operation given up must not call back into this stream later.
  if (!finished) pa_operation_cancel(operation);
  pa_operation_unref(operation);
}

// Capturing -------------------------------------------------------------------------------------

void PulseRecordStream::start() {
  pa_operation* operation = nullptr;
  {
    LoopLock lock(loop_);
    if (stopped_ || capturing_) return;
    capturing_ = true;
    awaitingSound_ = true;
    operationDone_.store(false);
    operation = pa_stream_cork(stream_, 0, operationDone, this);
    if (operation == nullptr) return;  // the stream has failed; its state callback reports it
  }
  const bool finished = waitFor([this] { return operationDone_.load(); });
  LoopLock lock(loop_);
  release(operation, finished);
}

std::chrono::microseconds PulseRecordStream::longestHeld() const { return longestHeld_; }

bool PulseRecordStream::stop() {
  bool draining = false;
  bool came = true;
  std::chrono::microseconds held{0};
  {
    LoopLock lock(loop_);
    if (stopped_) return soundCame_;
    draining = capturing_ && !failureReported_;
    // A stream that failed while capturing handed on nothing since.
    if (capturing_ && failureReported_) came = false;
    // What the server still holds on its way to this stream: the source's latency and what
    // waits in the stream's buffer (interpolated from its last timing, without a round trip).
    pa_usec_t latency = 0;
    int negative = 0;
    if (draining && pa_stream_get_latency(stream_, &latency, &negative) == 0 && negative == 0) {
      held = std::chrono::microseconds(static_cast<std::int64_t>(latency));
    }
  }
  if (draining) {
    held = std::max(held, std::chrono::microseconds(arrivalDelay_.load()));
    const std::int64_t asked = MediaClock::nowMicroseconds() + AudioTimelinePlacement::kToleranceMicroseconds;
    std::unique_lock guard(waitLock_);
    came = StopDrain::waitUntil(
        guard, waitCondition_, asked, held, [this] { return capturedUpTo_.load(); },
        [this] {
          const int stream = streamState_.load();
          const int context = contextState_.load();
          return suspended_.load() || stream == PA_STREAM_FAILED || stream == PA_STREAM_TERMINATED ||
                 context == PA_CONTEXT_FAILED || context == PA_CONTEXT_TERMINATED;
        });
  }
  LoopLock lock(loop_);
  if (stopped_) return soundCame_;
  stopped_ = true;
  capturing_ = false;
  soundCame_ = came;
  if (stream_ != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  return came;
}

// Loop-thread side ------------------------------------------------------------------------------

void PulseRecordStream::contextStateChanged(pa_context* context, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  const pa_context_state_t state = pa_context_get_state(context);
  self->contextState_.store(state);
  self->wake();
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) self->reportFailure(true, true);
}

void PulseRecordStream::streamStateChanged(pa_stream* stream, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  self->streamState_.store(state);
  self->wake();
  if (state == PA_STREAM_FAILED) self->reportFailure(true, false);
  if (state == PA_STREAM_TERMINATED) self->reportFailure(false, false);
}

void PulseRecordStream::reportFailure(bool hasError, bool connectionLost) {
  // Only a stream that was attached and not stopped by its owner has something to report;
  // a failure during the set-up is thrown by `open` instead.
  if (!attached_ || stopped_ || failureReported_) return;
  failureReported_ = true;
  const int error = hasError ? pa_context_errno(context_) : PA_OK;
  std::optional<std::string> text = hasError ? pulseFailureText(error, connectionLost) : std::nullopt;
  if (handlers_.onFailed) handlers_.onFailed(std::move(text));
}

void PulseRecordStream::streamReadable(pa_stream*, std::size_t, void* userdata) {
  static_cast<PulseRecordStream*>(userdata)->readAvailable();
}

void PulseRecordStream::timingCame(pa_stream*, int, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  self->timingAskedAt_.reset();
  // What waited for this timing is read now, by it or, when even it cannot tell, by its arrival.
  self->timingJustCame_ = true;
  self->readAvailable();
  self->timingJustCame_ = false;
}

void PulseRecordStream::readAvailable() {
  const std::size_t available = pa_stream_readable_size(stream_);
  if (available == static_cast<std::size_t>(-1) || available == 0) return;
  if (std::exchange(awaitingSound_, false)) refreshTiming();
  // Everything readable now is placed on the clock from its first byte; runs within it follow
  // on, and a hole (data == nullptr) keeps what follows it in its place.
  const std::optional<std::int64_t> firstCaptured = firstReadableCapturedAt(available);
  if (!firstCaptured) return;  // it waits in the stream's buffer for the server's timing
  std::size_t consumed = 0;
  while (pa_stream_readable_size(stream_) > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
    const std::int64_t timestamp = *firstCaptured + static_cast<std::int64_t>(pa_bytes_to_usec(consumed, &kSampleSpec));
    if (data != nullptr && !stopped_) deliver(data, bytes, timestamp);
    consumed += bytes;
    pa_stream_drop(stream_);
  }
}

std::optional<std::int64_t> PulseRecordStream::firstReadableCapturedAt(std::size_t available) {
  const std::int64_t now = MediaClock::nowMicroseconds();
  const RecordReadPosition read{.now = now,
                                .readIndex = 0,
                                .readableBytes = static_cast<std::int64_t>(available),
                                .bytesPerSecond = static_cast<std::int64_t>(pa_bytes_per_second(&kSampleSpec))};
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (timing == nullptr || timing->read_index_corrupt != 0 || timing->write_index_corrupt != 0) {
    return firstReadableCaptureInstant(std::nullopt, freshSince_, read);
  }
  // The server stamps its timing with the wall clock; the offset to the media clock is taken
  // now, so that a wall clock set during a take moves nothing.
  const std::int64_t wallNow =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const std::int64_t takenAtWall =
      static_cast<std::int64_t>(timing->timestamp.tv_sec) * 1'000'000 + timing->timestamp.tv_usec;
  const RecordTimingSnapshot snapshot{.takenAt = takenAtWall - (wallNow - now),
                                      .writeIndex = timing->write_index,
                                      .sourceLatency = static_cast<std::int64_t>(timing->source_usec),
                                      .monitorLatency = static_cast<std::int64_t>(timing->sink_usec),
                                      .configuredLatency = static_cast<std::int64_t>(timing->configured_source_usec)};
  RecordReadPosition atReadIndex = read;
  atReadIndex.readIndex = timing->read_index;  // the stream keeps it at the first unread byte
  if (const std::optional<std::int64_t> at = firstReadableCaptureInstant(snapshot, freshSince_, atReadIndex)) return at;
  // Read late (this thread was held up) or across a break: the server's timing of now tells
  // which. A server that does not answer in time, or whose answer cannot tell either, leaves
  // the arrival to place it.
  if (timingJustCame_ || (timingAskedAt_ && now - *timingAskedAt_ > kTimingPatience.count())) {
    return arrivalCaptureInstant(read);
  }
  if (!timingAskedAt_) {
    pa_operation* operation = pa_stream_update_timing_info(stream_, timingCame, this);
    if (operation == nullptr) return arrivalCaptureInstant(read);
    pa_operation_unref(operation);
    timingAskedAt_ = now;
  }
  return std::nullopt;
}

void PulseRecordStream::refreshTiming() {
  // Timing taken before the sound came counts positions across a stretch that delivered
  // nothing: it says nothing about where this sound lies.
  freshSince_ = MediaClock::nowMicroseconds();
  if (pa_operation* operation = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(operation);
}

void PulseRecordStream::deliver(const void* data, std::size_t bytes, std::int64_t timestamp) {
  const auto frameBytes = pa_frame_size(&kSampleSpec);
  const int frames = static_cast<int>(bytes / frameBytes);
  if (frames <= 0 || !handlers_.onSamples) return;
  AudioSamples samples(AudioFormat{kSampleRate, kChannels, SampleFormat::f32}, frames, timestamp);
  std::memcpy(samples.plane(0), data, static_cast<std::size_t>(frames) * frameBytes);
  handlers_.onSamples(samples);
  // How long the run's first sound took to come: the longest such delay so far tells the stop
  // how long sound may still be on its way.
  const std::int64_t delay = MediaClock::nowMicroseconds() - timestamp;
  if (delay > arrivalDelay_.load()) arrivalDelay_.store(delay);
  suspended_.store(false);
  capturedUpTo_.store(timestamp + static_cast<std::int64_t>(frames) * 1'000'000 / kSampleRate);
  wake();
}

void PulseRecordStream::streamSuspended(pa_stream* stream, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  if (!self->capturing_ || self->stopped_) return;
  // Whatever comes next continues after a break.
  self->awaitingSound_ = true;
  const bool suspended = pa_stream_is_suspended(stream) == 1;
  self->suspended_.store(suspended);
  self->wake();
  if (suspended && self->handlers_.onSuspended) self->handlers_.onSuspended();
}

void PulseRecordStream::sourceFound(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  if (info != nullptr && eol == 0) {
    self->sourceFound_.store(true);
    // The latency a source is set to while nobody records it is the longest it works with.
    self->sourceLatency_ = std::chrono::microseconds(std::max(info->configured_latency, info->latency));
  }
  if (eol != 0) {
    self->lookupDone_.store(true);
    self->wake();
  }
}

void PulseRecordStream::operationDone(pa_stream*, int, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  self->operationDone_.store(true);
  self->wake();
}

}  // namespace vorna::pulse
