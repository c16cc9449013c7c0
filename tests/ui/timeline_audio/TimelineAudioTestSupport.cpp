/*
 * Writes tone files, runs the Qt event loop for a bounded time, and gives tests a PulseAudio null
 * sink to play into, record and measure. NullSinkMonitor loads the sink through pactl, and its
 * recorder thread gathers the sink's monitor as stereo floats under a lock. The measuring
 * functions take such samples, read the left channel only and count seconds from the start of the
 * recording. SinkInputWatch follows the players that come and go on a sink over a connection of
 * its own. playTimed and playPlainly are further clients that play tones into a sink.
 */
#include "TimelineAudioTestSupport.hpp"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "media/AudioFileWriter.hpp"
#include "media/AudioSamples.hpp"

namespace vorna::test {

namespace {

// Left and right floats alternate, so a frame is 8 bytes and frame i begins at index 2 * i in
// every sample vector here.
const pa_sample_spec kSpec{PA_SAMPLE_FLOAT32LE, kAudioRate, 2};

// Error output is merged into the returned text and the exit status is not looked at. A failed
// command shows only as its message, which callers have to tell from a result; in the sink's
// constructor stoi throws on text that does not begin with a number.
std::string pactl(const std::string& arguments) {
  const std::string command = "pactl " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("pactl could not be run");
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) output += buffer.data();
  return output;
}

// Turns a time into a frame index, cut to the length of the recording. The negated comparison
// sends NaN to frame 0 along with zero and negative times. At 44100 Hz, 0.5 s is frame 22050, or
// 20000 if only 20000 frames were recorded.
std::size_t frameAt(const std::vector<float>& samples, double seconds) {
  const auto frames = samples.size() / 2;
  if (!(seconds > 0)) return 0;
  return std::min(frames, static_cast<std::size_t>(std::llround(seconds * kAudioRate)));
}

}  // namespace

void writeToneFile(const std::filesystem::path& path, const std::vector<ToneSection>& sections) {
  AudioFileWriter writer(MuxerSettings{.path = path, .container = "ipod"}, AudioEncoderSettings{});
  constexpr int kRun = 1024;
  for (const ToneSection& section : sections) {
    const auto total = static_cast<std::int64_t>(std::llround(section.seconds * kAudioRate));
    // The last run of a section may be shorter. Half a second at 44100 Hz is 22050 frames: 21 runs
    // of 1024 and one of 546.
    for (std::int64_t done = 0; done < total; done += kRun) {
      const auto count = static_cast<int>(std::min<std::int64_t>(kRun, total - done));
      AudioSamples run(AudioFormat{kAudioRate, 2, SampleFormat::f32}, count);
      float* out = run.floats();
      for (int i = 0; i < count; ++i) {
        // Time counts from the start of the section, so the sine begins at phase zero in each one.
        // toneSamples below carries its phase over instead.
        const double t = static_cast<double>(done + i) / kAudioRate;
        const auto value =
            static_cast<float>(section.amplitude * std::sin(2 * std::numbers::pi * section.frequency * t));
        out[2 * i] = value;
        out[2 * i + 1] = value;
      }
      writer.write(run);
    }
  }
  writer.finish();
}

AudioPlaybackSegmentClip audioPiece(const std::filesystem::path& file, double start, double duration,
                                    double mediaStart) {
  AudioPlaybackSegmentClip piece;
  // The ids are new on each call, so two calls with equal arguments give different pieces. To hand
  // over an unchanged piece, keep the first one.
  piece.assetID = Uuid::random();
  piece.segmentID = Uuid::random();
  piece.url = file;
  piece.startTime = start;
  piece.duration = duration;
  piece.mediaStartTime = mediaStart;
  return piece;
}

// Runs the Qt event loop between checks, so that work queued for this thread goes on while a test
// waits. The condition is tested before the deadline, so one that already holds succeeds with any
// timeout. Running out of time returns false and throws nothing.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents returns at once when nothing is queued; the pause keeps the loop from
    // spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void processEventsFor(std::chrono::milliseconds duration) {
  waitUntil([] { return false; }, duration);
}

