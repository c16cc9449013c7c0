// links: vorna_ui_canvas
// Seek to picture: a paused two-source timeline shown by the real canvas (offscreen, 540 x
// 960) through the workspace screen's binding to the real workspace model. Each seek is a
// `playback().seek` of the model to a random time (fixed seed); it is measured until both
// slots' players have answered it with their picture and the canvas has painted it.
//
// The recordings are written as the recorders write them (H.264 veryfast CRF 20, a key frame
// a second, fragmented; a 1920 x 1080 display into MPEG-4 and a 1280 x 720 camera into
// QuickTime). The floor is FFmpeg's command line decoding the same frame of the same files in
// the same run: `ffmpeg -ss T -i FILE -frames:v 1 -f null -` less `-frames:v 0` (the process's
// start-up and the file's opening), the slower of the two files (the canvas decodes its two
// slots side by side). Each side is the median of its runs.
//  - SeekToPicture: seeks within a take whose files the players have open.
//  - FirstSeekAfterTake: a take lands (the recording state goes to recording and back, with a
//    new segment and two fresh files, so the players start cold), and the first seek goes
//    into the new take once the canvas has taken the landing in (its refresh is timed on its
//    own). It is set against two later seeks in the same take: one to a random time (which
//    may decode on from where the first left the decoders, and needs as many frames as its
//    own time asks), and one back to the first seek's own time after a seek to the take's
//    end, which decodes the same frames from the same key frame as the first did, warm: what
//    being first costs. The first seek and that one each come after the same pause: FFmpeg's
//    decoding of the frame for the floor runs just before each, the app idle meanwhile (as
//    between a take and a creator's next click). On a busy machine a seek right after another
//    is faster than any seek after a pause (its threads were just running; after a pause they
//    wait for the cores the other processes hold), which is not what being first costs.
// While a seek waits for its picture the canvas must keep the slot's last picture: any poll
// that finds a slot without a picture is counted as `blank_polls`.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/Muxer.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFileWriter.hpp"
#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/canvas/SourcePlaybackPlayer.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

extern char** environ;

