// Screen sharing on a real KDE Plasma session (scripts/with-kde-session): KWin shares its
// windows and its virtual output through KDE's portal backend, whose "Screen Sharing" dialog
// is answered as a user would (KdeDesktop). Takes are recorded through the real recorders and
// recording manager and read back.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "KdeDesktop.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/GrantedCapturePermissions.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/FourColourWindow.hpp"
#include "support/FrameColours.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;
using test::FourColourWindow;
using test::imageOf;
using test::shows;

constexpr double kFrameInterval = 33'333e-6;  // a take's rate: 30 a second, in whole microseconds
constexpr double kTimeBaseRounding = 2e-5;    // of a frame's time in the file, read back in seconds

// Shows a window of `size` titled `title` whose application id is `applicationID` (Qt gives a
// window the application's desktop file name as its id when the window is shown).
std::unique_ptr<FourColourWindow> shownWindow(const QString& applicationID, const QString& title, QSize size) {
  const QString before = QGuiApplication::desktopFileName();
  QGuiApplication::setDesktopFileName(applicationID);
  // Repainted at 60 a second as a live window is: KWin sends a window's picture when it paints.
  auto window = std::make_unique<FourColourWindow>(FourColourWindow::Options{.repaintsPerSecond = 60});
  window->setWindowTitle(title);
  window->setFixedSize(size);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QGuiApplication::setDesktopFileName(before);
  return window;
}

