// links: vorna_ui_timeline vorna_ui_canvas vorna_media
// Playback sound under load: a two-source timeline (a 1920 x 1080 display and a 1280 x 720
// camera, H.264, with the microphone's AAC track) played as the workspace plays it: the model
// on the steady clock, the canvas and the timeline view bound to it, the timeline's sound on
// a null sink of the benchmark's own whose monitor is recorded with libpulse in 10 ms
// fragments (which also holds the sink's latency that low). Played once on a quiet process
// and once while a CPU hog per core runs.
//
// The sound is a 440 Hz sine with a 10 ms notch at every half second past a whole second of
// the timeline. From the recording:
//  - the largest gap: the longest silence in the sound beyond a notch's own length, or the
//    largest change of the distance between two notches from the file's (a jump of the
//    sound that leaves no silence); goal at most 20 ms;
//  - the A/V offset: for each notch, the model's playback time (the picture's time) at the
//    moment the notch was heard, less the notch's time; positive when the sound is late.
//    The monitor's sample times come from the recording stream's own timing; goal within one
//    frame (1/30 s) at every notch after the first second.
// One line each, the figure against its limit and the ratio.
//
// VORNA_SOUND_BENCH_SECONDS sets the timeline's length (20 s unless set; 60 for the full
// measure); VORNA_SOUND_BENCH_HOGS the number of hogs of the loaded run (one per core unless
// set); VORNA_SOUND_BENCH_VERBOSE prints every gap, move and notch.

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/AudioSamples.hpp"
#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 44100;
// Whether each gap, each move of the sound and each notch's offset is printed as well.
bool verbose = false;
constexpr double kAmplitude = 0.4;
constexpr double kNotchSeconds = 0.010;
constexpr double kGapLimit = 0.020;
constexpr double kFrame = 1.0 / 30;
// A sample louder than this is sound; the sine stays below it for about 0.1 ms at a crossing.
constexpr float kLoud = 0.05f;
// A quiet stretch at least this long is a notch or a gap.
constexpr double kQuietRun = 0.002;

double secondsSince(Clock::time_point origin, Clock::time_point t) {
  return std::chrono::duration<double>(t - origin).count();
}

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) output += buffer.data();
  return output;
}

// -- The sound and its notches --

// The left channel of the timeline's sound as written: the sine, quiet over each notch.
std::vector<float> notchedTone(double seconds) {
  const auto frames = static_cast<std::size_t>(std::llround(seconds * kRate));
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double intoSecond = t - std::floor(t);
    const bool notch = intoSecond >= 0.5 && intoSecond < 0.5 + kNotchSeconds;
    samples[i] = notch ? 0.0f : static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * 440 * t));
  }
  return samples;
}

void writeAudio(const std::filesystem::path& path, const std::vector<float>& mono) {
  AudioFileWriter writer(MuxerSettings{.path = path, .container = "ipod"}, AudioEncoderSettings{});
  for (std::size_t done = 0; done < mono.size(); done += 1024) {
    const auto count = static_cast<int>(std::min<std::size_t>(1024, mono.size() - done));
    AudioSamples samples(AudioFormat{kRate, 2, SampleFormat::f32}, count);
    for (int i = 0; i < count; ++i) {
      samples.floats()[2 * i] = mono[done + static_cast<std::size_t>(i)];
      samples.floats()[2 * i + 1] = mono[done + static_cast<std::size_t>(i)];
    }
    writer.write(samples);
  }
  writer.finish();
}

// A recording as the recorders leave it: 30 fps H.264 with a key frame every 2 s, of a moving
// test picture, so that every frame is real decoding work.
void writeVideo(const std::filesystem::path& path, int width, int height, double seconds) {
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) +
                              "x" + std::to_string(height) + ":rate=30 -t " + std::to_string(seconds) +
                              " -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p '" + path.string() + "'";
  const std::string output = run(command);
  if (!std::filesystem::exists(path)) throw std::runtime_error("ffmpeg wrote no test video: " + output);
}

struct QuietRun {
  std::size_t begin = 0;  // the first quiet sample
  std::size_t length = 0;
};

// Quiet stretches of at least kQuietRun between the first and the last sound of `samples`
// (one sample per frame).
std::vector<QuietRun> quietRuns(const std::vector<float>& samples, std::size_t stride = 1) {
  std::vector<QuietRun> runs;
  std::optional<std::size_t> lastLoud;
  const auto minimum = static_cast<std::size_t>(kQuietRun * kRate);
  for (std::size_t i = 0; i * stride < samples.size(); ++i) {
    if (std::abs(samples[i * stride]) <= kLoud) continue;
    if (lastLoud && i - *lastLoud - 1 >= minimum) runs.push_back({*lastLoud + 1, i - *lastLoud - 1});
    lastLoud = i;
  }
  return runs;
}