NullSinkMonitor::NullSinkMonitor(Rewinds rewinds) {
  static std::atomic<int> counter{0};
  // The process id keeps test programs that run side by side apart, and the counter keeps several
  // sinks of one program apart.
  name_ = "vorna_timeline_audio_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  // On success load-module prints the index of the new module, which the destructor needs to
  // unload it.
  module_ = std::stoi(pactl("load-module module-null-sink sink_name=" + name_ + " rate=44100 channels=2" +
                            (rewinds == Rewinds::refused ? " norewinds=1" : "")));
  // Asked of the server itself: a client library with a connection of its own (Qt Multimedia's
  // device list) keeps it up to the process's exit, where its thread may still be handling
  // the sink's removal while the library is torn down.
  const bool listed = waitUntil([&] {
    std::istringstream sinks(pactl("list short sinks"));
    for (std::string line; std::getline(sinks, line);) {
      std::istringstream fields(line);
      std::string index;
      std::string name;
      if (fields >> index >> name && name == name_) return true;
    }
    return false;
  });
  if (!listed) throw std::runtime_error("the test sink never showed among the outputs");
}

NullSinkMonitor::~NullSinkMonitor() {
  // Destroying a thread that is still joinable ends the process, so a recording left running is
  // stopped first, while the sink it reads from still exists.
  if (recorder_.joinable()) stopRecording();
  pactl("unload-module " + std::to_string(module_));
}

void NullSinkMonitor::startRecording(Latency latency) {
  // The value -1 leaves a field to the server. For recording, fragsize sets how much arrives at a
  // time: at low latency 10 ms, which at 44100 Hz is 441 frames of 8 bytes, or 3528 bytes.
  const pa_buffer_attr buffer{
      .maxlength = static_cast<std::uint32_t>(-1),
      .tlength = static_cast<std::uint32_t>(-1),
      .prebuf = static_cast<std::uint32_t>(-1),
      .minreq = static_cast<std::uint32_t>(-1),
      .fragsize = latency == Latency::low ? static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &kSpec))
                                          : static_cast<std::uint32_t>(-1),
  };
  int error = 0;
  // The server gives each sink a source under this name that carries what the sink plays.
  const std::string monitor = name_ + ".monitor";
  record_ = pa_simple_new(nullptr, "vorna-tests", PA_STREAM_RECORD, monitor.c_str(), "monitor", &kSpec, nullptr,
                          &buffer, &error);
  if (record_ == nullptr)
    throw std::runtime_error(std::string("the monitor cannot be recorded: ") + pa_strerror(error));
  {
    std::lock_guard guard(lock_);
    samples_.clear();
  }
  // An earlier stopRecording leaves the flag set, and the new thread would end at once without
  // this.
  stopping_.store(false);
  recorder_ = std::thread([this] {
    std::vector<float> chunk(441 * 2);
    while (!stopping_.load()) {
      int readError = 0;
      // The read blocks until the chunk is full, so it is done before the lock is taken and
      // recordedSeconds need not wait for it. A failed read ends the thread and keeps what was
      // gathered.
      if (pa_simple_read(record_, chunk.data(), chunk.size() * sizeof(float), &readError) < 0) return;
      std::lock_guard guard(lock_);
      samples_.insert(samples_.end(), chunk.begin(), chunk.end());
    }
  });
}

double NullSinkMonitor::recordedSeconds() {
  std::lock_guard guard(lock_);
  return static_cast<double>(samples_.size()) / 2 / kAudioRate;
}

std::vector<float> NullSinkMonitor::stopRecording() {
  // The order matters: the thread may be inside a read, so it is told to stop and joined before
  // the stream is freed.
  stopping_.store(true);
  if (recorder_.joinable()) recorder_.join();
  if (record_ != nullptr) pa_simple_free(record_);
  record_ = nullptr;
  std::lock_guard guard(lock_);
  // The samples are copied out and stay here until the next startRecording, so a second call
  // returns the same recording.
  return samples_;
}

// The watch's connection on a loop thread of its own; the sets are guarded by the loop's lock.
struct SinkInputWatch::State {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  std::string sinkName;
  std::uint32_t sinkIndex = PA_INVALID_INDEX;
  // Kept apart from sinkIndex so that a lookup of an unknown name also ends the wait, with the
  // index still invalid.
  bool sinkLookedUp = false;
  bool subscribed = false;
  std::set<std::uint32_t> asked;    // new inputs whose sink is not known yet
  std::set<std::uint32_t> created;  // on the sink, or gone before their sink was known
  std::set<std::uint32_t> present;

