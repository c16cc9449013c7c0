#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <map>

#include "../document/PackageFixtures.hpp"
#include "FakeAppInfo.hpp"
#include "ShellTestSupport.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "app/shell/LibraryInUseDialog.hpp"
#include "app/shell/SingleInstance.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/BuildPaths.hpp"
#include "support/TempDir.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "vorna/ApplicationId.hpp"

namespace vorna::test {
namespace {

// The whole application in this process, as `main` builds it, on a library in a temporary
// XDG_DATA_HOME, with a status area that records its items.
class VornaApplicationTest : public TempDirTest {
 protected:
  VornaApplicationTest() : previousDataHome_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
  }
  ~VornaApplicationTest() override {
    app.reset();
    qputenv("XDG_DATA_HOME", previousDataHome_);
  }

  void start(VornaRootView::CloseProject close = {}) {
    VornaApplication::Options options;
    options.info = &info;
    options.statusItems = &statusItems;
    options.closeProject = std::move(close);
    app = VornaApplication::start(*qApp, std::move(options));
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  }

  HomeScreen* home() const { return app->rootView().homeScreen(); }

  void createProject() {
    ASSERT_NE(home(), nullptr);
    QTest::mouseClick(home()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->rootView().model() != nullptr; }, 5000));
  }

  // The workspace header's logo (tooltip "Home").
  QAbstractButton* homeButton() const {
    auto* page = qobject_cast<RecordingWorkspaceView*>(app->rootView().page());
    return page ? &page->header().logo() : nullptr;
  }

  std::filesystem::path projectsFolder() const { return dir / "data" / "Vorna" / "Projects"; }

  FakeAppInfo info;
  RecordingStatusItemHost statusItems;
  std::unique_ptr<VornaApplication> app;

 private:
  QByteArray previousDataHome_;
};

TEST_F(VornaApplicationTest, OpensOnHomeThenCreateProjectShowsTheWorkspaceAndItsStatusItem) {
  start();
  ASSERT_NE(home(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Vorna" / SingleInstance::kLockFileName));
  EXPECT_TRUE(statusItems.shown().empty());

  createProject();
  ASSERT_NE(homeButton(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusItems.current() != nullptr; }, 2000));
  EXPECT_TRUE(statusItems.current()->toolTip.startsWith(QStringLiteral("Vorna - ")));
  EXPECT_TRUE(statusItems.current()->toolTip.endsWith(QStringLiteral(" - Ready")));

  QTest::mouseClick(homeButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 5000));
  EXPECT_EQ(app->rootView().model(), nullptr);
  EXPECT_TRUE(statusItems.shown().empty());
  EXPECT_GE(app->window().minimumWidth(), HomeScreen::kMinimumWidth);

  // The next project gets an item of its own.
  createProject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusItems.current() != nullptr; }, 2000));
  EXPECT_EQ(statusItems.madeCount(), 2);
}

// The window carries the application's id, by which the desktop finds its entry and icon;
// the settings and the library of earlier runs stay where they were, under "Vorna".
TEST_F(VornaApplicationTest, TheWindowCarriesTheApplicationIdWhileSettingsAndProjectsStayWhereTheyWere) {
  start();
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kApplicationId));
  EXPECT_TRUE(QSettings().fileName().endsWith(QStringLiteral("/Vorna/Vorna.conf")))
      << QSettings().fileName().toStdString();
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Vorna" / SingleInstance::kLockFileName));
  EXPECT_TRUE(SingleInstance::serverName(dir / "data" / "Vorna").startsWith(QString::fromLatin1(kApplicationId) + '-'));
}