// -- Load --

// One busy process per hog, started at construction and killed at destruction (or with us).
class CpuHogs {
 public:
  explicit CpuHogs(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~CpuHogs() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  CpuHogs(const CpuHogs&) = delete;
  CpuHogs& operator=(const CpuHogs&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// -- The monitor --

// A null sink loaded for the benchmark and unloaded at its end, its monitor recorded with
// libpulse. Each fragment read notes when the last sample in it was played by the sink: the
// moment of the read less the recording stream's latency (which is negative for a monitor: it
// gets the sound as the sink renders it, ahead of playing it).
class SinkRecorder {
 public:
  SinkRecorder() {
    static int counter = 0;
    name_ = "vorna_sound_bench_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string output = run("pactl load-module module-null-sink sink_name=" + name_ + " rate=44100 channels=2");
    module_ = std::atoi(output.c_str());
    if (module_ <= 0) throw std::runtime_error("no null sink: " + output);
  }
  ~SinkRecorder() {
    stop();
    run("pactl unload-module " + std::to_string(module_));
  }
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  const std::string& name() const { return name_; }

  void start() {
    loop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop_);
    pa_threaded_mainloop_lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "vorna-sound-bench");
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    waitLocked([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; });
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 2};
    stream_ = pa_stream_new(context_, "monitor", &spec, nullptr);
    pa_stream_set_read_callback(stream_, &SinkRecorder::readable, this);
    pa_buffer_attr attributes{};
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &spec));
    const std::string monitor = name_ + ".monitor";
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    pa_stream_connect_record(stream_, monitor.c_str(), &attributes, flags);
    waitLocked([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; });
    pa_threaded_mainloop_unlock(loop_);
  }

  void stop() {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_stop(loop_);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  double recordedSeconds() {
    std::lock_guard guard(lock_);
    return static_cast<double>(left_.size()) / kRate;
  }
  // The left channel.
  std::vector<float> samples() {
    std::lock_guard guard(lock_);
    return left_;
  }
  // When the sink played the recording's first sample: the median over the fragments.
  Clock::time_point firstSamplePlayed() {
    std::lock_guard guard(lock_);
    if (starts_.empty()) throw std::runtime_error("the monitor gave no timing");
    std::vector<Clock::duration> sorted = starts_;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return Clock::time_point(sorted[sorted.size() / 2]);
  }

 private:
  template <class Done>
  void waitLocked(Done done) {
    const auto deadline = Clock::now() + 5s;
    while (!done()) {
      if (Clock::now() > deadline) throw std::runtime_error("the sound server did not answer");
      pa_threaded_mainloop_unlock(loop_);
      std::this_thread::sleep_for(2ms);
      pa_threaded_mainloop_lock(loop_);
    }
  }

  static void readable(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<SinkRecorder*>(userdata);
    const Clock::time_point now = Clock::now();
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      std::lock_guard guard(self->lock_);
      const std::size_t frames = bytes / (2 * sizeof(float));
      if (data != nullptr) {
        const auto* in = static_cast<const float*>(data);
        for (std::size_t i = 0; i < frames; ++i) self->left_.push_back(in[2 * i]);
      } else {
        self->left_.insert(self->left_.end(), frames, 0.0f);  // a hole in the recording
      }
      pa_stream_drop(stream);
    }
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0) return;
    const auto signedLatency = std::chrono::microseconds(negative != 0 ? -static_cast<std::int64_t>(latency)
                                                                       : static_cast<std::int64_t>(latency));
    std::lock_guard guard(self->lock_);
    const auto recorded = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(self->left_.size()) / kRate));
    self->starts_.push_back(now.time_since_epoch() - signedLatency - recorded);
  }

  std::string name_;
  int module_ = -1;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::mutex lock_;
  std::vector<float> left_;              // guarded by lock_
  std::vector<Clock::duration> starts_;  // guarded by lock_
};

// -- One playback --

struct Media {
  bench::ScratchFolder folder;
  double seconds = 20;
  std::vector<float> tone;
  std::filesystem::path audio, display, camera;

  explicit Media(double length) : seconds(length) {
    tone = notchedTone(seconds);
    audio = folder.path() / "audio.m4a";
    display = folder.path() / "display.mp4";
    camera = folder.path() / "camera.mp4";
    writeAudio(audio, tone);
    writeVideo(display, 1920, 1080, seconds);
    writeVideo(camera, 1280, 720, seconds);
  }
};

