// The desktop services of the workspace on the real GNOME session: the session kept awake,
// as GNOME's session manager sees it (during a take and an export, released after each, and
// gone with a killed process); and the export folder and watermark choosers through the
// FileChooser portal, GNOME's dialog answered at the keyboard: cancelled, or with a folder and
// an image typed into it.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <vector>

#include "GnomeRemoteDesktop.hpp"
#include "GnomeScreen.hpp"
#include "ui/workspace/DBusSessionInhibitor.hpp"
#include "ui/workspace/PortalFileChoosers.hpp"
#include "ui/workspace/WorkspaceScreenTestSupport.hpp"

namespace vorna::test {
namespace {

const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");

QDBusMessage sessionManagerCall(const QString& path, const QString& interface, const QString& method,
                                const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kSessionManager, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
}

// The reasons of the inhibitors GNOME's session manager holds now.
QStringList inhibitionReasons() {
  const QDBusMessage listed =
      sessionManagerCall(QStringLiteral("/org/gnome/SessionManager"), kSessionManager, QStringLiteral("GetInhibitors"));
  QStringList reasons;
  if (listed.type() != QDBusMessage::ReplyMessage) return {QStringLiteral("error: ") + listed.errorMessage()};
  for (const QDBusObjectPath& inhibitor : qdbus_cast<QList<QDBusObjectPath>>(listed.arguments().value(0))) {
    const QDBusMessage reason = sessionManagerCall(inhibitor.path(), kSessionManager + QStringLiteral(".Inhibitor"),
                                                   QStringLiteral("GetReason"));
    if (reason.type() == QDBusMessage::ReplyMessage) reasons << reason.arguments().value(0).toString();
  }
  return reasons;
}

// Whether the session manager says idle (8) and suspend (4) are inhibited.
bool idleAndSuspendInhibited() {
  for (const uint flag : {4U, 8U}) {
    const QDBusMessage answer = sessionManagerCall(QStringLiteral("/org/gnome/SessionManager"), kSessionManager,
                                                   QStringLiteral("IsInhibited"), {flag});
    if (answer.type() != QDBusMessage::ReplyMessage || !answer.arguments().value(0).toBool()) return false;
  }
  return true;
}

class GnomeDesktopInhibitTest : public ExportModelTest {
 protected:
  void SetUp() override {
    ExportModelTest::SetUp();
    ASSERT_EQ(inhibitionReasons(), QStringList()) << "GNOME's session manager answers and holds nothing";
  }
  DBusSessionInhibitor inhibitor;
};

TEST_F(GnomeDesktopInhibitTest, ATakeAndAnExportKeepTheSessionAwakeUntilTheyEnd) {
  modelInhibitor = &inhibitor;
  auto model = recordedModel(timelineOf({20.0}));
  model->playback().setPlaybackTime(0);
  const auto reasons = [] { return inhibitionReasons().join(QLatin1Char(',')).toStdString(); };
  // A take: held from its countdown on, released as it pauses.
  for (const RecordingState state : {RecordingState::countdown, RecordingState::recording}) {
    model->setRecordingState(state);
    ASSERT_TRUE(runEventsUntil([] { return inhibitionReasons() == QStringList{QStringLiteral("Recording")}; }))
        << reasons();
    EXPECT_TRUE(idleAndSuspendInhibited());
  }
  std::cout << "GNOME's session manager during the take: " << reasons() << std::endl;
  model->setRecordingState(RecordingState::paused);
  ASSERT_TRUE(runEventsUntil([] { return inhibitionReasons().isEmpty(); })) << reasons();
  EXPECT_FALSE(idleAndSuspendInhibited());
  std::cout << "after the take: [" << reasons() << "]" << std::endl;

  // An export of the 20 s: held while it renders, released as it is cancelled.
  model->exports().setExportDraftName("Long");
  model->exports().start();
  ASSERT_TRUE(model->exports().isExporting());
  ASSERT_TRUE(runEventsUntil([] { return inhibitionReasons() == QStringList{QStringLiteral("Exporting")}; }))
      << reasons();
  EXPECT_TRUE(idleAndSuspendInhibited());
  EXPECT_TRUE(model->exports().isExporting()) << "seen while it renders";
  std::cout << "during the export: " << reasons() << std::endl;
  QCoro::waitFor(model->exports().stopForClosing());
  EXPECT_EQ(model->exports().exportStatus(), WorkspaceExport::cancelledStatus);
  ASSERT_TRUE(runEventsUntil([] { return inhibitionReasons().isEmpty(); })) << reasons();

  // An export that runs to its end releases it too.
  auto shortModel = recordedModel(timelineOf({0.25}));
  shortModel->exports().setExportDraftName("Short");
  auto task = shortModel->exports().start();
  ASSERT_TRUE(runEventsUntil([&] { return !shortModel->exports().isExporting(); }, std::chrono::minutes(2)));
  QCoro::waitFor(std::move(task));
  EXPECT_EQ(shortModel->exports().exportStatus(), "Exported Short.mp4");
  EXPECT_TRUE(runEventsUntil([] { return inhibitionReasons().isEmpty(); })) << reasons();
}

// Run by `AKilledProcessLeavesNoInhibitionBehind` in a process of its own, and killed there.
TEST(GnomeDesktopInhibitChild, DISABLED_HoldsRecordingUntilKilled) {
  DBusSessionInhibitor inhibitor;
  inhibitor.hold(SessionInhibitor::Activity::recording);
  ASSERT_TRUE(runEventsUntil([&] { return inhibitor.holdsGnomeCookie(); }));
  std::cout << "held" << std::endl;
  runEventsUntil([] { return false; }, std::chrono::minutes(2));
}

TEST(GnomeDesktopInhibit, AKilledProcessLeavesNoInhibitionBehind) {
  ASSERT_EQ(inhibitionReasons(), QStringList());
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=GnomeDesktopInhibitChild.DISABLED_HoldsRecordingUntilKilled")});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray output;
  ASSERT_TRUE(runEventsUntil([&] {
    output += child.readAllStandardOutput();
    return output.contains("held\n") || child.state() == QProcess::NotRunning;
  }));
  ASSERT_TRUE(output.contains("held\n")) << output.toStdString() << child.readAllStandardError().toStdString();
  EXPECT_EQ(inhibitionReasons(), QStringList{QStringLiteral("Recording")});
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished();
  EXPECT_TRUE(runEventsUntil([] { return inhibitionReasons().isEmpty(); }))
      << inhibitionReasons().join(QLatin1Char(',')).toStdString();
}

// The monitor of the session as a user sees it, with a window of one colour over it.
template <typename Base>
class GnomeDesktopMonitor : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(desktop.start()) << "run under scripts/with-gnome-session: " << desktop.lastError().toStdString();
    const QSize monitor = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(monitor_.start(desktop, monitor.width(), monitor.height()));
    filler.showFullScreen();
    ASSERT_TRUE(monitor_.waitFor([](const QImage& shown) {
      return colourDistance(shown.pixel(shown.width() / 2, shown.height() / 2), ScreenFiller::kBackground) <= 24 &&
             colourDistance(shown.pixel(shown.width() / 2, shown.height() / 6), ScreenFiller::kBackground) <= 24;
    }));
  }

