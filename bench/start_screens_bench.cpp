// links: vorna_app_shell Qt6::Test
//
// What a creator waits for between screens, each against the floor of a minimal Qt Widgets
// program of our own (vorna-first-paint-floor) that shows and paints one window of the size
// of the application's (the available area of the screen):
//
// - the cold start: the real program (`vorna`, started as a process) to its home screen
//   painted, a library of a few projects with their media listed on it;
// - Create Project, clicked on that home screen, to the workspace painted;
// - Home, clicked on that workspace, to the home screen painted again.
//
// Each round starts the floor, then the program, then a fresh process of this benchmark that
// starts the application as `main` does (VornaApplication::start, the real window and
// services) and clicks through Create Project and Home, so each is timed as it comes the first
// time after a start. The screens report their first paint through ScreenPaintReport (the
// program through VORNA_REPORT_SCREEN_PAINTS); all times are on the monotonic clock shared by
// the processes. Medians of the rounds; each ratio is the figure over the floor's median.
//
// Needs an X server (DISPLAY) and ffmpeg's command line for the projects' media: run through
// scripts/with-test-services, as `make bench` does.

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchScratchFolder.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/shell/ScreenPaintReport.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "app/shell/VornaRootView.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kRounds = 10;
constexpr int kProjects = 6;
// How long the driven application is left after a screen has painted before the next click,
// as a user looks before clicking; the work a screen starts after its first paint goes on
// meanwhile.
constexpr int kLookMilliseconds = 400;
constexpr int kWaitMilliseconds = 30000;

Clock::time_point timePoint(long long nanoseconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// ---- The driven application (this program with --drive) ----

// Starts the application as `main` does and prints "create NS" and "home NS", the times from
// each click to the next screen painted.
int drive(int argc, char** argv) {
  vorna::VornaApplication::selectPlatform();
  QApplication application(argc, argv);
  const auto vorna = vorna::VornaApplication::start(application);
  if (!vorna) return 1;
  auto* report = new vorna::ScreenPaintReport(vorna->rootView());
  std::optional<Clock::time_point> painted;
  QString paintedScreen;
  QObject::connect(report, &vorna::ScreenPaintReport::screenPainted,
                   [&](const QString& screen, Clock::time_point when) {
                     paintedScreen = screen;
                     painted = when;
                   });
  const auto waitFor = [&](const QString& screen) {
    const bool shown = QTest::qWaitFor([&] { return painted && paintedScreen == screen; }, kWaitMilliseconds);
    if (!shown) std::fprintf(stderr, "start_screens_bench: the %s screen was not painted\n", qPrintable(screen));
    return shown;
  };
  const auto click = [&](QWidget& target) {
    QTest::qWait(kLookMilliseconds);
    painted.reset();
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(&target, Qt::LeftButton, {}, target.rect().center());
    return clicked;
  };

  if (!waitFor(QStringLiteral("home"))) return 1;
  vorna::HomeScreen* home = vorna->rootView().homeScreen();
  const Clock::time_point created = click(*home->createButton());
  if (!waitFor(QStringLiteral("workspace"))) return 1;
  std::printf("create %lld\n", static_cast<long long>((*painted - created).count()));
  auto* workspace = qobject_cast<vorna::RecordingWorkspaceView*>(vorna->rootView().page());
  if (!workspace) return 1;
  const Clock::time_point left = click(workspace->header().logo());
  if (!waitFor(QStringLiteral("home"))) return 1;
  std::printf("home %lld\n", static_cast<long long>((*painted - left).count()));
  std::fflush(stdout);
  return 0;
}

// ---- The rounds (this program without arguments) ----

struct Figures {
  std::vector<double> floor, coldStart, create, home;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  return process.waitForFinished(kWaitMilliseconds) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// Starts `program` and reads its lines until one starts with `prefix`; returns the time from
// the start to the time that line gives (its last word, in nanoseconds), and stops it.
std::optional<double> timeToLine(const QString& program, const QProcessEnvironment& environment,
                                 const QByteArray& prefix) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  const Clock::time_point started = Clock::now();
  process.start(program, {});
  std::optional<double> figure;
  const Clock::time_point deadline = started + std::chrono::milliseconds(kWaitMilliseconds);
  while (!figure && Clock::now() < deadline && process.state() != QProcess::NotRunning) {
    if (!process.canReadLine() && !process.waitForReadyRead(1000)) continue;
    while (process.canReadLine()) {
      const QByteArray line = process.readLine().trimmed();
      if (!line.startsWith(prefix)) continue;
      const long long when = line.split(' ').last().toLongLong();
      figure = Milliseconds(timePoint(when) - started).count();
    }
  }
  if (process.state() != QProcess::NotRunning) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished();
    }
  }
  return figure;
}

