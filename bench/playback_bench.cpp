// links: vorna_ui_canvas
// The canvas's playback video on real H.264 recordings, decoded and scaled on the players'
// threads:
//  - ScrubPaused: a paused scrub of a 20 s 1920 x 1080 recording at 30 requests per second
//    (each a step of 0.05 to 0.6 s forward or back): the time from a request until its
//    picture is shown (manual time per request).
//  - PlayTwoSlots: a 1920 x 1080 display fitted at the top and a 1280 x 720 camera filled
//    below, on a 540 x 960 canvas, playing on the steady clock for 4 s: pictures per second
//    each slot delivers, and the CPU time per second of the whole process and of the main
//    thread (which only takes the pictures). Goal: both slots at 30 fps, the main thread
//    mostly idle.
//  - PlayTwoSlotsOnCanvas: the same on the real canvas (offscreen), which repaints for every
//    new picture: paints per second and the CPU time per second of the main thread with them.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "media/Muxer.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFileWriter.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/canvas/SourcePlaybackPlayer.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "playback_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

const std::filesystem::path& folder() {
  static QTemporaryDir dir;
  static const std::filesystem::path path = dir.path().toStdString();
  return path;
}

// A recording as the recorders write it: 30 fps H.264, a key frame every 2 s, with a moving
// gradient so every frame decodes real work.
std::filesystem::path recording(const std::string& name, int width, int height, double seconds) {
  const std::filesystem::path path = folder() / name;
  if (std::filesystem::exists(path)) return path;
  VideoEncoderSettings encoder;
  encoder.width = width;
  encoder.height = height;
  encoder.preset = "veryfast";
  encoder.crf = 23;
  encoder.maxKeyFrameSpacing = 2;
  encoder.colorTags = ColorMatrix::bt709;
  VideoFileWriter writer(MuxerSettings{path, "mp4", false, false}, encoder);
  ScalerSettings toYuv;
  toYuv.width = width;
  toYuv.height = height;
  toYuv.fit = ScaleFit::stretch;
  Scaler scaler(toYuv);
  const int frames = static_cast<int>(seconds * 30);
  for (int i = 0; i < frames; ++i) {
    VideoFrame bgra(PixelFormat::bgra, width, height, 0);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = bgra.plane(0) + static_cast<std::ptrdiff_t>(y) * bgra.stride(0);
      for (int x = 0; x < width; ++x) {
        row[x * 4] = static_cast<std::uint8_t>((x + 4 * i) & 0xff);
        row[x * 4 + 1] = static_cast<std::uint8_t>((y + 2 * i) & 0xff);
        row[x * 4 + 2] = static_cast<std::uint8_t>(((x ^ y) + i) & 0xff);
        row[x * 4 + 3] = 255;
      }
    }
    writer.write(scaler.convert(bgra), static_cast<std::int64_t>(i) * 33'333);
  }
  writer.finish();
  return path;
}

SourcePlaybackClip clipOf(const std::filesystem::path& path, double seconds, double time) {
  SourcePlaybackClip clip;
  SourcePlaybackSegmentClip segment;
  segment.url = path;
  segment.duration = seconds;
  clip.segments = {segment};
  clip.timelineTime = time;
  return clip;
}