  // Whether the part `area` of the monitor shows something other than the filler.
  static bool showsOver(const QImage& shown, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y < area.bottom(); y += 4) {
      for (int x = area.left(); x < area.right(); x += 4) {
        if (colourDistance(shown.pixel(x, y), ScreenFiller::kBackground) > 24) ++differing;
      }
    }
    return differing > (area.width() / 4) * (area.height() / 4) / 5;
  }

  GnomeRemoteDesktop desktop{QDBusConnection::sessionBus()};
  GnomeScreen monitor_;
  ScreenFiller filler;
};
using GnomeDesktopMonitorTest = GnomeDesktopMonitor<TempDirTest>;

// The choosers' fallback: counts how often it was used instead of the portal.
class CountingChoosers final : public WorkspaceFileChoosers {
 public:
  explicit CountingChoosers(int& uses) : uses_(uses) {}
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(std::optional<std::filesystem::path>) override {
    ++uses_;
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override {
    ++uses_;
    co_return std::nullopt;
  }

 private:
  int& uses_;
};

using GnomeDesktopFileChooserTest = GnomeDesktopMonitorTest;

// The middle half of the monitor, where GNOME's dialog shows.
QRect middleOfMonitor() {
  const QSize size = QGuiApplication::primaryScreen()->size();
  return {size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2};
}

// The folder the dialog opens in is passed as the portal's current_folder, which
// xdg-desktop-portal takes for OpenFile from version 4 of its interface on; the portal of
// this session (1.16, whose FileChooser is version 3 and names current_folder for SaveFile
// and SaveFiles only) drops it, so the tests do not look where the dialog opened.
TEST_F(GnomeDesktopFileChooserTest, BothChoosersAreGnomesDialogOverTheWindowAndItsCancelChoosesNothing) {
  int fallbackUses = 0;
  PortalFileChoosers choosers(std::make_unique<CountingChoosers>(fallbackUses));
  ASSERT_TRUE(QCoro::waitFor(choosers.portalRuns()));
  const std::filesystem::path exports = dir / "Exports";
  std::filesystem::create_directories(exports);
  const QRect middle = middleOfMonitor();

  // The user sees GNOME's dialog over the window, then presses Escape: its Cancel.
  const auto answerWhenShown = [&](const QString& grabName) {
    QTimer::singleShot(0, [&, grabName] {
      const bool shown = monitor_.waitFor([&](const QImage& picture) { return showsOver(picture, middle); });
      runEventLoopFor(500);  // its list filled
      saveGrabForReview(monitor_.picture(), grabName);
      EXPECT_TRUE(shown) << "GNOME's dialog never showed";
      desktop.tap(keysym::escape);
    });
  };
  answerWhenShown(QStringLiteral("gnome-portal-export-folder-chooser"));
  EXPECT_EQ(QCoro::waitFor(choosers.chooseExportFolder(exports / "Not yet")), std::nullopt);
  ASSERT_TRUE(monitor_.waitFor([&](const QImage& picture) { return !showsOver(picture, middle); }))
      << "the dialog closed";
  answerWhenShown(QStringLiteral("gnome-portal-watermark-chooser"));
  EXPECT_EQ(QCoro::waitFor(choosers.chooseWatermarkImage()), std::nullopt);
  EXPECT_EQ(fallbackUses, 0) << "Qt's own dialog is not used where the portal runs";
  EXPECT_TRUE(monitor_.waitFor([&](const QImage& picture) { return !showsOver(picture, middle); }))
      << "the dialog closed";
}

// Lends `chooser` to a model and keeps every answer it gave.
class AnswerKeepingChoosers final : public WorkspaceFileChoosers {
 public:
  explicit AnswerKeepingChoosers(WorkspaceFileChoosers& chooser) : chooser_(chooser) {}
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) override {
    // Kept as a copy: GCC 12 moves from the vector's element when it is what co_return names.
    std::optional<std::filesystem::path> chosen = co_await chooser_.chooseExportFolder(std::move(startFolder));
    folders.push_back(chosen);
    co_return chosen;
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override {
    std::optional<std::filesystem::path> chosen = co_await chooser_.chooseWatermarkImage();
    images.push_back(chosen);
    co_return chosen;
  }

  std::vector<std::optional<std::filesystem::path>> folders;
  std::vector<std::optional<std::filesystem::path>> images;

 private:
  WorkspaceFileChoosers& chooser_;
};

using GnomeDesktopFileChoiceTest = GnomeDesktopMonitor<ExportModelTest>;

// The user answers GNOME's dialog at the keyboard as in any GTK chooser: Ctrl+L, the path
// typed, Return. What it chose is what the chooser returns and what the workspace takes.
TEST_F(GnomeDesktopFileChoiceTest, AFolderAndAnImageTypedIntoGnomesDialogAreWhatTheWorkspaceTakes) {
  int fallbackUses = 0;
  PortalFileChoosers portal(std::make_unique<CountingChoosers>(fallbackUses));
  ASSERT_TRUE(QCoro::waitFor(portal.portalRuns()));
  AnswerKeepingChoosers kept(portal);
  modelChoosers = &kept;
  auto model = makeExportModel();
  std::filesystem::create_directories(out);
  model->exports().setExportDraftDirectory(out);
  const std::filesystem::path folder = dir / "Chosen Exports";
  std::filesystem::create_directories(folder);
  const std::filesystem::path image = dir / "Logos" / "Mark.png";
  std::filesystem::create_directories(image.parent_path());
  QImage mark(64, 32, QImage::Format_ARGB32);
  mark.fill(Qt::red);
  ASSERT_TRUE(mark.save(QString::fromStdString(image.string()), "PNG"));
  const QRect middle = middleOfMonitor();

  const auto typeWhenShown = [&](const std::filesystem::path& typed, const QString& grabName) {
    QTimer::singleShot(0, [&, typed, grabName] {
      const bool shown = monitor_.waitFor([&](const QImage& picture) { return showsOver(picture, middle); });
      EXPECT_TRUE(shown) << "GNOME's dialog never showed";
      runEventLoopFor(500);  // its list filled, its keys taken
      EXPECT_TRUE(desktop.tapWithControl('l') && desktop.type(QString::fromStdString(typed.string())))
          << desktop.lastError().toStdString();
      runEventLoopFor(500);  // the path shown as typed
      saveGrabForReview(monitor_.picture(), grabName);
      desktop.tap(keysym::returnKey);
    });
  };
  typeWhenShown(folder, QStringLiteral("gnome-portal-export-folder-typed"));
  QCoro::waitFor(model->exports().chooseFolder());
  EXPECT_EQ(kept.folders, std::vector<std::optional<std::filesystem::path>>{folder});
  EXPECT_EQ(model->exports().exportDraftDirectory(), folder);
  ASSERT_TRUE(monitor_.waitFor([&](const QImage& picture) { return !showsOver(picture, middle); }))
      << "the dialog closed";

  typeWhenShown(image, QStringLiteral("gnome-portal-watermark-typed"));
  QCoro::waitFor(model->exports().chooseCustomWatermark());
  EXPECT_EQ(kept.images, std::vector<std::optional<std::filesystem::path>>{image});
  const std::optional<std::string>& imported = model->projectMetadata().watermarkSettings.customImageRelativePath;
  ASSERT_TRUE(imported.has_value());
  EXPECT_EQ(readFile(paths().packageURL / *imported), readFile(image)) << "the chosen image, copied in";
  EXPECT_EQ(fallbackUses, 0) << "Qt's own dialog is not used where the portal runs";
  EXPECT_TRUE(monitor_.waitFor([&](const QImage& picture) { return !showsOver(picture, middle); }))
      << "the dialog closed";
}

}  // namespace
}  // namespace vorna::test