TEST_F(VornaApplicationTest, DuringASlowCloseHomeIsPressedOnceAndTheWorkspaceIsDisabled) {
  // The close waits until the test lets it finish.
  QAction gate;
  int closes = 0;
  start([&](RecordingWorkspaceModel&) -> QCoro::Task<> {
    ++closes;
    co_await qCoro(&gate, &QAction::triggered);
  });
  createProject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusItems.current() != nullptr; }, 2000));
  statusItems.current()->onToggle();
  ASSERT_NE(app->rootView().menuBarController().popover(), nullptr);

  QWidget* page = app->rootView().page();
  QTest::mouseClick(homeButton(), Qt::LeftButton);
  EXPECT_TRUE(app->rootView().isClosing());
  EXPECT_FALSE(page->isEnabled());
  EXPECT_EQ(app->rootView().menuBarController().popover(), nullptr) << "the popover closes with the project";
  statusItems.current()->onToggle();
  EXPECT_EQ(app->rootView().menuBarController().popover(), nullptr) << "and cannot be opened again";

  // Further presses (a disabled button takes no clicks; the call itself is guarded too).
  QTest::mouseClick(homeButton(), Qt::LeftButton);
  static_cast<void>(app->rootView().returnHome());
  QTest::qWait(50);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(app->rootView().page(), page) << "the workspace stays on screen while it closes";
  EXPECT_EQ(statusItems.shown().size(), 1u);

  gate.trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 5000));
  EXPECT_FALSE(app->rootView().isClosing());
  EXPECT_TRUE(statusItems.shown().empty());
}

TEST_F(VornaApplicationTest, DuringASlowCloseTheControlCenterRecordStartsNoTake) {
  // The model's own close, held back until the test lets it run.
  QAction gate;
  start([&](RecordingWorkspaceModel& model) -> QCoro::Task<> {
    co_await qCoro(&gate, &QAction::triggered);
    co_await model.closeWorkspace();
  });
  createProject();
  RecordingWorkspaceModel& model = *app->rootView().model();
  // A source that can be recorded at once: the test X server's display, without the countdown.
  ASSERT_TRUE(bindDisplayWithoutCountdown(model));
  auto* page = qobject_cast<RecordingWorkspaceView*>(app->rootView().page());
  ASSERT_NE(page, nullptr);
  QAbstractButton* record = page->controlCenter().recordingRow()->recordButton();
  ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, 5000));

  QTest::mouseClick(homeButton(), Qt::LeftButton);
  ASSERT_TRUE(app->rootView().isClosing());
  QTest::mouseClick(record, Qt::LeftButton);
  QTest::keyClick(record, Qt::Key_Space);
  EXPECT_FALSE(QTest::qWaitFor([&] { return model.recordingState() != RecordingState::idle; }, 500))
      << "no take starts in a closing project";
  EXPECT_FALSE(model.isPreparingRecording());
  EXPECT_EQ(app->rootView().page(), page);

  gate.trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 10000));
  EXPECT_TRUE(home()->projects().empty());
  EXPECT_TRUE(std::filesystem::is_empty(projectsFolder())) << "the project without a take is gone";
}

TEST_F(VornaApplicationTest, LibraryWhereNoLockCanBeWrittenStartsWithoutALibrary) {
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "Vorna") << "a file where the library would be";
  start();
  ASSERT_NE(home(), nullptr);
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home()->errorAlert() && home()->errorAlert()->isVisible(); }, 5000));
  EXPECT_EQ(home()->errorAlert()->text(), HomeScreen::libraryUnavailableMessage);
  EXPECT_EQ(app->rootView().model(), nullptr);
}

