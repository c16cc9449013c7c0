// links: vorna_ui_workspace
// From choosing a display for a slot to its first live picture painted on the canvas, through
// the real path: a fresh workspace model with its whole screen shown in a window of 1,440 x
// 900 on the X server of DISPLAY, the display chosen from the listed sources as the picker
// chooses it, the live preview's stream on the same server, the picture through the model to
// the canvas's paint. The floor is FFmpeg's command line grabbing one frame of the same
// display (`ffmpeg -f x11grab -i $DISPLAY -frames:v 1 -f null -`), started as a process in the
// same run, its start-up included. The two alternate, run after run; the line gives the
// medians and their ratio (the goal: at most 1.5), and the first choice of the process apart,
// since it pays for what is loaded once.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

extern char** environ;

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 11;
constexpr auto kLongestWait = std::chrono::seconds(10);
constexpr auto kSettling = std::chrono::milliseconds(400);

// Notes when a watched canvas has first painted a live picture of source 1.
class WatchingApplication final : public QApplication {
 public:
  WatchingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  const PreviewCanvasView* canvas = nullptr;
  std::optional<Clock::time_point> shownAt;
  QEventLoop* waiting = nullptr;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool result = QApplication::notify(receiver, event);
    if (event->type() != QEvent::Paint || receiver != canvas || shownAt) return result;
    const auto& frame = canvas->inputs().previewFrame(SourceID::source1);
    if (!frame || frame->image.isNull()) return result;
    shownAt = Clock::now();
    if (waiting != nullptr) waiting->quit();
    return result;
  }
};

WatchingApplication& application() {
  static int argc = 1;
  static char name[] = "first_live_picture_bench";
  static char* argv[] = {name, nullptr};
  static WatchingApplication* app = [] {
    auto* created = new WatchingApplication(argc, argv);
    applyVornaStyle(*created);
    return created;
  }();
  return *app;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop until `done` holds or the longest wait is over; whether it holds.
template <typename Predicate>
bool runUntil(Predicate done) {
  const auto deadline = Clock::now() + kLongestWait;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

struct Workspace {
  bench::ScratchFolder scratch;
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model;
  RecordingWorkspaceView view;

  explicit Workspace(CaptureServices& capture)
      : model({capture, clock, folders}, std::make_shared<ProjectStorageManager>(scratch.path() / "Take.vorna",
                                                                                 std::make_shared<PosixFileSystem>())),
        view(model) {
    view.resize(1440, 900);
    view.show();
  }
};

// One choice of the display in a fresh workspace: the milliseconds to the first live picture
// painted, or nothing when none came.
std::optional<double> chooseDisplay(CaptureServices& capture) {
  Workspace workspace(capture);
  if (!runUntil([&] { return workspace.view.windowHandle() && workspace.view.windowHandle()->isExposed(); })) {
    return std::nullopt;
  }
  // The picker lists the sources before anything can be chosen.
  workspace.model.sources().refreshSourceOptions();
  runUntil([&] { return !workspace.model.sources().isRefreshingSourceOptions(); });
  const auto& options = workspace.model.sources().sourceOptions();
  const auto display = std::find_if(options.begin(), options.end(),
                                    [](const CaptureSourceOption& o) { return o.kind == SourceKind::displayCapture; });
  if (display == options.end()) return std::nullopt;
  const CaptureSourceOption chosen = *display;
  // A creator takes a moment to choose: the screen has settled by then.
  const auto settledAt = Clock::now() + kSettling;
  runUntil([&] { return Clock::now() >= settledAt; });

  WatchingApplication& app = application();
  QEventLoop loop;
  QTimer::singleShot(kLongestWait, &loop, &QEventLoop::quit);
  app.canvas = &workspace.view.canvas();
  app.shownAt.reset();
  app.waiting = &loop;
  const auto chosenAt = Clock::now();
  workspace.model.sources().selectSource(chosen, SourceID::source1);
  if (!app.shownAt) loop.exec();
  app.waiting = nullptr;
  app.canvas = nullptr;
  if (!app.shownAt) return std::nullopt;
  return milliseconds(*app.shownAt - chosenAt);
}

// FFmpeg's command line grabbing one frame of the display: milliseconds from its start to its
// exit, or nothing when it failed.
std::optional<double> ffmpegGrab(const std::string& display) {
  std::vector<std::string> words = {"ffmpeg", "-nostdin",  "-loglevel", "error", "-f",   "x11grab", "-i",
                                    display,  "-frames:v", "1",         "-f",    "null", "-"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto startedAt = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  const auto endedAt = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return milliseconds(endedAt - startedAt);
}

void BM_FirstLivePictureOfDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no DISPLAY");
    return;
  }
  application();
  CaptureServices capture(CaptureServices::linuxPlatform());
  std::vector<double> figures;
  std::vector<double> floors;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const std::optional<double> floor = ffmpegGrab(display);
      if (!floor) {
        state.SkipWithError("ffmpeg could not grab the display");
        return;
      }
      const std::optional<double> figure = chooseDisplay(capture);
      if (!figure) {
        state.SkipWithError("no live picture was shown");
        return;
      }
      floors.push_back(*floor);
      figures.push_back(*figure);
    }
  }
  const double figure = median(figures);
  const double floor = median(floors);
  state.counters["figure_ms"] = figure;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = figure / floor;
  std::printf(
      "first live picture of a display: %.0f ms (median of %d; first choice %.0f ms), floor ffmpeg x11grab one "
      "frame %.0f ms, ratio %.2f (goal at most 1.5)\n",
      figure, kRuns, figures.front(), floor, figure / floor);
  std::fflush(stdout);
}
BENCHMARK(BM_FirstLivePictureOfDisplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
