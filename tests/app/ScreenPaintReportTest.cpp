// The report of each screen's first paint: the real program prints its home screen's when
// asked through the environment and nothing without it, and within the application each page
// shown (home, workspace, home again) is reported once, after the click that brought it.
// The real program starts without FFmpeg's libraries and loads them once its first screen
// is painted.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include "FakeAppInfo.hpp"
#include "ShellTestSupport.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/shell/ScreenPaintReport.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "support/BuildPaths.hpp"
#include "support/TempDir.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"

namespace vorna::test {
namespace {

using Clock = std::chrono::steady_clock;

class ScreenPaintReportTest : public TempDirTest {
 protected:
  ScreenPaintReportTest() : previousDataHome_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
  }
  ~ScreenPaintReportTest() override {
    app.reset();
    qputenv("XDG_DATA_HOME", previousDataHome_);
  }

  struct Report {
    QString screen;
    Clock::time_point when;
  };

  // Starts the program as a process, with the report asked for or not.
  void startProgram(QProcess& program, bool requested) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "program-data").string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "program-config").string()));
    std::filesystem::create_directories(dir / "program-tmp");
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString((dir / "program-tmp").string()));
    environment.remove(QString::fromLatin1(ScreenPaintReport::kEnvironmentVariable));
    if (requested) environment.insert(QString::fromLatin1(ScreenPaintReport::kEnvironmentVariable), "1");
    program.setProcessEnvironment(environment);
    started = Clock::now();
    program.start(QString::fromStdString(test::vornaExecutable()), {});
    EXPECT_TRUE(program.waitForStarted(5000));
  }

  // What the program printed within the first `milliseconds` (or until its first report).
  QByteArray programOutput(bool requested, int milliseconds) {
    QProcess program;
    startProgram(program, requested);
    QByteArray output;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          output += program.readAllStandardOutput();
          return output.contains('\n');
        },
        milliseconds));
    program.terminate();
    program.waitForFinished(5000);
    return output + program.readAllStandardOutput();
  }

  Clock::time_point started;
  FakeAppInfo info;
  RecordingStatusItemHost statusItems;
  std::unique_ptr<VornaApplication> app;

 private:
  QByteArray previousDataHome_;
};

TEST_F(ScreenPaintReportTest, TheProgramPrintsItsHomeScreensFirstPaintOnlyWhenAsked) {
  const QByteArray reported = programOutput(true, 20000);
  const QList<QByteArray> words = reported.trimmed().split(' ');
  ASSERT_EQ(words.size(), 4) << reported.toStdString();
  EXPECT_EQ(words[0], "vorna:");
  EXPECT_EQ(words[1], "home");
  EXPECT_EQ(words[2], "painted");
  bool isNumber = false;
  const Clock::time_point when{std::chrono::nanoseconds(words[3].toLongLong(&isNumber))};
  ASSERT_TRUE(isNumber) << reported.toStdString();
  // On the clock of this process: after the start, and not in the future.
  EXPECT_GT(when, started);
  EXPECT_LE(when, Clock::now());

  EXPECT_EQ(programOutput(false, 3000), QByteArray());
}

TEST_F(ScreenPaintReportTest, TheProgramLoadsFFmpegOnItsOwnOnceTheHomeScreenIsPainted) {
  QProcess program;
  startProgram(program, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 20000));
  EXPECT_TRUE(program.readLine().startsWith("vorna: home painted"));
  // Nothing else is done: no project is opened, nothing is recorded or played.
  const auto mapped = [&program](const char* library) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return mapped("libavformat.so") && mapped("libavcodec.so"); }, 20000));
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(5000));
}