// A package listed as a project that opens, whose documents all break before it is clicked
// (another program, a disk fault): the home screen stays and says why, and the package is left
// byte for byte as it was, neither saved over nor discarded as an empty project.
TEST_F(VornaApplicationTest, AProjectThatBreaksAfterTheListingIsNotOpenedAndIsLeftAsItIs) {
  const auto package = projectsFolder() / "broken.vorna";
  ProjectStorageManager(package, std::make_shared<PosixFileSystem>())
      .save(recordedSnapshot("Broken Later", Date(1797066300)));
  start();
  ASSERT_NE(home(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home()->isListing() && home()->projects().size() == 1; }, 20000));
  ASSERT_TRUE(home()->projects()[0].opens);

  std::map<std::filesystem::path, std::string> documents;
  for (const auto& entry : std::filesystem::directory_iterator(package)) {
    if (entry.path().extension() != ".json") continue;
    std::ofstream(entry.path(), std::ios::trunc) << "{ broken";
    documents[entry.path()] = "{ broken";
  }
  ASSERT_FALSE(documents.empty());

  home()->openProject("broken");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return home() && home()->errorAlert() && home()->errorAlert()->isVisible(); }, 5000));
  EXPECT_TRUE(home()->errorAlert()->text().startsWith(QStringLiteral("This project cannot be opened. ")))
      << home()->errorAlert()->text().toStdString();
  EXPECT_EQ(app->rootView().model(), nullptr);
  QTest::qWait(500);  // the unopened project's close has ended
  ASSERT_TRUE(std::filesystem::is_directory(package)) << "the package is not discarded as empty";
  std::map<std::filesystem::path, std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(package)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    after[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(after, documents) << "nothing was saved over the documents";
}

// Vorna on another computer holds the library (a home folder shared between two computers):
// the start asks the creator in the real dialog, which names that computer. "Quit" leaves the
// lock as it is and starts nothing; "Use Library Here" takes the lock and opens home.
TEST_F(VornaApplicationTest, ALibraryThatVornaOnAnotherComputerHoldsIsUsedHereOnlyWhenTheCreatorChooses) {
  if (QSysInfo::machineUniqueId().isEmpty()) GTEST_SKIP() << "this machine has no machine id";
  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(live.waitForStarted());
  const auto lock = dir / "data" / "Vorna" / SingleInstance::kLockFileName;
  std::filesystem::create_directories(lock.parent_path());
  const std::string held =
      std::to_string(live.processId()) + "\nvorna\nstudio-pc\n0123456789abcdef0123456789abcdef\nboot\n";
  std::ofstream(lock) << held;
  const auto lockText = [&] {
    std::ifstream in(lock);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  for (const bool useHere : {false, true}) {
    SCOPED_TRACE(useHere ? "Use Library Here" : "Quit");
    QString asked;
    // The dialog runs in the start; the answer is clicked from the dialog's own event loop.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<LibraryInUseDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      answer.stop();
      asked = dialog->text() + QLatin1Char(' ') + dialog->informativeText();
      QTest::mouseClick(useHere ? dialog->useHereButton() : dialog->quitButton(), Qt::LeftButton);
    });
    answer.start();
    VornaApplication::Options options;
    options.info = &info;
    options.statusItems = &statusItems;
    app = VornaApplication::start(*qApp, std::move(options));
    answer.stop();
    EXPECT_TRUE(asked.contains(QStringLiteral("the computer \u201cstudio-pc\u201d"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::number(live.processId()))) << asked.toStdString();
    if (!useHere) {
      EXPECT_EQ(app, nullptr);
      EXPECT_EQ(lockText(), held) << "the lock is left to the other computer";
    } else {
      ASSERT_NE(app, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
      EXPECT_NE(home(), nullptr);
      EXPECT_TRUE(lockText().starts_with(std::to_string(::getpid()) + "\n")) << lockText();
    }
  }
  live.kill();
  live.waitForFinished();
}

TEST_F(VornaApplicationTest, SecondLaunchOfTheSameLibraryExitsAndRaisesTheFirstWindow) {
  start();
  ASSERT_NE(home(), nullptr);
  // A package that appeared after the first listing, with nothing recorded: a second
  // process listing the library would delete it.
  const auto late = projectsFolder() / "late.vorna";
  std::filesystem::create_directories(late);
  app->window().hide();

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
  second.setProcessEnvironment(environment);
  second.start(QString::fromStdString(test::vornaExecutable()), {});
  ASSERT_TRUE(second.waitForStarted(5000));
  // The first process answers from its event loop while the second waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000))
      << second.readAllStandardError().toStdString();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return app->window().isVisible(); }, 2000));
  EXPECT_TRUE(std::filesystem::exists(late));
}

}  // namespace
}  // namespace vorna::test