  // Waits, with the loop's lock held, until `done` holds; throws after ten seconds.
  void waitLocked(const std::function<bool()>& done) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the sound server did not answer");
      // The callbacks run on the loop's thread under this lock. It is let go for the pause, or
      // nothing that `done` looks at could change.
      pa_threaded_mainloop_unlock(loop);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pa_threaded_mainloop_lock(loop);
    }
  }

  static void inputFound(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto* state = static_cast<State*>(userdata);
    // The library calls once for the input, if it was found, and once more with eol set and no
    // info to close the list.
    if (eol != 0 || info == nullptr) return;
    // An answer settles the question whichever sink it names, so an input on another sink is
    // dropped here and enters neither of the other sets.
    state->asked.erase(info->index);
    if (info->sink == state->sinkIndex) state->created.insert(info->index);
    if (info->sink == state->sinkIndex) state->present.insert(info->index);
  }

  static void event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
    auto* state = static_cast<State*>(userdata);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
      case PA_SUBSCRIPTION_EVENT_NEW:
        // The event carries only the input's index, so its sink has to be asked for. Until the
        // answer comes the input waits in `asked`.
        state->asked.insert(index);
        if (pa_operation* o = pa_context_get_sink_input_info(context, index, inputFound, state)) pa_operation_unref(o);
        break;
      case PA_SUBSCRIPTION_EVENT_REMOVE:
        // Gone before its sink was known: counted, so that no short-lived player is missed.
        if (state->asked.erase(index) != 0) state->created.insert(index);
        state->present.erase(index);
        break;
      default:
        break;
    }
  }
};

SinkInputWatch::SinkInputWatch(const std::string& sinkName) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.sinkName = sinkName;
  s.loop = pa_threaded_mainloop_new();
  s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "vorna-tests-watch");
  if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    throw std::runtime_error("the watch cannot connect");
  // Up to here the loop has no thread and needs no lock. From now on the context may be touched
  // only with the lock held.
  pa_threaded_mainloop_start(s.loop);
  pa_threaded_mainloop_lock(s.loop);
  s.waitLocked([&] { return pa_context_get_state(s.context) == PA_CONTEXT_READY; });
  // Set before the subscription is asked for, so that no event arrives without a receiver.
  pa_context_set_subscribe_callback(s.context, State::event, &s);
  pa_operation* lookup = pa_context_get_sink_info_by_name(
      s.context, sinkName.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* state = static_cast<State*>(userdata);
        if (eol == 0 && info != nullptr) state->sinkIndex = info->index;
        if (eol != 0) state->sinkLookedUp = true;
      },
      &s);
  pa_operation* subscription = pa_context_subscribe(
      s.context, PA_SUBSCRIPTION_MASK_SINK_INPUT,
      [](pa_context*, int, void* userdata) { static_cast<State*>(userdata)->subscribed = true; }, &s);
  // Waiting for both means that inputFound has an index to compare with and that a player started
  // after the constructor is noticed. Inputs already on the sink are not listed, so they are not
  // counted.
  s.waitLocked([&] { return s.sinkLookedUp && s.subscribed; });
  pa_operation_unref(lookup);
  pa_operation_unref(subscription);
  const bool found = s.sinkIndex != PA_INVALID_INDEX;
  pa_threaded_mainloop_unlock(s.loop);
  if (!found) throw std::runtime_error("no sink " + sinkName);
}

SinkInputWatch::~SinkInputWatch() {
  // Stopping waits for the loop's thread to end, so it must be called without the lock. After it
  // no callback can run, and the context can be taken down without locking.
  pa_threaded_mainloop_stop(state_->loop);
  pa_context_disconnect(state_->context);
  pa_context_unref(state_->context);
  pa_threaded_mainloop_free(state_->loop);
}

int SinkInputWatch::created() const {
  pa_threaded_mainloop_lock(state_->loop);
  const auto count = static_cast<int>(state_->created.size());
  pa_threaded_mainloop_unlock(state_->loop);
  return count;
}