// The screen cast streams on the session's PipeWire, as pw-dump lists them: KWin's, which it
// names "kwin-screencast-" and what it shares, and this process's readers of them.
struct ScreenCastNodes {
  QStringList kwin;
  QStringList readers;
  bool empty() const { return kwin.isEmpty() && readers.isEmpty(); }
  std::string describe() const {
    return (kwin.join(QLatin1Char(',')) + QStringLiteral(" / ") + readers.join(QLatin1Char(','))).toStdString();
  }
};
ScreenCastNodes screenCastNodes() {
  QProcess dump;
  dump.start(QStringLiteral("pw-dump"), {});
  ScreenCastNodes found;
  if (!dump.waitForFinished(10'000)) return {{QStringLiteral("pw-dump did not answer")}, {}};
  for (const QJsonValue& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
    const QJsonObject properties = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
    const QString mediaClass = properties[QStringLiteral("media.class")].toString();
    const QString name = properties[QStringLiteral("media.name")].toString();
    if (mediaClass == QLatin1String("Stream/Output/Video") && name.startsWith(QLatin1String("kwin-screencast-"))) {
      found.kwin.push_back(name);
    }
    // Our readers reach PipeWire through the portal's connections, which PipeWire takes for the
    // portal's own: they are known by the name our streams give themselves.
    if (mediaClass == QLatin1String("Stream/Input/Video") && name == QLatin1String("vorna-screen")) {
      found.readers.push_back(name);
    }
  }
  return found;
}

// The last lines KDE's portal backend logged: what it says of a share it refused.
std::string portalLog() {
  QFile log(QDir(qEnvironmentVariable("VORNA_KDE_SESSION_LOGS")).filePath(QStringLiteral("portal-kde.log")));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).right(2000).toStdString();
}

// The screen cast sessions the portal holds open for this process: the objects under its
// session path for our bus name.
QStringList portalSessions() {
  const QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  QDBusMessage introspect = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"),
      QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender,
      QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(introspect);
  QStringList sessions;
  static const QRegularExpression node(QStringLiteral(R"re(<node name="([^"]+)")re"));
  for (auto match = node.globalMatch(reply.value()); match.hasNext();) sessions.push_back(match.next().captured(1));
  return sessions;
}

class KdeScreenSharingTest : public test::TempDirTest {
 protected:
  static void SetUpTestSuite() { desktop = new test::KdeDesktop; }
  static void TearDownTestSuite() { delete desktop; }

  void SetUp() override {
    test::TempDirTest::SetUp();
    ASSERT_TRUE(desktop->isReady()) << "run under scripts/with-kde-session: " << desktop->lastError().toStdString();
  }
  void TearDown() override { test::awaitResult(manager.stopAll()); }

  // Asks for a source of `kind` and shares the row named `row` in KDE's dialog.
  portal::PortalChoice shared(PortalSourceKind kind, const std::optional<QString>& row, const std::string& key) {
    QFuture<portal::PortalChoice> choice = toFuture(sources.choose(kind, key));
    EXPECT_TRUE(desktop->shareInKdesDialog(row)) << desktop->lastError().toStdString() << "\n" << portalLog();
    EXPECT_TRUE(test::runEventsUntil([&] { return choice.isFinished(); }));
    if (!choice.isFinished()) return {};
    return choice.result();
  }

  CaptureRecordingRequest request(const SourceDefinition& source) {
    CaptureRecordingRequest r;
    r.projectStore = &store;
    r.onFrame = frames.callback();
    r.onInterruption = reports.handler();
    r.source1 = source;
    return r;
  }

  static inline test::KdeDesktop* desktop = nullptr;
  // Short bounds: KWin's virtual output sends nothing to wait for.
  static constexpr portal::PortalSourceBounds kBounds{std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)};

  test::FrameLog frames;
  test::ReportLog reports;
  test::GrantedCapturePermissions service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{service, panes};
  test::LavfiCameraBackend cameras;
  SharedCameraSessionRegistry registry{cameras};
  pulse::PulseMicrophoneBackend microphones;
  portal::PortalScreenSources sources{QDBusConnection::sessionBus(), kBounds};
  LinuxCaptureRecorderFactory platform{{permissions, registry, microphones, sources, sources}};
  CaptureRecordingManager manager{permissions, platform};
  ProjectStorageManager store{dir / "Take.vorna", std::make_shared<PosixFileSystem>()};
};

// A window chosen in KDE's dialog is recorded at its own size, at the take's rate, and shows
// its picture: its four colours up to its edges.
TEST_F(KdeScreenSharingTest, AWindowChosenInKdesDialogIsRecordedAtItsSizeAndRateWithItsPicture) {
  const QSize size(640, 360);
  const auto window = shownWindow(QStringLiteral("four-colours"), QStringLiteral("Four Colours"), size);
  const portal::PortalChoice choice = shared(PortalSourceKind::window, QStringLiteral("Four Colours"), "kde-window");
  ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
  ASSERT_TRUE(choice.window);

  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  source.kind = SourceKind::windowCapture;
  source.displayName = "Window";
  source.windowID = choice.window->windowID;
  // The take's file starts at the instant its start is asked for, and holds its first picture
  // from there: the times are counted from that instant, and a start that a busy machine makes
  // long makes the first frame as much longer.
  QElapsedTimer clock;
  clock.start();
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(request(source)));
  const double untilStarted = clock.elapsed() / 1000.0;
  ASSERT_EQ(result.rawAssets.size(), 1U);
  test::runEventLoopFor(2000);
  const double untilStopAsked = clock.elapsed() / 1000.0;
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  const double untilStopped = clock.elapsed() / 1000.0;
  for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

  const std::filesystem::path path = store.packageURL() / result.rawAssets.front().relativePath;
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->width, size.width());
  EXPECT_EQ(info.video->height, size.height());
  EXPECT_GE(info.video->duration, untilStopAsked - 0.3);
  EXPECT_LE(info.video->duration, untilStopped + 0.1);
  const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
  ASSERT_GE(decoded.size(), 2U);
  // About 30 a second: every frame on the take's intervals (one the writer merged into the frame
  // before, as while the encoder starts, makes that one last whole intervals longer), and once
  // the take runs, a new picture on nearly every interval, as KWin sends one each time the
  // window paints.
  std::string offBeat;
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    const double gap = decoded[i].time - decoded[i - 1].time;
    const double intervals = std::round(gap / kFrameInterval);
    const double longest = i == 1 ? untilStarted + 0.5 : 0.5;
    if (intervals < 1 || gap >= longest || std::abs(gap - intervals * kFrameInterval) > kTimeBaseRounding) {
      offBeat += " " + std::to_string(decoded[i].time) + " s after " + std::to_string(gap) + " s;";
    }
  }
  EXPECT_TRUE(offBeat.empty()) << "frames off the take's intervals:" << offBeat;
  const double lastSecondFrom = decoded.back().time - 1.0 + kFrameInterval / 2;
  const auto lastSecond = std::count_if(decoded.begin(), decoded.end(),
                                        [&](const test::DecodedFrame& frame) { return frame.time > lastSecondFrom; });
  EXPECT_GE(lastSecond, 24) << decoded.size() << " frames over " << info.video->duration << " s";
  test::saveGrabForReview(imageOf(decoded.back()), QStringLiteral("kde-window-take"));
  for (const test::DecodedFrame& frame : decoded) {
    for (const test::ColourProbe& probe : test::kWholeWindowProbes) {
      const int x = static_cast<int>(probe.x * (frame.width - 1));
      const int y = static_cast<int>(probe.y * (frame.height - 1));
      ASSERT_TRUE(shows(frame, x, y, probe.colour)) << "at " << x << "," << y << " of the picture at " << frame.time;
    }
  }
}