// Qt reads the settings file in full as the first QSettings is made: a FIFO there held the start
// for good, a file of 150 MB took it twenty seconds. Either is left as it is and the settings
// are kept beside it; the home screen comes at once.
TEST_F(ScreenPaintReportTest, ASettingsFileThatIsNoSmallRegularFileNeitherHoldsTheStartNorIsTouched) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"150 MB",
       [](const std::filesystem::path& p) {
         writeFile(p, "[General]\n");
         std::filesystem::resize_file(p, std::uintmax_t{150} << 20);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "program-config");
    const std::filesystem::path settings = dir / "program-config" / "Vorna" / "Vorna.conf";
    std::filesystem::create_directories(settings.parent_path());
    c.make(settings);
    const auto before = std::filesystem::symlink_status(settings).type();

    QProcess program;
    startProgram(program, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 20000)) << "the start was held";
    EXPECT_TRUE(program.readLine().startsWith("vorna: home painted"));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(std::filesystem::symlink_status(settings).type(), before);
    if (before == std::filesystem::file_type::regular) {
      EXPECT_EQ(std::filesystem::file_size(settings), std::uintmax_t{150} << 20);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "program-config" / "Vorna" / "settings-aside"));
  }
}

// A file where the application's settings folder belongs: every start keeps the settings in
// the one folder beside it, so that they last from one start to the next, says which file is
// in the way, and leaves nothing behind in the temporary folder.
TEST_F(ScreenPaintReportTest, AFileInPlaceOfTheSettingsFolderKeepsTheSettingsInOnePlaceAcrossStarts) {
  const std::filesystem::path inTheWay = dir / "program-config" / "Vorna";
  std::filesystem::create_directories(inTheWay.parent_path());
  writeFile(inTheWay, "not a folder");
  const QString expected = QStringLiteral("Vorna: %1 is not a folder; settings are kept in %2.\n")
                               .arg(QString::fromStdString(inTheWay.string()),
                                    QString::fromStdString(inTheWay.string() + "-settings-aside"));
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    QProcess program;
    startProgram(program, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 20000)) << "the start was held";
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    std::cout << "start " << start << ": " << said.toStdString();
    EXPECT_TRUE(said.contains(expected)) << said.toStdString();
    // The window's place, written as the program ended, is where the next start reads it.
    QFile kept(QString::fromStdString(inTheWay.string() + "-settings-aside/Vorna/Vorna.conf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("size=")) << "the window's place is kept";
  }
  EXPECT_EQ(readFile(inTheWay), "not a folder");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "program-tmp"))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "no folder of a start is left behind";
}

TEST_F(ScreenPaintReportTest, EachScreenShownIsReportedOnceAfterTheClickThatBroughtIt) {
  VornaApplication::Options options;
  options.info = &info;
  options.statusItems = &statusItems;
  app = VornaApplication::start(*qApp, std::move(options));
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  std::vector<Report> reports;
  auto* report = new ScreenPaintReport(app->rootView());
  QObject::connect(report, &ScreenPaintReport::screenPainted, [&](const QString& screen, Clock::time_point when) {
    reports.push_back({screen, when});
  });
  // The home screen has painted before the report was made: the report counts its next
  // paint as its first, and a later repaint is not reported.
  app->rootView().page()->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 5000));
  EXPECT_EQ(reports.front().screen, QStringLiteral("home"));
  reports.clear();
  app->rootView().page()->update();
  QTest::qWait(200);
  EXPECT_TRUE(reports.empty());

  const Clock::time_point created = Clock::now();
  QTest::mouseClick(app->rootView().homeScreen()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 10000));
  EXPECT_EQ(reports.front().screen, QStringLiteral("workspace"));
  EXPECT_GT(reports.front().when, created);
  auto* workspace = qobject_cast<RecordingWorkspaceView*>(app->rootView().page());
  ASSERT_NE(workspace, nullptr);
  workspace->update();
  QTest::qWait(200);
  EXPECT_EQ(reports.size(), 1u);

  const Clock::time_point left = Clock::now();
  QTest::mouseClick(&workspace->header().logo(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 2; }, 10000));
  EXPECT_EQ(reports.back().screen, QStringLiteral("home"));
  EXPECT_GT(reports.back().when, left);
  ASSERT_NE(app->rootView().homeScreen(), nullptr);
  QTest::qWait(200);
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace vorna::test