void waitSettled(const SourcePlaybackPlayer& player) {
  while (!player.isSettled()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

double seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void ScrubPaused(benchmark::State& state) {
  application();
  const auto path = recording("display-20s.mp4", 1920, 1080, 20);
  SourcePlaybackPlayer player(std::make_shared<SteadyPlaybackClock>(), [] {});
  player.setDrawTarget({{540, 480}, {SourceFitMode::fit, SourceAnchor::center, {}}, 1.0, 1.0, std::nullopt});
  player.update(clipOf(path, 20, 0), false);
  waitSettled(player);

  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(0.05, 0.6);
  double t = 0;
  double direction = 1;
  for (auto _ : state) {
    t += direction * step(random);
    if (t > 19.5 || t < 0.5) {
      direction = -direction;
      t = std::clamp(t, 0.5, 19.5);
    }
    const auto start = std::chrono::steady_clock::now();
    player.update(clipOf(path, 20, t), false);
    waitSettled(player);
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    std::this_thread::sleep_until(start + std::chrono::microseconds(33'333));  // 30 requests a second
  }
}
BENCHMARK(ScrubPaused)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);

void PlayTwoSlots(benchmark::State& state) {
  application();
  const auto display = recording("display-20s.mp4", 1920, 1080, 20);
  const auto camera = recording("camera-10s.mp4", 1280, 720, 10);
  auto clock = std::make_shared<SteadyPlaybackClock>();
  for (auto _ : state) {
    int pictures1 = 0;
    int pictures2 = 0;
    SourcePlaybackPlayer top(clock, [&] { ++pictures1; });
    SourcePlaybackPlayer bottom(clock, [&] { ++pictures2; });
    top.setDrawTarget({{540, 720}, {SourceFitMode::fit, SourceAnchor::topCenter, {}}, 1.0, 1.0, std::nullopt});
    bottom.setDrawTarget({{540, 240}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.0, 1.0, std::nullopt});
    top.update(clipOf(display, 20, 1), false);
    bottom.update(clipOf(camera, 10, 1), false);
    waitSettled(top);
    waitSettled(bottom);
    pictures1 = pictures2 = 0;

    const double process0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    top.update(clipOf(display, 20, 1), true);
    bottom.update(clipOf(camera, 10, 1), true);
    QEventLoop loop;
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["top_fps"] = pictures1 / elapsed;
    state.counters["bottom_fps"] = pictures2 / elapsed;
    state.counters["cpu_per_s"] = (seconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / elapsed;
    state.counters["main_cpu_per_s"] = (seconds(CLOCK_THREAD_CPUTIME_ID) - main0) / elapsed;
  }
}
BENCHMARK(PlayTwoSlots)->Unit(benchmark::kSecond)->Iterations(1);

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The same two slots drawn by the real canvas (offscreen, 540 x 960): the main thread now
// takes the pictures and repaints the canvas for each.
void PlayTwoSlotsOnCanvas(benchmark::State& state) {
  application();
  const auto display = recording("display-20s.mp4", 1920, 1080, 20);
  const auto camera = recording("camera-10s.mp4", 1280, 720, 10);
  for (auto _ : state) {
    PreviewCanvasView view;
    view.setAnimationDurations(AnimationDurations::none());
    view.resize(540, 960);
    view.show();
    PreviewCanvasInputs inputs;
    inputs.composition.setPercent(SplitValue::seventyFive, SourceID::source1);
    inputs.composition.source1Framing = {SourceFitMode::fit, SourceAnchor::topCenter, {}};
    inputs.composition.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
    inputs.watermarkSettings.isVisible = false;
    inputs.source1PlaybackClip = clipOf(display, 20, 1);
    inputs.source2PlaybackClip = clipOf(camera, 10, 1);
    inputs.source2PlaybackClip->sourceID = SourceID::source2;
    view.setInputs(inputs);
    while (!view.playbackPlayer(SourceID::source1)->isSettled() || !view.playbackPlayer(SourceID::source2)->isSettled())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    PaintCounter paints;
    view.installEventFilter(&paints);
    const double process0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    inputs.isPlaybackPlaying = true;
    view.setInputs(inputs);
    QEventLoop loop;
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["paints_per_s"] = paints.count / elapsed;
    state.counters["cpu_per_s"] = (seconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / elapsed;
    state.counters["main_cpu_per_s"] = (seconds(CLOCK_THREAD_CPUTIME_ID) - main0) / elapsed;
  }
}
BENCHMARK(PlayTwoSlotsOnCanvas)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace vorna