namespace vorna {
namespace {

constexpr double kBaseSeconds = 8;
constexpr double kTakeSeconds = 3;
constexpr int kSeeks = 12;
constexpr int kTakes = 20;  // on a busy machine one take's first and later seeks differ by up to a third either way

QApplication& application() {
  static int argc = 1;
  static char name[] = "seek_picture_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A recording as the recorders write it, with a moving picture so every frame decodes work.
void record(const std::filesystem::path& path, int width, int height, double seconds, int seed) {
  const RecordingCanvas canvas = recordingCanvas(width, height);
  const VideoEncoderSettings settings = recordingVideoSettings(canvas);
  const std::string container = path.extension() == ".mov" ? "mov" : "mp4";
  VideoFileWriter writer(MuxerSettings{.path = path, .container = container, .fragmented = true}, settings);
  ScalerSettings toYuv;
  toYuv.format = settings.pixelFormat;
  toYuv.width = canvas.width;
  toYuv.height = canvas.height;
  toYuv.fit = ScaleFit::stretch;
  Scaler scaler(toYuv);
  std::mt19937 random(static_cast<unsigned>(seed));
  const int frames = static_cast<int>(seconds * 30);
  VideoFrame bgra(PixelFormat::bgra, width, height, 0);
  for (int i = 0; i < frames; ++i) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = bgra.plane(0) + static_cast<std::ptrdiff_t>(y) * bgra.stride(0);
      const unsigned noise = random();
      for (int x = 0; x < width; ++x) {
        row[x * 4] = static_cast<std::uint8_t>((x + 4 * i + seed) & 0xff);
        row[x * 4 + 1] = static_cast<std::uint8_t>((y + 2 * i) & 0xff);
        row[x * 4 + 2] = static_cast<std::uint8_t>(((x ^ y) + i + ((noise >> (x & 15)) & 7)) & 0xff);
        row[x * 4 + 3] = 255;
      }
    }
    writer.write(scaler.convert(bgra), static_cast<std::int64_t>(i) * 33'333);
  }
  writer.finish();
}

double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall time of one ffmpeg process (seconds).
double runFfmpeg(const std::filesystem::path& file, double t, int frames) {
  const std::string time = std::to_string(t);
  const std::string count = std::to_string(frames);
  std::vector<std::string> args = {"ffmpeg", "-nostdin",    "-hide_banner", "-loglevel", "error", "-ss",  time,
                                   "-i",     file.string(), "-frames:v",    count,       "-f",    "null", "-"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return secondsOf(std::chrono::steady_clock::now() - start);
}

// FFmpeg's time to decode the frame at `t` of `file`: a run that decodes it less a run that
// only starts up and opens the file.
double ffmpegDecodeSeconds(const std::filesystem::path& file, double t) {
  const double opened = runFfmpeg(file, t, 0);
  const double decoded = runFfmpeg(file, t, 1);
  return std::max(0.0, decoded - opened);
}

struct Take {
  Uuid segment;
  std::filesystem::path display;
  std::filesystem::path camera;
  double landing = 0;  // seconds the canvas's refresh for the landed take took
};

struct SeekWorkspace {
  bench::ScratchFolder scratch;
  std::filesystem::path package = scratch.path() / "Take.vorna";
  CaptureServices capture{CaptureServices::linuxPlatform()};
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model{{capture, clock, folders},
                                std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())};
  PreviewCanvasView view;
  TimelineProject timeline = TimelineProject::empty();
  RawRecordingAssets assets;
  std::filesystem::path takeDisplay;
  std::filesystem::path takeCamera;
  PreviewCanvasModelBinding* binding = nullptr;
  bool paintedSettled = false;
  int blankPolls = 0;

  SeekWorkspace() {
    std::filesystem::create_directories(package / "Assets");
    const Uuid first = Uuid::random();
    takeDisplay = scratch.path() / "take-display.mp4";
    takeCamera = scratch.path() / "take-camera.mov";
    // The four files side by side: the base take and the one copied for every later take.
    std::vector<std::future<void>> writing;
    writing.push_back(
        std::async(std::launch::async, [&] { record(pathOf(first, "mp4"), 1920, 1080, kBaseSeconds, 1); }));
    writing.push_back(
        std::async(std::launch::async, [&] { record(pathOf(first, "mov"), 1280, 720, kBaseSeconds, 2); }));
    writing.push_back(std::async(std::launch::async, [&] { record(takeDisplay, 1920, 1080, kTakeSeconds, 3); }));
    writing.push_back(std::async(std::launch::async, [&] { record(takeCamera, 1280, 720, kTakeSeconds, 4); }));
    for (auto& w : writing) w.get();

    timeline.id = Uuid::random();
    timeline.duration = kBaseSeconds;
    timeline.segments.push_back({first, std::nullopt, 0, kBaseSeconds, 0});
    addAssets(first);
    model.setTimeline(timeline);
    model.setRawAssets(assets);
    model.setRecordingState(RecordingState::paused);
    model.setElapsedTime(kBaseSeconds);
    model.playback().setPlaybackTime(0.5);
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      SourceDefinition source = SourceDefinition::placeholder(slot);
      source.kind = slot == SourceID::source1 ? SourceKind::displayCapture : SourceKind::cameraCapture;
      source.displayName = slot == SourceID::source1 ? "Display" : "Camera";
      slot == SourceID::source1 ? model.setSource1(source) : model.setSource2(source);
    }

    view.setAnimationDurations(AnimationDurations::none());
    view.resize(540, 960);
    binding = new PreviewCanvasModelBinding(model, view, PreviewCanvasHost::workspace);
    view.show();
    // Notes a paint that draws both slots' answers to the newest requests.
    struct PaintWatcher : QObject {
      SeekWorkspace* workspace;
      PaintWatcher(SeekWorkspace* w, QObject* parent) : QObject(parent), workspace(w) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && workspace->isSettled()) workspace->paintedSettled = true;
        return false;
      }
    };
    view.installEventFilter(new PaintWatcher(this, &view));
    waitForSettledPaint(std::chrono::steady_clock::now(), false);
  }

  std::filesystem::path pathOf(const Uuid& segment, const std::string& extension) const {
    return package / "Assets" / (segment.toString() + (extension == "mp4" ? "-display." : "-camera.") + extension);
  }

  void addAssets(const Uuid& segment) {
    assets.push_back({Uuid::random(), SourceID::source1, segment, SourceKind::displayCapture,
                      "Assets/" + pathOf(segment, "mp4").filename().string(), Date(1767225600), std::nullopt,
                      16.0 / 9.0});
    assets.push_back({Uuid::random(), SourceID::source2, segment, SourceKind::cameraCapture,
                      "Assets/" + pathOf(segment, "mov").filename().string(), Date(1767225600), std::nullopt,
                      16.0 / 9.0});
  }

  bool isSettled() const {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      const SourcePlaybackPlayer* player = view.playbackPlayer(slot);
      if (player == nullptr || !player->isSettled()) return false;
    }
    return true;
  }

  bool showsBlank() const {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      const SourcePlaybackPlayer* player = view.playbackPlayer(slot);
      if (player == nullptr || player->picture() == nullptr) return true;
    }
    return false;
  }

  // Runs the event loop until both slots show the newest request's picture and the canvas has
  // painted it; the time taken (seconds).
  double waitForPicture(bool countBlanks = false) {
    const auto start = std::chrono::steady_clock::now();
    // The binding's refresh hands the canvas the new time.
    const int refreshes = binding->updateCount();
    while (binding->updateCount() == refreshes) QCoreApplication::processEvents();
    waitForSettledPaint(start, countBlanks);
    return secondsOf(std::chrono::steady_clock::now() - start);
  }

  void waitForSettledPaint(std::chrono::steady_clock::time_point start, bool countBlanks) {
    paintedSettled = false;
    while (!paintedSettled) {
      if (countBlanks && showsBlank()) ++blankPolls;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) fail();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (!isSettled()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  [[noreturn]] void fail() const {
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      const SourcePlaybackPlayer* player = view.playbackPlayer(slot);
      if (player == nullptr) {
        std::fprintf(stderr, "slot %d: no player\n", static_cast<int>(slot));
      } else {
        std::fprintf(stderr, "slot %d: loading %d settled %d picture %d requests %d lists %d\n", static_cast<int>(slot),
                     player->isLoading(), player->isSettled(), player->picture() != nullptr,
                     player->worker().requestsServed(), player->worker().listsOpened());
      }
    }
    std::fprintf(stderr, "painted %d, visible %d\n", paintedSettled, view.isVisible());
    std::abort();
  }

  // A take: recording (the players go), a new segment with two fresh files, paused again.
  Take landTake() {
    model.setRecordingState(RecordingState::recording);
    // The slots' live pictures during the take, the last of which the canvas shows at its end.
    for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
      QImage picture(960, 540, QImage::Format_RGB32);
      picture.fill(slot == SourceID::source1 ? Qt::darkCyan : Qt::darkMagenta);
      model.previews().showFrame(slot, picture);
    }
    QCoreApplication::processEvents();
    Take take{Uuid::random(), {}, {}};
    take.display = pathOf(take.segment, "mp4");
    take.camera = pathOf(take.segment, "mov");
    std::filesystem::copy_file(takeDisplay, take.display);
    std::filesystem::copy_file(takeCamera, take.camera);
    timeline.segments.push_back({take.segment, std::nullopt, timeline.duration, timeline.duration + kTakeSeconds, 0});
    timeline.duration += kTakeSeconds;
    addAssets(take.segment);
    model.setTimeline(timeline);
    model.setRawAssets(assets);
    model.setElapsedTime(timeline.duration);
    model.playback().setPlaybackTime(timeline.duration);
    const auto landed = std::chrono::steady_clock::now();
    const int refreshes = binding->updateCount();
    model.setRecordingState(RecordingState::paused);
    // The canvas takes in the landed take (as the app does when the take stops, before it
    // handles any click): the new segment lists, the players' clips, the live pictures held.
    while (binding->updateCount() == refreshes) QCoreApplication::processEvents();
    take.landing = secondsOf(std::chrono::steady_clock::now() - landed);
    QCoreApplication::processEvents();
    return take;
  }
};