// The driven application's "create NS" and "home NS".
bool driveOnce(const QString& self, const QProcessEnvironment& environment, Figures& figures) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(self, {QStringLiteral("--drive")});
  if (!process.waitForFinished(kWaitMilliseconds * 3) || process.exitCode() != 0) return false;
  int found = 0;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 2) continue;
    const double milliseconds = words[1].toLongLong() / 1e6;
    if (words[0] == "create") figures.create.push_back(milliseconds), ++found;
    if (words[0] == "home") figures.home.push_back(milliseconds), ++found;
  }
  return found == 2;
}

// A library of `kProjects` one-segment projects with short real media (screen, camera,
// microphone), written by vorna-bench-package.
bool writeLibrary(const fs::path& scratch, const fs::path& dataHome) {
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString media = QString::fromStdString(scratch.string());
  const QString ffmpeg = QStringLiteral("ffmpeg");
  const QStringList quiet{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
  const bool made =
      run(ffmpeg,
          quiet + QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t", "2", "-pix_fmt", "yuv420p",
                              "-c:v", "libx264", "-preset", "ultrafast", media + "/screen.mp4"},
          environment) &&
      run(ffmpeg,
          quiet + QStringList{"-f", "lavfi", "-i", "testsrc=size=640x360:rate=30", "-t", "2", "-pix_fmt", "yuv420p",
                              "-c:v", "libx264", "-preset", "ultrafast", media + "/camera.mp4"},
          environment) &&
      run(ffmpeg,
          quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440", "-t", "2", "-c:a", "aac", media + "/mic.m4a"},
          environment);
  if (!made) return false;
  for (int index = 0; index < kProjects; ++index) {
    const fs::path package = dataHome / "Vorna" / "Projects" / ("bench-" + std::to_string(index) + ".vorna");
    const bool written = run(QStringLiteral(VORNA_BENCH_PACKAGE_TOOL),
                             {QString::fromStdString(package.string()), "--screen", media + "/screen.mp4", "--camera",
                              media + "/camera.mp4", "--mic", media + "/mic.m4a", "--seconds", "2"},
                             environment);
    if (!written) return false;
  }
  return true;
}

void print(const char* what, const std::vector<double>& figures, double floor) {
  const double figure = median(figures);
  std::printf("%-40s median %7.1f ms   floor %6.1f ms   ratio %5.2f (goal <= 3)   %zu runs\n", what, figure, floor,
              floor > 0 ? figure / floor : 0.0, figures.size());
}

int rounds(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("start_screens_bench: needs an X server (run it through scripts/with-test-services)\n", stderr);
    return 1;
  }
  QCoreApplication application(argc, argv);
  const vorna::bench::ScratchFolder scratch;
  const fs::path dataHome = scratch.path() / "data";
  if (!writeLibrary(scratch.path(), dataHome)) {
    std::fputs("start_screens_bench: the projects could not be written\n", stderr);
    return 1;
  }
  // The application's settings and library in the scratch folder; the window opens as on a
  // first start (filling the screen) and is then placed where the last round left it.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dataHome.string()));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((scratch.path() / "config").string()));
  environment.insert(QString::fromLatin1(vorna::ScreenPaintReport::kEnvironmentVariable), QStringLiteral("1"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

  Figures figures;
  const QString self = QCoreApplication::applicationFilePath();
  for (int round = 0; round < kRounds; ++round) {
    if (const auto floor = timeToLine(QStringLiteral(VORNA_FIRST_PAINT_FLOOR), environment, "floor: window painted"))
      figures.floor.push_back(*floor);
    if (const auto start = timeToLine(QStringLiteral(VORNA_EXECUTABLE), environment, "vorna: home painted"))
      figures.coldStart.push_back(*start);
    if (!driveOnce(self, environment, figures))
      std::fputs("start_screens_bench: a round of Create Project and Home failed\n", stderr);
  }
  const double floor = median(figures.floor);
  print("Cold start to the home screen painted", figures.coldStart, floor);
  print("Create Project to the workspace painted", figures.create, floor);
  print("Home to the home screen painted", figures.home, floor);
  const bool complete = figures.floor.size() == kRounds && figures.coldStart.size() == kRounds &&
                        figures.create.size() == kRounds && figures.home.size() == kRounds;
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--drive") return drive(argc, argv);
  return rounds(argc, argv);
}
