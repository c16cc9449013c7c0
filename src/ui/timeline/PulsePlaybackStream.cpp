#include "ui/timeline/PulsePlaybackStream.hpp"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "capture/pulse/PulseLoopLock.hpp"
#include "concurrency/ThreadPriority.hpp"

namespace vorna {

namespace {

using pulse::LoopLock;

constexpr const char* kClientName = "Vorna";
// The server asks for more sound in steps of this much.
constexpr pa_usec_t kRequestMicroseconds = 20'000;

void release(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

}  // namespace

std::unique_ptr<PulsePlaybackStream> PulsePlaybackStream::open(const Settings& settings, std::stop_token stop) {
  if (stop.stop_requested()) return nullptr;
  std::unique_ptr<PulsePlaybackStream> stream(new PulsePlaybackStream(settings));
  if (!stream->connect(stop)) return nullptr;
  return stream;
}

PulsePlaybackStream::~PulsePlaybackStream() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_stop(loop_);  // joins the loop's thread: no callback runs from here on
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_free(loop_);
}

template <class Done>
bool PulsePlaybackStream::waitLocked(const std::stop_token& stop, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!done()) {
    if (failed_.load() || stop.stop_requested() || std::chrono::steady_clock::now() > deadline) return false;
    // The callbacks only set atomics: a short sleep without the lock lets them run.
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pa_threaded_mainloop_lock(loop_);
  }
  return true;
}

bool PulsePlaybackStream::connect(const std::stop_token& stop) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(settings_.sampleRate),
                            static_cast<std::uint8_t>(settings_.channels)};
  if (pa_sample_spec_valid(&spec) == 0) return false;
  frameBytes_ = static_cast<std::int64_t>(pa_frame_size(&spec));
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) return false;
  pa_threaded_mainloop_set_name(loop_, "timeline-sound");
  if (pa_threaded_mainloop_start(loop_) < 0) return false;
  LoopLock lock(loop_);
  // The loop's thread carries the sound to the server: it runs ahead of ordinary work too.
  pa_threaded_mainloop_once_unlocked(
      loop_, [](pa_threaded_mainloop*, void*) { raiseThreadPriority(ThreadPriority::sound); }, nullptr);

  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
  if (context_ == nullptr) return false;
  pa_context_set_state_callback(context_, contextStateChanged, this);
  const char* server = settings_.server.empty() ? nullptr : settings_.server.c_str();
  if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  if (!waitLocked(stop, [this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; })) return false;

  pa_channel_map map;
  if (pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr) return false;
  stream_ = pa_stream_new(context_, settings_.name.c_str(), &spec, &map);
  if (stream_ == nullptr) return false;
  pa_stream_set_state_callback(stream_, streamStateChanged, this);
  pa_buffer_attr attributes;
  std::memset(&attributes, 0xff, sizeof attributes);  // every field "server's choice" ...
  const auto bufferMicroseconds = static_cast<pa_usec_t>(settings_.buffer.count()) * 1000;
  attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(bufferMicroseconds, &spec));  // ... but these
  // With the latency adjusted, the server gives the sink about half and keeps the rest in the
  // stream: half the buffer is what still sounds after a cork or a flush.
  attributes.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestMicroseconds, &spec));
  // The library's interpolation of the timing is not asked for: on a stream that starts corked
  // its clock runs on while corked, and then puts every sample written among those heard.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
  const char* sink = settings_.sink.empty() ? nullptr : settings_.sink.c_str();
  if (pa_stream_connect_playback(stream_, sink, &attributes, flags, nullptr, nullptr) < 0) return false;
  return waitLocked(stop, [this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; });
}

std::int64_t PulsePlaybackStream::writableFrames() const {
  LoopLock lock(loop_);
  if (failed_.load()) return 0;
  const std::size_t bytes = pa_stream_writable_size(stream_);
  if (bytes == static_cast<std::size_t>(-1)) return 0;
  return static_cast<std::int64_t>(bytes) / frameBytes_;
}

void PulsePlaybackStream::write(const float* interleaved, std::int64_t frames) {
  if (frames <= 0) return;
  LoopLock lock(loop_);
  if (failed_.load()) return;
  pa_stream_write(stream_, interleaved, static_cast<std::size_t>(frames * frameBytes_), nullptr, 0, PA_SEEK_RELATIVE);
}

void PulsePlaybackStream::flush() {
  LoopLock lock(loop_);
  if (failed_.load()) return;
  release(pa_stream_flush(stream_, nullptr, nullptr));
}

void PulsePlaybackStream::setCorked(bool corked) {
  LoopLock lock(loop_);
  if (failed_.load()) return;
  release(pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
}

// From the server's last report: what the stream held then (written minus read) and what the
// sink held of it, less what has played since, while it plays. The library counts our writes
// into its written index as they are made; a flush spoils both indexes until the next report.
std::optional<std::int64_t> PulsePlaybackStream::pendingFrames() const {
  LoopLock lock(loop_);
  if (failed_.load()) return std::nullopt;
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0) return std::nullopt;
  const auto rate = static_cast<std::int64_t>(settings_.sampleRate);
  const std::int64_t inStream = (timing->write_index - timing->read_index) / frameBytes_;
  const auto inSink = static_cast<std::int64_t>(timing->sink_usec) * rate / 1'000'000;
  const std::int64_t played =
      timing->playing != 0 ? static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp)) * rate / 1'000'000 : 0;
  return std::max<std::int64_t>(0, inStream + inSink - played);
}

void PulsePlaybackStream::contextStateChanged(pa_context* context, void* userdata) {
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) static_cast<PulsePlaybackStream*>(userdata)->failed_ = true;
}

void PulsePlaybackStream::streamStateChanged(pa_stream* stream, void* userdata) {
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) static_cast<PulsePlaybackStream*>(userdata)->failed_ = true;
}

}  // namespace vorna