void printLine(const char* what, double figure, double floor) {
  std::printf("%s: %.1f ms, floor (FFmpeg's decode of the frame) %.1f ms, ratio %.2f (goal: at most 1.5)\n", what,
              figure * 1000, floor * 1000, floor > 0 ? figure / floor : 0.0);
  std::fflush(stdout);
}

void SeekToPicture(benchmark::State& state) {
  application();
  SeekWorkspace workspace;
  const std::filesystem::path display = workspace.pathOf(workspace.timeline.segments[0].id, "mp4");
  const std::filesystem::path camera = workspace.pathOf(workspace.timeline.segments[0].id, "mov");
  std::mt19937 random(55);
  std::uniform_real_distribution<double> times(0.3, kBaseSeconds - 0.3);
  for (auto _ : state) {
    std::vector<double> seeks;
    std::vector<double> floors;
    for (int i = 0; i < kSeeks; ++i) {
      const double t = times(random);
      workspace.model.playback().seek(t);
      seeks.push_back(workspace.waitForPicture(true));
      if (std::getenv("SEEK_BENCH_TRACE")) std::fprintf(stderr, "seek %.2f: %.1f ms\n", t, seeks.back() * 1000);
      floors.push_back(std::max(ffmpegDecodeSeconds(display, t), ffmpegDecodeSeconds(camera, t)));
    }
    const double figure = median(seeks);
    const double floor = median(floors);
    state.counters["seek_ms"] = figure * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? figure / floor : 0;
    state.counters["blank_polls"] = workspace.blankPolls;
    printLine("Seek to picture (median of 12 seeks)", figure, floor);
  }
}
BENCHMARK(SeekToPicture)->Unit(benchmark::kMillisecond)->Iterations(1);