// Unlike created(), which only grows, this goes down again when an input is removed.
int SinkInputWatch::existing() const {
  pa_threaded_mainloop_lock(state_->loop);
  const auto count = static_cast<int>(state_->present.size());
  pa_threaded_mainloop_unlock(state_->loop);
  return count;
}

double rms(const std::vector<float>& samples, double from, double to) {
  const std::size_t begin = frameAt(samples, from);
  const std::size_t end = frameAt(samples, to);
  // A stretch that is empty, reversed or wholly past the end gives 0 rather than a division by
  // zero.
  if (end <= begin) return 0;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(samples[2 * i]) * samples[2 * i];
  return std::sqrt(sum / double(end - begin));
}

double toneAmplitude(const std::vector<float>& samples, double frequency, double from, double to) {
  const std::size_t begin = frameAt(samples, from);
  const std::size_t end = frameAt(samples, to);
  if (end <= begin) return 0;
  // Goertzel over the stretch.
  const double w = 2 * std::numbers::pi * frequency / kAudioRate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (std::size_t i = begin; i < end; ++i) {
    // A resonant filter tuned to the frequency; s1 and s2 hold its last two outputs, from which
    // the strength of the tone is worked out after the loop.
    const double s = samples[2 * i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A over N frames leaves a magnitude near A * N / 2, so twice that over N is
  // A: 0.5 over 44100 frames gives 11025, and 2 * 11025 / 44100 = 0.5. Rounding can leave the
  // power just below zero when the tone is absent, hence the lower bound.
  return 2 * std::sqrt(std::max(0.0, power)) / double(end - begin);
}

// The result counts from the start of the recording, not from `from`; -1 means that nothing rose
// above the threshold.
double firstSoundAfter(const std::vector<float>& samples, double from, double threshold) {
  for (std::size_t i = frameAt(samples, from); i < samples.size() / 2; ++i) {
    if (std::abs(samples[2 * i]) > threshold) return double(i) / kAudioRate;
  }
  return -1;
}

// Finds where a silence of at least `hold` seconds begins. A loud frame moves the start just past
// itself. With the last loud frame at 999 and 441 frames to hold, frame 1440 completes the silence
// and the result is frame 1000 in seconds. A silence cut off by the end of the recording before it
// is long enough gives -1.
double firstSilenceAfter(const std::vector<float>& samples, double from, double threshold, double hold) {
  const auto holdFrames = static_cast<std::size_t>(hold * kAudioRate);
  std::size_t quietSince = frameAt(samples, from);
  for (std::size_t i = quietSince; i < samples.size() / 2; ++i) {
    if (std::abs(samples[2 * i]) > threshold) {
      quietSince = i + 1;
    } else if (i + 1 - quietSince >= holdFrames) {
      return double(quietSince) / kAudioRate;
    }
  }
  return -1;
}

double longestSilence(const std::vector<float>& samples, double from, double to, double threshold) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = frameAt(samples, from); i < frameAt(samples, to); ++i) {
    // A frame exactly at the threshold breaks the run, while the two functions above count it as
    // quiet.
    run = std::abs(samples[2 * i]) < threshold ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) / kAudioRate;
}

namespace {

std::vector<float> toneSamples(const std::vector<ToneSection>& sections) {
  std::vector<float> samples;
  // Carried from section to section, so a change of frequency makes no jump in the wave that could
  // be taken for a click.
  double phase = 0;
  for (const ToneSection& section : sections) {
    const auto count = static_cast<std::int64_t>(std::llround(section.seconds * kAudioRate));
    for (std::int64_t i = 0; i < count; ++i) {
      const auto value = static_cast<float>(section.amplitude * std::sin(phase));
      samples.push_back(value);
      samples.push_back(value);
      phase += 2 * std::numbers::pi * section.frequency / kAudioRate;
    }
  }
  return samples;
}

}  // namespace