struct Figures {
  double largestGap = 0;     // seconds
  double largestOffset = 0;  // seconds, the largest by size after the first second
  double medianOffset = 0;   // seconds
  int notchesHeard = 0;
  int notchesPlayed = 0;
};

void processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done() && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(1ms);
  }
}

Figures playOnce(const Media& media, int hogCount) {
  bench::ScratchFolder scratch;
  auto store =
      std::make_shared<ProjectStorageManager>(scratch.path() / "Take.vorna", std::make_shared<PosixFileSystem>());
  const std::filesystem::path assets = store->packageURL() / "Assets";
  std::filesystem::create_directories(assets);
  std::filesystem::copy_file(media.audio, assets / "audio.m4a");
  std::filesystem::copy_file(media.display, assets / "display.mp4");
  std::filesystem::copy_file(media.camera, assets / "camera.mp4");

  CaptureServices capture(CaptureServices::linuxPlatform());
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model({capture, clock, folders}, store);
  TimelineProject timeline = TimelineProject::empty();
  timeline.id = Uuid::random();
  timeline.duration = media.seconds;
  const Uuid segment = Uuid::random();
  timeline.segments = {RecordingSegment{segment, std::nullopt, 0, media.seconds, 0}};
  model.setTimeline(timeline);
  RawRecordingAssets raw;
  raw.push_back({Uuid::random(), SourceID::source1, segment, SourceKind::displayCapture, "Assets/display.mp4",
                 Date(1767225600), media.seconds, 16.0 / 9.0});
  raw.push_back({Uuid::random(), SourceID::source2, segment, SourceKind::cameraCapture, "Assets/camera.mp4",
                 Date(1767225600), media.seconds, 16.0 / 9.0});
  model.setRawAssets(raw);
  AudioRecordingAsset audio;
  audio.id = Uuid::random();
  audio.segmentID = segment;
  audio.relativePath = "Assets/audio.m4a";
  audio.duration = media.seconds;
  model.setAudioAssets({audio});
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display";
  model.setSource1(display);
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source2);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Camera";
  model.setSource2(camera);
  model.setRecordingState(RecordingState::paused);
  model.setElapsedTime(media.seconds);
  model.playback().setPlaybackTime(0);

  SinkRecorder sink;
  PreviewCanvasView canvas;
  canvas.resize(540, 960);
  new PreviewCanvasModelBinding(model, canvas, PreviewCanvasHost::workspace);
  canvas.show();
  TimelinePlaceholderView timelineView;
  timelineView.resize(1200, 300);
  TimelineModelBinding binding(model, timelineView);
  TimelineAudioPlaybackView* player = nullptr;
  timelineView.setAudioPlayerFactory([&] {
    TimelineAudioOutput::Settings output;
    output.deviceID = QByteArray::fromStdString(sink.name());
    auto made = std::make_unique<TimelineAudioPlaybackView>(clock, output);
    player = made.get();
    return made;
  });
  timelineView.show();
  processEventsUntil([&] { return player != nullptr && player->installCount() >= 1; }, 10s);
  if (player == nullptr || player->installCount() < 1) throw std::runtime_error("the sound never got ready");

  sink.start();
  processEventsUntil([&] { return sink.recordedSeconds() >= 0.5; }, 5s);

  std::vector<std::pair<Clock::time_point, double>> pictureTimes;
  QObject::connect(&model.playback(), &WorkspacePlayback::playbackTimeChanged, &model,
                   [&] { pictureTimes.emplace_back(Clock::now(), model.playback().playbackTime()); });
  {
    CpuHogs hogs(hogCount);
    std::this_thread::sleep_for(200ms);  // the hogs take the cores
    model.playback().togglePlayback();
    pictureTimes.emplace_back(Clock::now(), model.playback().playbackTime());
    processEventsUntil([&] { return !model.playback().isPlaybackPlaying(); },
                       std::chrono::seconds(int(media.seconds) + 20));
  }
  const double recordedAtEnd = sink.recordedSeconds();
  processEventsUntil([&] { return sink.recordedSeconds() >= recordedAtEnd + 1.0; }, 5s);
  const std::vector<float> heard = sink.samples();
  const Clock::time_point firstSample = sink.firstSamplePlayed();
  sink.stop();

  // The picture's time at a moment: the model's clock between two of its ticks.
  const auto pictureAt = [&](Clock::time_point t) {
    const auto after = std::lower_bound(pictureTimes.begin(), pictureTimes.end(), t,
                                        [](const auto& sample, Clock::time_point at) { return sample.first < at; });
    if (after == pictureTimes.begin()) return after->second;
    if (after == pictureTimes.end()) return pictureTimes.back().second;
    const auto before = after - 1;
    const double span = secondsSince(before->first, after->first);
    const double share = span > 0 ? secondsSince(before->first, t) / span : 0;
    return before->second + share * (after->second - before->second);
  };
  const auto heardAt = [&](std::size_t frame) {
    return firstSample + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(static_cast<double>(frame) / kRate));
  };

  // The notches as written (the reference) and as heard, matched through the picture's time.
  std::vector<double> written;
  for (const QuietRun& notch : quietRuns(media.tone)) written.push_back(static_cast<double>(notch.begin) / kRate);
  Figures figures;
  figures.notchesPlayed = static_cast<int>(written.size());
  std::vector<std::optional<std::size_t>> heardNotch(written.size());
  const auto notchFrames = static_cast<std::size_t>(kNotchSeconds * kRate);
  for (const QuietRun& quiet : quietRuns(heard)) {
    const double picture = pictureAt(heardAt(quiet.begin));
    const auto nearest = std::min_element(written.begin(), written.end(), [&](double a, double b) {
      return std::abs(a - picture) < std::abs(b - picture);
    });
    const bool isNotch = nearest != written.end() && std::abs(*nearest - picture) < 0.45 &&
                         quiet.length < notchFrames + static_cast<std::size_t>(kGapLimit * kRate);
    if (isNotch) heardNotch[static_cast<std::size_t>(nearest - written.begin())] = quiet.begin;
    const std::size_t beyond = isNotch ? (quiet.length > notchFrames ? quiet.length - notchFrames : 0) : quiet.length;
    figures.largestGap = std::max(figures.largestGap, static_cast<double>(beyond) / kRate);
    if (verbose && beyond > notchFrames / 2)
      std::printf("    gap of %.1f ms at picture time %.3f s\n", static_cast<double>(beyond) * 1000 / kRate, picture);
  }
  std::vector<double> offsets;
  std::optional<std::size_t> previous;
  for (std::size_t k = 0; k < written.size(); ++k) {
    if (!heardNotch[k]) {
      previous.reset();
      continue;
    }
    ++figures.notchesHeard;
    const double offset = pictureAt(heardAt(*heardNotch[k])) - written[k];
    if (verbose) std::printf("      notch %.1f offset %+.1f ms\n", written[k], offset * 1000);
    if (written[k] > 1.0) {
      offsets.push_back(offset);
      if (std::abs(offset) > std::abs(figures.largestOffset)) figures.largestOffset = offset;
    }
    if (previous) {
      const double heardSpan = static_cast<double>(*heardNotch[k] - *heardNotch[*previous]) / kRate;
      figures.largestGap = std::max(figures.largestGap, std::abs(heardSpan - (written[k] - written[*previous])));
      if (verbose && std::abs(heardSpan - (written[k] - written[*previous])) > 0.005)
        std::printf("    sound moved by %.1f ms before the notch at %.1f s\n",
                    (heardSpan - (written[k] - written[*previous])) * 1000, written[k]);
    }
    previous = k;
  }
  if (!offsets.empty()) {
    std::sort(offsets.begin(), offsets.end());
    figures.medianOffset = offsets[offsets.size() / 2];
  }
  return figures;
}