// A window is listed under the name the desktop shows for it: its application's desktop entry's
// Name where one exists, else the title KWin gives it, else its application's id.
TEST_F(KdeScreenSharingTest, AWindowIsNamedByItsDesktopEntryElseItsTitleElseItsApplicationID) {
  QSaveFile entry(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/rig-mover-named.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  entry.write("[Desktop Entry]\nType=Application\nName=Rig Mover\nExec=rig-mover\n");
  ASSERT_TRUE(entry.commit());
  struct Case {
    const char* what;
    QString applicationID;
    std::vector<QString> titles;  // of the application's windows; the first is shared
    std::string named;
  };
  const Case cases[] = {
      {"an application with a desktop entry",
       QStringLiteral("rig-mover-named"),
       {QStringLiteral("Named Window")},
       "Rig Mover"},
      {"a window with a title", QStringLiteral("rig-mover"), {QStringLiteral("Rig Mover Window")}, "Rig Mover Window"},
      // KWin tells the application, not the window, of a stream: with two windows of different
      // titles the one shared is not known.
      {"two windows of one application",
       QStringLiteral("rig-mover-twins"),
       {QStringLiteral("First Twin"), QStringLiteral("Second Twin")},
       "rig-mover-twins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<FourColourWindow>> windows;
    for (const QString& title : c.titles) windows.push_back(shownWindow(c.applicationID, title, QSize(320, 180)));
    const portal::PortalChoice choice = shared(PortalSourceKind::window, c.titles.front(), "kde-named-window");
    ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
    ASSERT_TRUE(choice.window);
    EXPECT_EQ(choice.window->title, c.named);
    sources.release("kde-named-window");
  }
}

// KWin's virtual output, on a machine without a render node, agrees on a stream of the display
// and sends no picture. A take of it says so within the bound, and the share is let go at once:
// the portal's session is closed and KWin's stream and our reader leave PipeWire. (A share left
// open there took KWin down at the next pointer move.)
TEST_F(KdeScreenSharingTest, ADisplayThatSendsNoPictureEndsTheSlotWithItsTextAndReleasesTheShare) {
  if (QDir(QStringLiteral("/dev/dri")).exists()) GTEST_SKIP() << "KWin renders its output here";
  // KDE lists "New Virtual Output" first, then the session's output, which it labels with
  // nothing.
  const portal::PortalChoice choice = shared(PortalSourceKind::display, QString(), "kde-display");
  ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
  ASSERT_TRUE(choice.display);
  EXPECT_EQ(portalSessions().size(), 1U);
  EXPECT_EQ(screenCastNodes().kwin.size(), 1U) << screenCastNodes().describe();

  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  source.kind = SourceKind::displayCapture;
  source.displayName = "Display";
  source.displayID = choice.display->displayID;
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(request(source)));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  QElapsedTimer sinceStart;
  sinceStart.start();
  ASSERT_TRUE(test::runEventsUntil([&] { return !reports.reports.empty(); }));
  const qint64 reportedAfter = sinceStart.elapsed();
  EXPECT_EQ(reports.reports.front().slot, SourceID::source1);
  EXPECT_EQ(reports.reports.front().message, kScreenDisplaySentNoPictureText);
  EXPECT_TRUE(reports.reports.front().onMainThread);
  // The bound, and what agreeing on the stream and handing the text over take.
  EXPECT_LE(reportedAfter, kBounds.picture.count() + 1500);

  // Released from the moment the text is given, with the take still running.
  EXPECT_TRUE(test::runEventsUntil([] { return portalSessions().isEmpty(); }, std::chrono::seconds(5)))
      << portalSessions().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(test::runEventsUntil([] { return screenCastNodes().empty(); }, std::chrono::seconds(5)))
      << screenCastNodes().describe();
  // KWin lives on: it still answers, and a pointer moved over the output does not end it.
  ASSERT_TRUE(desktop->click(QPointF(5, 5)));
  test::runEventLoopFor(500);
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")));

  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  for (const CaptureFileOutcome& file : stopped.files) {
    if (file.slot) {
      EXPECT_EQ(file.status, WriterFinishStatus::noFile);
    }
  }
}

// A display asked for again while KDE's dialog is open (KDE's dialog is no modal one of ours, and
// the pickers stay in reach) closes the open dialog: KDE shows one dialog at a time, the
// earlier asks read cancelled and refuse nothing, and the last one shares.
TEST_F(KdeScreenSharingTest, AskingAgainWhileKdesDialogIsOpenLeavesOneDialog) {
  const auto dialogs = [] { return desktop->windows(QStringLiteral("Screen Sharing")).size(); };
  std::vector<QFuture<portal::PortalChoice>> asks;
  for (int ask = 0; ask < 5; ++ask) {
    asks.push_back(toFuture(sources.choose(PortalSourceKind::display, "kde-asked-again")));
    ASSERT_TRUE(test::runEventsUntil([&] { return dialogs() >= 1; })) << "KDE's dialog never showed";
    // Long enough for a second dialog to show, where one would.
    test::runEventLoopFor(700);
    EXPECT_LE(dialogs(), 1U) << "after ask " << ask + 1;
  }
  for (std::size_t ask = 0; ask + 1 < asks.size(); ++ask) {
    EXPECT_TRUE(test::runEventsUntil([&] { return asks[ask].isFinished(); }));
    if (asks[ask].isFinished()) {
      EXPECT_EQ(asks[ask].result().outcome, PortalOutcome::cancelled) << "ask " << ask + 1;
    }
  }
  EXPECT_FALSE(sources.lastDialogCancelled());
  // KDE lists "New Virtual Output" first, then the session's output, which it labels with nothing.
  ASSERT_TRUE(desktop->shareInKdesDialog(QString())) << desktop->lastError().toStdString() << "\n" << portalLog();
  ASSERT_TRUE(test::runEventsUntil([&] { return asks.back().isFinished(); }));
  EXPECT_EQ(asks.back().result().outcome, PortalOutcome::granted) << asks.back().result().failure.toStdString() << "\n"
                                                                  << portalLog();
  EXPECT_EQ(dialogs(), 0U);
  EXPECT_TRUE(test::runEventsUntil([] { return portalSessions().size() == 1; }))
      << portalSessions().join(QLatin1Char(' ')).toStdString();
  sources.release("kde-asked-again");
  EXPECT_TRUE(test::runEventsUntil([] { return portalSessions().isEmpty(); }));
}

// After a take, while nothing records, KWin feeds one reader of the shared window: the slot's
// live picture. The take's stream, stopped, reads no more and is no reader of it.
TEST_F(KdeScreenSharingTest, AfterATakeOnlyTheLivePictureReadsTheWindow) {
  const auto window = shownWindow(QStringLiteral("idle-reader"), QStringLiteral("Idle Reader"), QSize(320, 180));
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureServices capture(CaptureServices::linuxPlatform(kBounds));
  test::ManualWorkspaceClock clock;
  test::FixedStandardFolders folders{dir / "Movies"};
  auto model = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{capture, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Idle.vorna", std::make_shared<PosixFileSystem>()));
  const auto shutDown = qScopeGuard([&] { model.reset(); });
  model->setIsRecordCountdownEnabled(false);
  test::await(model->sources().refreshSourceOptions());
  const CaptureSourceOptions& options = model->sources().sourceOptions();
  const auto chooser = std::find_if(options.begin(), options.end(), [](const CaptureSourceOption& option) {
    return option.displayName == "Choose a Window…";
  });
  ASSERT_NE(chooser, options.end());
  model->sources().selectSource(*chooser, SourceID::source1);
  ASSERT_TRUE(desktop->shareInKdesDialog(QStringLiteral("Idle Reader"))) << desktop->lastError().toStdString();
  ASSERT_TRUE(test::runEventsUntil([&] { return model->source1().kind == SourceKind::windowCapture; }));
  const auto live = [&] { return model->previews().sourcePreviewFrames().contains(SourceID::source1); };
  ASSERT_TRUE(test::runEventsUntil(live));
  EXPECT_EQ(screenCastNodes().readers.size(), 1U) << screenCastNodes().describe();

  for (int take = 1; take <= 2; ++take) {
    SCOPED_TRACE(take);
    test::await(model->take().startRecording());
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    test::runEventLoopFor(1500);
    test::await(model->take().pauseRecording());
    // The live picture is back, and the take's stream is gone from PipeWire.
    model->previews().setSourcePreviewFrames({});
    ASSERT_TRUE(test::runEventsUntil(live));
    test::runEventLoopFor(1000);
    const ScreenCastNodes nodes = screenCastNodes();
    EXPECT_EQ(nodes.readers.size(), 1U) << nodes.describe();
    EXPECT_EQ(nodes.kwin.size(), 1U) << nodes.describe();
  }
}

}  // namespace
}  // namespace vorna