void FirstSeekAfterTake(benchmark::State& state) {
  application();
  SeekWorkspace workspace;
  std::mt19937 random(56);
  std::uniform_real_distribution<double> into(0.3, kTakeSeconds - 0.3);
  for (auto _ : state) {
    std::vector<double> firsts;
    std::vector<double> laters;
    std::vector<double> agains;
    std::vector<double> landings;
    std::vector<double> floors;
    for (int i = 0; i < kTakes; ++i) {
      const Take take = workspace.landTake();
      landings.push_back(take.landing);
      const double start = workspace.timeline.duration - kTakeSeconds;
      const double t = into(random);
      // The floor is measured before the seek, and again before the seek back to the same
      // time: both seeks come after the same pause.
      const auto floorOf = [&] {
        return std::max(ffmpegDecodeSeconds(take.display, t), ffmpegDecodeSeconds(take.camera, t));
      };
      floors.push_back(floorOf());
      workspace.model.playback().seek(start + t);
      firsts.push_back(workspace.waitForPicture(true));
      const double later = into(random);
      workspace.model.playback().seek(start + later);
      laters.push_back(workspace.waitForPicture(true));
      // From past every time `into` draws (short of the end, where the canvas shows the live
      // pictures), back to the first seek's time: decoding restarts at the same key frame.
      workspace.model.playback().seek(start + kTakeSeconds - 0.2);
      workspace.waitForPicture(true);
      floors.push_back(floorOf());
      workspace.model.playback().seek(start + t);
      agains.push_back(workspace.waitForPicture(true));
      if (std::getenv("SEEK_BENCH_TRACE"))
        std::fprintf(stderr, "take %d: first %.2f s in %.1f ms, later %.2f s in %.1f ms, again in %.1f ms\n", i, t,
                     firsts.back() * 1000, later, laters.back() * 1000, agains.back() * 1000);
    }
    const double first = median(firsts);
    const double later = median(laters);
    const double again = median(agains);
    const double floor = median(floors);
    state.counters["first_ms"] = first * 1000;
    state.counters["later_ms"] = later * 1000;
    state.counters["again_ms"] = again * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? first / floor : 0;
    state.counters["blank_polls"] = workspace.blankPolls;
    printLine("First seek after a take (median of 20 takes)", first, floor);
    // Take by take: a seek takes 40 to 300 ms by how far its time lies from a key frame, so
    // the middle of either list can fall in a gap between takes, and the two medians may come
    // from different takes.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < firsts.size(); ++i)
      if (agains[i] > 0) ratios.push_back(firsts[i] / agains[i]);
    state.counters["first_to_again"] = median(ratios);
    std::printf(
        "First seek after a take against a later seek to the same time after the same pause, take by take: ratio %.2f "
        "(median; goal: at most 1)\n",
        median(ratios));
    std::printf(
        "First seek after a take %.1f ms against a later seek to the same time after the same pause %.1f ms: ratio "
        "%.2f (the medians' ratio)\n",
        first * 1000, again * 1000, again > 0 ? first / again : 0.0);
    std::printf("The canvas's refresh for a landed take, before the first seek: %.1f ms (median)\n",
                median(landings) * 1000);
    std::printf(
        "First seek after a take %.1f ms against the later seeks to random times' %.1f ms: ratio %.2f (measures "
        "which frames the times need, and comes right after the first seek, not after a pause: no goal)\n",
        first * 1000, later * 1000, later > 0 ? first / later : 0.0);
    std::fflush(stdout);
  }
}
BENCHMARK(FirstSeekAfterTake)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vorna