void print(const char* what, const Figures& figures) {
  std::printf(
      "%s: largest gap %.1f ms, limit %.1f ms, ratio %.2f; A/V offset largest %+.1f ms (median %+.1f), "
      "limit %.1f ms (one frame), ratio %.2f; %d of %d notches heard\n",
      what, figures.largestGap * 1000, kGapLimit * 1000, figures.largestGap / kGapLimit, figures.largestOffset * 1000,
      figures.medianOffset * 1000, kFrame * 1000, std::abs(figures.largestOffset) / kFrame, figures.notchesHeard,
      figures.notchesPlayed);
  std::fflush(stdout);
}

double environmentNumber(const char* name, double fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::atof(value);
}

}  // namespace
}  // namespace vorna

int main(int argc, char** argv) {
  using namespace vorna;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double seconds = std::max(5.0, environmentNumber("VORNA_SOUND_BENCH_SECONDS", 20));
  verbose = std::getenv("VORNA_SOUND_BENCH_VERBOSE") != nullptr;
  const int hogs = static_cast<int>(environmentNumber("VORNA_SOUND_BENCH_HOGS", std::thread::hardware_concurrency()));
  try {
    const Media media(seconds);
    std::printf("Playback sound of a two-source %.0f s timeline, recorded from the sink's monitor\n", seconds);
    print("  quiet", playOnce(media, 0));
    const std::string loaded = "  " + std::to_string(hogs) + " CPU hogs";
    print(loaded.c_str(), playOnce(media, hogs));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "playback_sound_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