// Returns the moment at which the first sample was heard, worked out from the server's timing of
// the stream. Client takes down whatever has been set up so far, on return as well as on an
// exception.
std::chrono::steady_clock::time_point playTimed(const std::string& sinkName, const std::vector<ToneSection>& sections) {
  const std::vector<float> samples = toneSamples(sections);
  struct Client {
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    ~Client() {
      pa_threaded_mainloop_stop(loop);
      if (stream != nullptr) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
      }
      if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
      }
      pa_threaded_mainloop_free(loop);
    }
    // Waits, with the loop's lock held, until `done` holds; throws after five seconds.
    void waitLocked(const std::function<bool()>& done) const {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
          // The exception leads to the destructor, where stopping the loop waits for a thread that
          // needs this lock. It has to be free by then, as it is before the normal return.
          pa_threaded_mainloop_unlock(loop);
          throw std::runtime_error("the timed client was not played");
        }
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pa_threaded_mainloop_lock(loop);
      }
    }
  } client;
  client.context = pa_context_new(pa_threaded_mainloop_get_api(client.loop), "vorna-tests-timed");
  if (pa_context_connect(client.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    throw std::runtime_error("the timed client cannot connect");
  pa_threaded_mainloop_start(client.loop);
  pa_threaded_mainloop_lock(client.loop);
  client.waitLocked([&] { return pa_context_get_state(client.context) == PA_CONTEXT_READY; });
  client.stream = pa_stream_new(client.context, "timed player", &kSpec, nullptr);
  pa_buffer_attr buffer{
      .maxlength = static_cast<std::uint32_t>(-1),
      .tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &kSpec)),
      .prebuf = static_cast<std::uint32_t>(-1),
      .minreq = static_cast<std::uint32_t>(-1),
      .fragsize = static_cast<std::uint32_t>(-1),
  };
  pa_stream_connect_playback(client.stream, sinkName.c_str(), &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr);
  client.waitLocked([&] { return pa_stream_get_state(client.stream) == PA_STREAM_READY; });
  // With no free callback given, the library copies the samples.
  pa_stream_write(client.stream, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
  std::optional<std::chrono::steady_clock::time_point> heard;
  client.waitLocked([&] {
    bool updated = false;
    pa_operation* update = pa_stream_update_timing_info(
        client.stream, [](pa_stream*, int, void* flag) { *static_cast<bool*>(flag) = true; }, &updated);
    // The wait is nested in the outer one and runs under the same lock. It keeps `updated` in
    // place until the callback has written to it.
    client.waitLocked([&] { return updated; });
    pa_operation_unref(update);
    const pa_timing_info* timing = pa_stream_get_timing_info(client.stream);
    if (timing == nullptr || timing->playing == 0) return false;
    const auto read = static_cast<std::int64_t>(pa_bytes_to_usec(timing->read_index, &kSpec));
    // What the server has read from the stream, less what still waits in the sink, plus the age of
    // that report. With 50 ms read, 20 ms waiting and a report 3 ms old, 33 ms have been heard, so
    // the sound began 33 ms ago. The sum is signed because it is negative while the first sample
    // is still on its way; then the next try asks again.
    const std::int64_t played = read - static_cast<std::int64_t>(timing->sink_usec) +
                                static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp));
    if (played <= 0) return false;
    heard = std::chrono::steady_clock::now() - std::chrono::microseconds(played);
    return true;
  });
  pa_threaded_mainloop_unlock(client.loop);
  return *heard;
}

std::chrono::steady_clock::time_point playPlainly(const std::string& sinkName,
                                                  const std::vector<ToneSection>& sections) {
  const std::vector<float> samples = toneSamples(sections);
  // Taken before the connection is made, so it lies somewhat ahead of the first sound; playTimed
  // gives the moment of hearing.
  const auto started = std::chrono::steady_clock::now();
  int error = 0;
  pa_simple* player = pa_simple_new(nullptr, "vorna-tests", PA_STREAM_PLAYBACK, sinkName.c_str(), "plain player",
                                    &kSpec, nullptr, nullptr, &error);
  if (player == nullptr) throw std::runtime_error(std::string("a plain client cannot play: ") + pa_strerror(error));
  pa_simple_write(player, samples.data(), samples.size() * sizeof(float), &error);
  // Blocks until the server has played everything, so the function returns only after the tones
  // have ended.
  pa_simple_drain(player, &error);
  pa_simple_free(player);
  return started;
}

}  // namespace vorna::test
