// links: vorna_app_shell
// The home screen's grid with 200 saved projects at 1,280 x 800: building the cards for the
// visible rows and painting the first frame, and scrolling from the top to the bottom one
// wheel step (120 points) at a time with a paint per step. The listing itself (reading the
// packages) is measured by the package storage benchmark; here, what the main thread waits
// for when a project is opened while the listing reads a package of 200 MB, and when the
// screen goes right after (as on quitting).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "BenchScratchFolder.hpp"
#include "LargeProjectParts.hpp"
#include "app/AppInfo.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/home/ProjectGrid.hpp"
#include "app/update/UpdateDialogs.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "concurrency/StoppedThreads.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "workspace/FileRevealer.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "home_screen_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::vector<SavedProjectSummary> summaries(int count) {
  std::vector<SavedProjectSummary> projects;
  for (int index = 0; index < count; ++index) {
    SavedProjectSummary project;
    project.id = "project-" + std::to_string(index);
    project.name = "vorna_2026_12_" + std::to_string(index);
    project.updatedAt = Date(1797066300 - index * 600);
    project.duration = 30.0 + index;
    project.needsRecovery = index % 17 == 0;
    project.missingAssetCount = index % 11 == 0 ? 1 : 0;
    projects.push_back(project);
  }
  return projects;
}

struct Screen {
  QScrollArea area;
  ProjectGrid* grid = new ProjectGrid;
  QImage frame{1280, 800, QImage::Format_ARGB32_Premultiplied};

  Screen() {
    area.setWidgetResizable(true);
    area.setWidget(grid);
    QObject::connect(area.verticalScrollBar(), &QScrollBar::valueChanged, grid, &ProjectGrid::relayout);
    area.resize(1280, 800);
    area.show();
  }
  void paint() { area.render(&frame); }
};

void BM_ShowTwoHundredProjects(benchmark::State& state) {
  application();
  const auto projects = summaries(200);
  for (auto _ : state) {
    Screen screen;
    screen.grid->setProjects(projects, {});
    screen.paint();
    benchmark::DoNotOptimize(screen.frame.bits());
  }
}
BENCHMARK(BM_ShowTwoHundredProjects)->Unit(benchmark::kMillisecond);

void BM_ScrollTopToBottom(benchmark::State& state) {
  application();
  Screen screen;
  screen.grid->setProjects(summaries(200), {});
  screen.paint();
  QScrollBar* bar = screen.area.verticalScrollBar();
  for (auto _ : state) {
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum(); value += 120) {
      bar->setValue(value);
      screen.paint();
    }
  }
  state.counters["steps"] = bar->maximum() / 120 + 1;
}
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond);

// The real file system, telling when a read of a given package begins.
class WatchedFileSystem final : public FileSystem {
 public:
  explicit WatchedFileSystem(std::filesystem::path watched) : watched_(std::move(watched)) {}
  std::atomic<bool> readingWatched = false;

  std::optional<std::filesystem::path> userDataDirectory() const override { return real_.userDataDirectory(); }
  bool exists(const std::filesystem::path& p) const override { return real_.exists(p); }
  void createDirectories(const std::filesystem::path& p) override { real_.createDirectories(p); }
  std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& p) const override {
    return real_.listDirectory(p);
  }
  std::string readFile(const std::filesystem::path& p) const override {
    std::string contents;
    readFileInto(p, contents);
    return contents;
  }
  void readFileInto(const std::filesystem::path& p, std::string& contents) const override {
    if (p.parent_path() == watched_) const_cast<WatchedFileSystem*>(this)->readingWatched = true;
    real_.readFileInto(p, contents);
  }
  void writeNewFile(const std::filesystem::path& p, std::string_view contents) override {
    real_.writeNewFile(p, contents);
  }
  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.replaceFile(from, to);
  }
  void syncDirectory(const std::filesystem::path& p) override { real_.syncDirectory(p); }
  void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.moveItem(from, to);
  }
  void removeItem(const std::filesystem::path& p) override { real_.removeItem(p); }
  void removeAll(const std::filesystem::path& p) override { real_.removeAll(p); }

 private:
  PosixFileSystem real_;
  std::filesystem::path watched_;
};

class NoRevealer final : public FileRevealer {
 public:
  void reveal(const std::vector<std::filesystem::path>&) override {}
};

// A library of a small project and one whose documents take 200 MB (a timeline of 66,000 live
// changes, in its workspace and timeline documents). Each round lists it, opens the small
// project once the listing is reading the large one, and closes the screen, as the window
// does right after the hand-over: the open's and the close's waits together are the round's
// time; `close_ms` is the close's alone.
void BM_OpenWhileAPackageOf200MBIsListed(benchmark::State& state) {
  application();
  const bench::ScratchFolder scratch;
  const std::filesystem::path root = scratch.path() / "Vorna";
  const std::filesystem::path large = root / "Projects" / "large.vorna";
  const auto files = std::make_shared<WatchedFileSystem>(large);
  const auto store = std::make_shared<ProjectLibraryStore>(files, root);
  store->ensureProjectsDirectory();
  const auto save = [&](const std::filesystem::path& package, int changes) {
    WorkspaceAutosaveSnapshot snapshot;
    snapshot.metadata.id = Uuid::random();
    snapshot.metadata.projectName = package.stem().string();
    snapshot.metadata.updatedAt = Date(1797066300);
    bench::addRecordedSegments(snapshot.timeline, snapshot.rawAssets, snapshot.audioAssets, 10);
    bench::addLiveChanges(snapshot.timeline, changes);
    snapshot.timeline.duration = std::max(20.0, changes * 0.1);
    ProjectStorageManager(package, files).save(snapshot);
  };
  save(root / "Projects" / "small.vorna", 10);
  save(large, 66'000);

  QSettings settings((scratch.path() / "settings.ini").c_str(), QSettings::IniFormat);
  const BuiltInAppInfo info;
  UpdateDialogs dialogs;
  VornaUpdateManager updates(info, settings, dialogs);
  NoRevealer revealer;
  // As the application's: the stopped listings end off the main thread, and are waited for
  // (bounded) only when the bench's library goes.
  const auto stoppedListings = std::make_shared<StoppedThreads>(std::chrono::seconds(60));
  double closeMilliseconds = 0;
  for (auto _ : state) {
    bool opened = false;
    auto screen = std::make_unique<HomeScreen>(store, updates, info, revealer, stoppedListings,
                                               [&](ProjectStorageManager) { opened = true; });
    files->readingWatched = false;
    screen->loadProjects();
    while (!files->readingWatched) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto began = std::chrono::steady_clock::now();
    screen->openProject("small");
    const auto open = std::chrono::steady_clock::now();
    screen.reset();
    const auto closed = std::chrono::steady_clock::now();
    if (!opened) state.SkipWithError("the project was not opened");
    state.SetIterationTime(std::chrono::duration<double>(closed - began).count());
    closeMilliseconds += std::chrono::duration<double, std::milli>(closed - open).count();
  }
  state.counters["close_ms"] = benchmark::Counter(closeMilliseconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OpenWhileAPackageOf200MBIsListed)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
