// Screen capture on a real GNOME session (scripts/with-gnome-session): GNOME Shell shares its
// monitor and its windows through GNOME's portal backend, whose "Screen Share" dialog is
// answered with the session's keyboard, as a user would. Takes are recorded through the real
// recorders and recording manager and read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "ForeignWindowImport.hpp"
#include "GnomeRemoteDesktop.hpp"
#include "GnomeScreen.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/GrantedCapturePermissions.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/ScreenSourcePreviewer.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/XTestWindows.hpp"
#include "capture/portal/PortalParentWindow.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/MediaClock.hpp"
#include "support/BuildPaths.hpp"
#include "support/FourColourWindow.hpp"
#include "support/FrameColours.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;
using test::FourColourWindow;
using test::imageOf;
using test::ScreenFiller;
using test::shows;

constexpr double kFrameInterval = 33'333e-6;  // a screen take's rate: 30 a second, in whole microseconds
constexpr double kTimeBaseRounding = 2e-5;    // of a frame's time in the file, read back in seconds

// One session for every test: the remote desktop that answers GNOME's dialogs, the monitor as
// the screen shows it, and a window of ours that covers the monitor.
class GnomeSessionTest : public test::TempDirTest {
 protected:
  static void SetUpTestSuite() {
    desktop = new test::GnomeRemoteDesktop(QDBusConnection::sessionBus());
    screen = new test::GnomeScreen;
    filler = new ScreenFiller;
    filler->showFullScreen();
    if (!desktop->start()) return;
    screen->start(*desktop, monitorSize().width(), monitorSize().height());
  }
  static void TearDownTestSuite() {
    delete filler;
    delete screen;
    delete desktop;
  }

  void SetUp() override {
    test::TempDirTest::SetUp();
    ASSERT_TRUE(desktop->monitorNode()) << "run under scripts/with-gnome-session: "
                                        << desktop->lastError().toStdString();
    // The window covers the screen, and GNOME's dialog is not up.
    filler->setMoving(false);
    ASSERT_TRUE(screen->waitFor(coveredByFiller)) << "the window never covered the monitor";
  }
  void TearDown() override { test::awaitResult(manager.stopAll()); }

  // Whether `now` differs from `before` over more than a hundredth of the screen, as where a
  // dialog opened.
  static bool changedFrom(const QImage& before, const QImage& now) {
    if (before.size() != now.size()) return true;
    int samples = 0;
    int changed = 0;
    for (int y = 0; y < now.height(); y += 8) {
      for (int x = 0; x < now.width(); x += 8) {
        ++samples;
        if (!shows(now.pixel(x, y), before.pixel(x, y))) ++changed;
      }
    }
    return changed * 100 > samples;
  }

  static bool coveredByFiller(const QImage& shown) {
    for (const QPoint at :
         {QPoint(shown.width() / 2, shown.height() / 2), QPoint(8, 8), QPoint(shown.width() - 8, shown.height() - 8)}) {
      if (!shows(shown.pixel(at), ScreenFiller::kBackground)) return false;
    }
    return true;
  }

  // Answers GNOME's "Screen Share" dialog as a user at the keyboard: waits for it to show,
  // then selects the monitor and shares it. The grabs after each key show where the keyboard
  // focus went.
  static void shareTheMonitorInGnomesDialog() {
    ASSERT_TRUE(screen->waitFor([](const QImage& shown) { return !coveredByFiller(shown); }))
        << "GNOME's dialog never showed";
    test::runEventLoopFor(300);  // the dialog's opening animation
    test::saveGrabForReview(screen->picture(), QStringLiteral("gnome-screen-share-dialog"));
    int step = 0;
    for (const std::uint32_t keysym : kShareKeys) {
      ASSERT_TRUE(desktop->tap(keysym)) << desktop->lastError().toStdString();
      test::runEventLoopFor(100);
      test::saveGrabForReview(screen->picture(), QStringLiteral("gnome-screen-share-dialog-%1").arg(++step));
    }
  }

  // Shares the monitor for `key` through GNOME's dialog; the token is kept for the key.
  SourceDefinition sharedDisplay(const std::string& key) {
    QFuture<portal::PortalChoice> choice = toFuture(sources.choose(PortalSourceKind::display, key));
    shareTheMonitorInGnomesDialog();
    EXPECT_TRUE(test::runEventsUntil([&] { return choice.isFinished(); }));
    SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
    if (!choice.isFinished()) return source;
    EXPECT_EQ(choice.result().outcome, PortalOutcome::granted) << choice.result().failure.toStdString();
    source.kind = SourceKind::displayCapture;
    source.displayName = "Display";
    if (choice.result().display) source.displayID = choice.result().display->displayID;
    return source;
  }

  CaptureRecordingRequest request(const SourceDefinition& display) {
    CaptureRecordingRequest r;
    r.projectStore = &store;
    r.onFrame = frames.callback();
    r.onInterruption = reports.handler();
    r.source1 = display;
    return r;
  }

  // Records `display` for about `seconds`, then stops; the file's path, and the take's length
  // as the test saw it: from the start's answer to the stop's request, and to its answer.
  struct Take {
    std::filesystem::path path;
    double untilStopAsked = 0;
    double untilStopped = 0;
  };
  // With `minimumPictures`, the take goes on past `seconds` until the slot has shown that many
  // pictures: the shell sends a picture only when what it shares is painted.
  Take take(const SourceDefinition& display, int seconds, int minimumPictures = 0) {
    const CaptureRecordingResult result = test::awaitResult(manager.startRecording(request(display)));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(result.rawAssets.size(), 1U);
    if (result.rawAssets.empty()) return {};
    test::runEventLoopFor(seconds * 1000);
    if (minimumPictures > 0) {
      EXPECT_TRUE(test::runEventsUntil([&] { return frames.count(SourceID::source1) >= minimumPictures; }))
          << frames.count(SourceID::source1) << " pictures";
    }
    Take taken{store.packageURL() / result.rawAssets.front().relativePath, clock.elapsed() / 1000.0, 0};
    const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
    taken.untilStopped = clock.elapsed() / 1000.0;
    for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
    return taken;
  }

  // Shares the one window on the screen (one that shows `colour`, the four colours' top left
  // by default) in GNOME's dialog for the key "gnome-" and `what`; none, with a failure, where it
  // was not shared.
  std::optional<ShareableWindow> shareTheOneWindow(const QString& what, QRgb colour = FourColourWindow::kTopLeft) {
    const auto showsTheWindow = [colour](const QImage& shown) {
      for (int y = 0; y < shown.height(); y += 4) {
        for (int x = 0; x < shown.width(); x += 4) {
          if (shows(shown.pixel(x, y), colour)) return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(screen->waitFor(showsTheWindow)) << "the window never showed";
    if (HasFailure()) return std::nullopt;
    test::runEventLoopFor(300);  // the window's opening animation
    const QImage before = screen->picture();

    QFuture<portal::PortalChoice> choice =
        toFuture(sources.choose(PortalSourceKind::window, "gnome-" + what.toStdString()));
    EXPECT_TRUE(screen->waitFor([&](const QImage& shown) { return changedFrom(before, shown); }))
        << "GNOME's dialog never showed";
    if (HasFailure()) return std::nullopt;
    test::runEventLoopFor(300);  // the dialog's opening animation
    test::saveGrabForReview(screen->picture(), QStringLiteral("gnome-%1-share-dialog").arg(what));
    // The window is the list's first row; the shell may list the dialog's own window after it, so
    // the keys go back from the first row to Share rather than on past the rows: Tab focuses
    // (and so selects) the first row, Shift+Tab goes back to "Remember this selection", and once
    // more to Share, the last in the dialog's focus order.
    struct Key {
      std::uint32_t keysym;
      bool shifted;
    };
    constexpr std::array<Key, 4> kShareWindowKeys = {{{test::keysym::tab, false},
                                                      {test::keysym::tab, true},
                                                      {test::keysym::tab, true},
                                                      {test::keysym::space, false}}};
    int step = 0;
    for (const Key& key : kShareWindowKeys) {
      EXPECT_TRUE(desktop->tap(key.keysym, key.shifted)) << desktop->lastError().toStdString();
      test::runEventLoopFor(100);
      test::saveGrabForReview(screen->picture(), QStringLiteral("gnome-%1-share-dialog-%2").arg(what).arg(++step));
    }
    EXPECT_TRUE(test::runEventsUntil([&] { return choice.isFinished(); }));
    if (HasFailure()) return std::nullopt;
    EXPECT_EQ(choice.result().outcome, PortalOutcome::granted) << choice.result().failure.toStdString();
    if (!choice.result().window) ADD_FAILURE() << "no window was chosen";
    return choice.result().window;
  }

  // Chooses the one window on the screen (one that shows the four colours) in GNOME's dialog,
  // previews it as the canvas does, then records it for a second, until it has sent five
  // pictures; checks that the preview, the take and the slot's live picture show it alone and
  // whole, at `pixels`, with the four colours in `content` (in those pixels). `what` names the
  // grabs kept for review.
  void recordsTheWholeWindow(QSize pixels, QRect content, const QString& what) {
    SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
    const std::optional<ShareableWindow> shared = shareTheOneWindow(what);
    if (!shared) return;
    // GNOME names no shared window: it is numbered, so that two are told apart.
    EXPECT_EQ(shared->title, std::optional<std::string>("Window 1"));
    source.kind = SourceKind::windowCapture;
    source.displayName = "Window";
    source.windowID = shared->windowID;
    const QString scale = QString::number(test::gnomeSessionScale());

    // The slot's preview on the canvas, a stream of its own at the size the window is listed at.
    {
      std::optional<QImage> preview;
      ScreenSourcePreviewer previewer(
          source, ScreenPreviewServices{permissions, sources, sources},
          [&](SourceID, const QImage& picture) { preview = picture; }, [](SourceID, const std::string&) {});
      previewer.start({});
      EXPECT_TRUE(test::runEventsUntil([&] { return preview.has_value(); })) << "the preview showed no picture";
      if (!preview) return;
      test::saveGrabForReview(*preview, QStringLiteral("gnome-%1-preview-at-scale-%2").arg(what, scale));
      EXPECT_EQ(livePictureSourceSize(*preview), pixels);
      for (const test::ColourProbe& probe : test::kWholeWindowProbes) {
        const QPoint at = probed(probe, content, pixels, preview->size());
        EXPECT_TRUE(shows(preview->pixel(at), probe.colour)) << "at " << at.x() << "," << at.y() << " of the preview";
      }
      previewer.stop({});
    }

    const Take taken = take(source, 1, 5);
    if (taken.path.empty()) {
      ADD_FAILURE() << "the take has no file";
      return;
    }
    const test::MediaInfo info = test::probeMedia(taken.path);
    EXPECT_TRUE(info.video);
    if (!info.video) return;
    // The file's picture has even sides (its colour is coded at half the size): an odd side
    // gains a row or a column.
    EXPECT_EQ(info.video->width, (pixels.width() + 1) / 2 * 2);
    EXPECT_EQ(info.video->height, (pixels.height() + 1) / 2 * 2);
    const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(taken.path);
    EXPECT_FALSE(decoded.empty());
    if (decoded.empty()) return;
    test::saveGrabForReview(imageOf(decoded.back()), QStringLiteral("gnome-%1-take-at-scale-%2").arg(what, scale));
    // Only the window, whole, in every picture: its four colours up to its edges, nothing of the
    // screen around it.
    int wrong = 0;
    for (const test::DecodedFrame& frame : decoded) {
      for (const test::ColourProbe& probe : test::kWholeWindowProbes) {
        const QPoint at = probed(probe, content, pixels, QSize(frame.width, frame.height));
        const int x = at.x();
        const int y = at.y();
        if (!shows(frame, x, y, probe.colour) && ++wrong <= 3) {
          ADD_FAILURE() << "at " << x << "," << y << " of the picture at " << frame.time;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // The slot's live picture, which the canvas draws, shows the whole window as well.
    const QImage live = frames.last[SourceID::source1];
    EXPECT_FALSE(live.isNull());
    if (live.isNull()) return;
    test::saveGrabForReview(live, QStringLiteral("gnome-%1-live-picture-at-scale-%2").arg(what, scale));
    EXPECT_EQ(livePictureSourceSize(live), pixels);
    for (const test::ColourProbe& probe : test::kWholeWindowProbes) {
      const QPoint at = probed(probe, content, pixels, live.size());
      EXPECT_TRUE(shows(live.pixel(at), probe.colour)) << "at " << at.x() << "," << at.y() << " of the live picture";
    }
  }

  // Where `probe` falls in a picture of `size` that shows a window of `pixels` whose four colours
  // fill `content`.
  static QPoint probed(const test::ColourProbe& probe, QRect content, QSize pixels, QSize size) {
    const double x = content.x() + probe.x * (content.width() - 1);
    const double y = content.y() + probe.y * (content.height() - 1);
    return {static_cast<int>(x * size.width() / pixels.width()), static_cast<int>(y * size.height() / pixels.height())};
  }

  // The monitor of scripts/with-gnome-session (its --monitor), as Qt sees it.
  static QSize monitorSize() { return QGuiApplication::primaryScreen()->size(); }
  // The keys that share the monitor in GNOME's dialog. It opens with the focus on "Remember
  // this selection" (checked); the focus order is that box, the monitor's row (which selects
  // it and enables Share), Cancel, Share.
  static constexpr std::array<std::uint32_t, 4> kShareKeys = {test::keysym::tab, test::keysym::tab, test::keysym::tab,
                                                              test::keysym::space};

  static inline test::GnomeRemoteDesktop* desktop = nullptr;
  static inline test::GnomeScreen* screen = nullptr;
  static inline ScreenFiller* filler = nullptr;

  test::FrameLog frames;
  test::ReportLog reports;
  test::GrantedCapturePermissions service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{service, panes};
  test::LavfiCameraBackend cameras;
  SharedCameraSessionRegistry registry{cameras};
  pulse::PulseMicrophoneBackend microphones;
  portal::PortalScreenSources sources{QDBusConnection::sessionBus()};
  LinuxCaptureRecorderFactory platform{{permissions, registry, microphones, sources, sources}};
  CaptureRecordingManager manager{permissions, platform};
  ProjectStorageManager store{dir / "Take.vorna", std::make_shared<PosixFileSystem>()};
};

TEST_F(GnomeSessionTest, TheDisplayChosenInGnomesDialogRecordsAStillAndAMovingScreenAtTheTakesRate) {
  const SourceDefinition display = sharedDisplay("gnome-display");
  ASSERT_TRUE(display.displayID);

  struct Case {
    const char* what;
    bool moving;
    int seconds;
  };
  const Case cases[] = {{"a still screen", false, 3}, {"a moving screen", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    filler->setMoving(c.moving);
    reports.reports.clear();
    const int livePicturesBefore = frames.count(SourceID::source1);
    // Live pictures keep coming whether the screen changes or not (the take goes on until five a
    // second have come, as a shell slowed by a busy machine paints less often), and nothing is
    // reported.
    const Take taken = take(display, c.seconds, livePicturesBefore + c.seconds * 5);
    const std::filesystem::path& path = taken.path;
    ASSERT_FALSE(path.empty());
    EXPECT_GE(frames.count(SourceID::source1) - livePicturesBefore, c.seconds * 5);
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

    const test::MediaInfo info = test::probeMedia(path);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, monitorSize().width());
    EXPECT_EQ(info.video->height, monitorSize().height());
    // As long as the take, at the take's rate whatever the compositor's pace: a picture every
    // interval, the last one again while the screen is still, each exactly one interval after
    // the one before (to the file's time base), also where the stream's thread was held up. A
    // take of the compositor's pace alone has one picture over a still screen.
    EXPECT_GE(info.video->duration, taken.untilStopAsked - 0.3);
    EXPECT_LE(info.video->duration, taken.untilStopped + 0.1);
    const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
    ASSERT_FALSE(decoded.empty());
    EXPECT_NEAR(decoded.front().time, 0.0, 1e-6);
    // Every frame on the take's intervals. Intervals the writer merged into the frame before
    // (as it does while a new picture waits behind another, e.g. while the encoder starts) make
    // that frame last longer, a whole number of intervals and under half a second; the first
    // frame, which waits for the encoder to open, under a second (533 to 800 ms seen in the
    // sanitizer build on a machine loaded by two test runs).
    int offBeat = 0;
    for (std::size_t i = 1; i < decoded.size(); ++i) {
      const double gap = decoded[i].time - decoded[i - 1].time;
      const double intervals = std::round(gap / kFrameInterval);
      const double longest = i == 1 ? 1.0 : 0.5;
      if (intervals < 1 || gap >= longest || std::abs(gap - intervals * kFrameInterval) > kTimeBaseRounding) {
        if (++offBeat <= 5) ADD_FAILURE() << "frame " << i << " comes " << gap * 1000 << " ms after the one before";
      }
    }
    EXPECT_EQ(offBeat, 0);

    // What the screen showed: the window's colour, with the bar at more than one place when it
    // moves.
    test::saveGrabForReview(imageOf(decoded.back()),
                            QStringLiteral("gnome-take-%1").arg(c.moving ? "moving" : "still"));
    std::set<int> barPlaces;
    for (const test::DecodedFrame& frame : decoded) {
      int barAt = -1;
      for (int x = 0; x < frame.width; x += 8) {
        if (shows(frame, x, frame.height / 2, ScreenFiller::kBar)) {
          barAt = x;
          break;
        }
      }
      if (barAt >= 0) barPlaces.insert(barAt);
      const int clearX = barAt >= frame.width / 2 || barAt < 0 ? frame.width / 4 : 3 * frame.width / 4;
      EXPECT_TRUE(shows(frame, clearX, frame.height / 4, ScreenFiller::kBackground)) << "at " << frame.time;
    }
    if (c.moving) {
      EXPECT_GE(barPlaces.size(), 2U);  // mutter, drawing in software, may be slow to repaint on a busy machine
    } else {
      EXPECT_TRUE(barPlaces.empty());
    }
  }
}

// The workspace stops a slot's live picture right before the take's recorder starts on the same
// display. The shell sends a still screen's picture to a stream only at its start, and the
// take's stream starts afresh: it starts with the picture the live one had, on the take's first
// interval, and the next frame follows one interval later.
TEST_F(GnomeSessionTest, ATakesStreamStartedRightAfterTheLivePictureHasItsFirstFrameOnItsFirstInterval) {
  const SourceDefinition display = sharedDisplay("gnome-live-then-take");
  ASSERT_TRUE(display.displayID);
  const std::optional<ShareableContent> content = sources.currentContent();
  ASSERT_EQ(content->displays.size(), 1U);
  const ScreenContentFilter filter = ScreenContentFilter::display(*display.displayID, content->displays.front().frame);
  ScreenStreamConfiguration configuration;
  configuration.width = monitorSize().width();
  configuration.height = monitorSize().height();
  configuration.minimumFrameIntervalMicroseconds = 1'000'000 / 15;
  {
    test::ScreenStreamLog live;
    auto stream = sources.start(filter, configuration, live.handlers());
    ASSERT_TRUE(live.waitForFrame([](const ScreenFrame&) { return true; }));
  }
  constexpr std::int64_t kInterval = 1'000'000 / 30;
  configuration.minimumFrameIntervalMicroseconds = kInterval;
  configuration.frameTimeOrigin = MediaClock::nowMicroseconds();
  test::ScreenStreamLog take;
  take.keepFrames = true;
  auto stream = sources.start(filter, configuration, take.handlers());
  ASSERT_TRUE(test::runEventsUntil([&] {
    const std::lock_guard guard(take.lock);
    return take.frameCount >= 2 || take.stopMessage;
  }));
  const std::lock_guard guard(take.lock);
  ASSERT_FALSE(take.stopMessage.has_value()) << *take.stopMessage;
  EXPECT_EQ(take.timestamps[0], *configuration.frameTimeOrigin);
  EXPECT_EQ(take.timestamps[1], *configuration.frameTimeOrigin + kInterval);
  // The picture is the screen's: the window that covers it.
  const VideoFrame& first = take.kept.front();
  const std::uint8_t* middle = first.plane(0) + static_cast<std::ptrdiff_t>(first.height() / 2) * first.stride(0) +
                               static_cast<std::ptrdiff_t>(first.width() / 4) * 4;
  EXPECT_TRUE(shows(qRgb(middle[2], middle[1], middle[0]), ScreenFiller::kBackground));
}

// Choosing asks every time: GNOME's dialog shows again for a key whose choice GNOME keeps, so
// that another display or window can be picked. The kept choice restores the display without
// the dialog in another run of the app (a project's own source when it opens).
TEST_F(GnomeSessionTest, ChoosingAlwaysShowsGnomesDialogAndTheKeptChoiceRestoresTheDisplayWithoutIt) {
  sharedDisplay("project/kept-display");
  ASSERT_TRUE(screen->waitFor(coveredByFiller));
  sharedDisplay("project/kept-display");
  ASSERT_TRUE(screen->waitFor(coveredByFiller));

  // Another run of the app: its sources read the token from the settings.
  portal::PortalScreenSources later(QDBusConnection::sessionBus());
  bool dialogShown = false;
  QFuture<portal::PortalChoice> again = toFuture(later.restore(PortalSourceKind::display, "project/kept-display"));
  ASSERT_TRUE(test::runEventsUntil([&] {
    dialogShown = dialogShown || !coveredByFiller(screen->picture());
    return again.isFinished();
  }));
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(again.result().outcome, PortalOutcome::granted) << again.result().failure.toStdString();
  ASSERT_TRUE(again.result().display);

  // It shares the monitor: a take of it shows the window.
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayID = again.result().display->displayID;
  portal::PortalScreenSources& kept = later;
  LinuxCaptureRecorderFactory laterPlatform{{permissions, registry, microphones, kept, kept}};
  CaptureRecordingManager laterManager{permissions, laterPlatform};
  CaptureRecordingRequest r = request(display);
  const CaptureRecordingResult result = test::awaitResult(laterManager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  // Until the take has pictures: over a still screen the shell sends its first one when it
  // next paints.
  ASSERT_TRUE(test::runEventsUntil([&] { return frames.count(SourceID::source1) >= 5; }));
  test::awaitResult(laterManager.stopAll());
  const std::vector<test::DecodedFrame> decoded =
      test::decodeVideoFrames(store.packageURL() / result.rawAssets.front().relativePath);
  ASSERT_FALSE(decoded.empty());
  EXPECT_TRUE(shows(decoded.back(), monitorSize().width() / 2, monitorSize().height() / 2, ScreenFiller::kBackground));
}

// A display is listed and recorded at its size in pixels, which its stream gives: where the
// session scales its framebuffers (a fractional scale) GNOME announces its logical size (1,280 x
// 720 for 1,920 x 1,080 at 1.5), which is also the size its windows are laid out at.
TEST_F(GnomeSessionTest, ADisplayIsListedAndRecordedAtItsSizeInPixels) {
  const SourceDefinition display = sharedDisplay("gnome-display-pixels");
  ASSERT_TRUE(display.displayID);
  const QSize pixels = monitorSize() * (test::gnomeSessionScalesFramebuffers() ? test::gnomeSessionScale() : 1.0);
  const std::optional<ShareableContent> content = sources.currentContent();
  ASSERT_EQ(content->displays.size(), 1U);
  EXPECT_EQ(content->displays.front().frame, Rect(0, 0, pixels.width(), pixels.height()));
  filler->setMoving(true);
  const Take taken = take(display, 1, 5);
  ASSERT_FALSE(taken.path.empty());
  const test::MediaInfo info = test::probeMedia(taken.path);
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->width, pixels.width());
  EXPECT_EQ(info.video->height, pixels.height());
  const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(taken.path);
  ASSERT_FALSE(decoded.empty());
  test::saveGrabForReview(imageOf(decoded.back()),
                          QStringLiteral("gnome-display-take-at-scale-%1").arg(test::gnomeSessionScale()));
  // The screen whole: the window that covers it, up to its corners, where its moving bar may
  // be passing (a tenth of the width, across the screen once a second).
  const test::DecodedFrame& last = decoded.back();
  for (const QPoint at : {QPoint(4, 4), QPoint(last.width - 5, last.height - 5)}) {
    EXPECT_TRUE(shows(last, at.x(), at.y(), ScreenFiller::kBackground) ||
                shows(last, at.x(), at.y(), ScreenFiller::kBar))
        << at.x() << "," << at.y();
  }
}

// GNOME's dialog lists the shell's windows; the one chosen there is recorded alone and whole, at
// its own size in pixels (its logical size times its scale), not the monitor's, and the slot's
// live picture shows it whole too. The filler is hidden meanwhile, so that the list holds one
// window. The session may run at a scale (scripts/with-gnome-session --scale).
TEST_F(GnomeSessionTest, AWindowChosenFromTheShellsListIsRecordedAloneAndWholeAtItsPixelSize) {
  filler->hide();
  const auto showFillerAgain = qScopeGuard([] { filler->showFullScreen(); });
  const QSize size(320, 180);
  // A window of another kind than the filler, with no frame of ours around it.
  FourColourWindow window{FourColourWindow::Options{.frameless = true}};
  window.setWindowTitle(QStringLiteral("Four Colours"));
  window.setFixedSize(size);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // GNOME sends a window's picture when the window paints: it repaints as a live window does.
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
  repaint.start(50);
  const QSize pixels = size * window.devicePixelRatio();
  recordsTheWholeWindow(pixels, QRect(QPoint(), pixels), QStringLiteral("window"));
}

// An X11 window (through Xwayland) draws at scale 1 whatever the monitor's scale. GNOME paints it
// with its frame at the scale of the monitor's framebuffer: where the session scales its
// framebuffers (a fractional scale) at the monitor's scale rounded up (while it tells its region
// at the window's own size), else at its own size. It is previewed and recorded whole at that
// size, but for the frame's translucent outline, a pixel wide, which is left out as a shadow is.
TEST_F(GnomeSessionTest, AWindowOfAnX11ClientIsRecordedWholeAtThePixelSizeTheShellPaintsItAt) {
  const QByteArray display = qgetenv("VORNA_GNOME_SESSION_X11_DISPLAY");
  ASSERT_FALSE(display.isEmpty()) << "run under scripts/with-gnome-session --x11";
  qputenv("XAUTHORITY", qgetenv("VORNA_GNOME_SESSION_XAUTHORITY"));
  filler->hide();
  const auto showFillerAgain = qScopeGuard([] { filler->showFullScreen(); });
  test::XTestWindows x11(display.constData());
  ASSERT_TRUE(x11.connected()) << "no connection to Xwayland at " << display.constData();
  // The four colours as four windows of the server's own painting, in a window of a fixed size
  // (no invisible borders to resize it by) that the shell frames: the frame is shared with it.
  const QSize size(320, 180);
  const auto quarter = [&](QRgb colour, int x, int y, std::optional<xcb_window_t> parent) {
    test::TestWindowSpec spec;
    spec.x = static_cast<std::int16_t>(x);
    spec.y = static_cast<std::int16_t>(y);
    spec.width = static_cast<std::uint16_t>(parent ? size.width() / 2 : size.width());
    spec.height = static_cast<std::uint16_t>(parent ? size.height() / 2 : size.height());
    if (!parent) {
      spec.netWmName = "Four Colours";
      spec.minimumSize = spec.maximumSize = std::pair<std::uint32_t, std::uint32_t>(spec.width, spec.height);
    }
    spec.backgroundPixel = colour & 0xffffff;
    spec.mapped = parent.has_value();
    return x11.create(spec, parent);
  };
  const xcb_window_t window = quarter(FourColourWindow::kTopLeft, 0, 0, std::nullopt);
  quarter(FourColourWindow::kTopRight, size.width() / 2, 0, window);
  quarter(FourColourWindow::kBottomLeft, 0, size.height() / 2, window);
  const xcb_window_t bottomRight = quarter(FourColourWindow::kBottomRight, size.width() / 2, size.height() / 2, window);
  x11.map(window);
  // The window in its frame, as the shell shares it.
  std::optional<std::array<std::int32_t, 4>> framed;
  std::optional<std::array<std::int32_t, 4>> placed;
  ASSERT_TRUE(test::runEventsUntil([&] {
    const std::optional<xcb_window_t> frame = x11.frame(window);
    if (!frame) return false;
    framed = x11.geometry(*frame);
    placed = x11.geometry(window, *frame);
    return framed && placed && (*framed)[3] > size.height();
  })) << "the shell never framed the window";
  // GNOME sends a window's picture when the window paints: it repaints as a live window does.
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, [&] { x11.repaint(bottomRight, FourColourWindow::kBottomRight); });
  repaint.start(50);
  const double scale = test::gnomeSessionScale();
  const int paintScale = test::gnomeSessionScalesFramebuffers() ? static_cast<int>(std::ceil(scale)) : 1;
  const int outline = paintScale;
  const QSize pixels = QSize((*framed)[2], (*framed)[3]) * paintScale - QSize(2 * outline, 2 * outline);
  const QRect content((*placed)[0] * paintScale - outline, (*placed)[1] * paintScale - outline,
                      size.width() * paintScale, size.height() * paintScale);
  recordsTheWholeWindow(pixels, content, QStringLiteral("x11-window"));
}

// A GTK window that draws its own title bar (a header bar), as GNOME's apps do, draws its shadow
// in invisible margins around it, which GNOME shares with the window. The take holds the window
// the user sees: its header bar and its content up to its edges, with no dark band of shadow at
// any side; GTK 3's and GTK 4's alike.
TEST_F(GnomeSessionTest, AWindowThatDrawsItsOwnTitleBarIsRecordedWithoutItsShadowMargins) {
  filler->hide();
  const auto showFillerAgain = qScopeGuard([] { filler->showFullScreen(); });
  static constexpr QRgb kContent = 0x30a050;
  const QString script =
      QString::fromStdString(test::sourceFolder()) + QStringLiteral("/../tests/capture_gnome/csd_window.py");
  const auto showsContent = [](const QImage& shown) {
    for (int y = 0; y < shown.height(); y += 4) {
      for (int x = 0; x < shown.width(); x += 4) {
        if (shows(shown.pixel(x, y), kContent)) return true;
      }
    }
    return false;
  };
  for (const char* gtk : {"3", "4"}) {
    SCOPED_TRACE(std::string("GTK ") + gtk);
    // The window before has gone.
    ASSERT_TRUE(screen->waitFor([&](const QImage& shown) { return !showsContent(shown); }));
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    // Debian's Python, for which python3-gi is installed.
    app.start(QStringLiteral("/usr/bin/python3"),
              {script, QString::fromLatin1(gtk), QStringLiteral("Shadowed %1").arg(gtk), QStringLiteral("320"),
               QStringLiteral("180"), QStringLiteral("30a050")});
    ASSERT_TRUE(app.waitForStarted());
    const auto closeApp = qScopeGuard([&] {
      app.kill();
      app.waitForFinished();
    });
    const QString what = QStringLiteral("gtk%1-window").arg(gtk);
    const std::optional<ShareableWindow> shared = shareTheOneWindow(what, kContent);
    ASSERT_TRUE(shared);
    SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
    source.kind = SourceKind::windowCapture;
    source.displayName = "Window 1";
    source.windowID = shared->windowID;
    frames = test::FrameLog();
    const Take taken = take(source, 1, 5);
    ASSERT_FALSE(taken.path.empty());
    const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(taken.path);
    ASSERT_FALSE(decoded.empty());
    const test::DecodedFrame& last = decoded.back();
    test::saveGrabForReview(imageOf(last),
                            QStringLiteral("gnome-%1-take-at-scale-%2").arg(what).arg(test::gnomeSessionScale()));
    // How far a dark band (the shadow's margin) reaches in from each edge, along the middle.
    const auto dark = [&](int x, int y) {
      const std::size_t at = (static_cast<std::size_t>(y) * last.width + x) * 3;
      return last.rgb[at] < 60 && last.rgb[at + 1] < 60 && last.rgb[at + 2] < 60;
    };
    const auto band = [&](int x, int y, int dx, int dy) {
      int width = 0;
      while (x >= 0 && y >= 0 && x < last.width && y < last.height && dark(x, y)) {
        ++width;
        x += dx;
        y += dy;
      }
      return width;
    };
    const int left = band(0, last.height * 3 / 4, 1, 0);
    const int right = band(last.width - 1, last.height * 3 / 4, -1, 0);
    const int bottom = band(last.width / 2, last.height - 1, 0, -1);
    const int top = band(last.width / 2, 0, 0, 1);
    std::cerr << "GTK " << gtk << " at scale " << test::gnomeSessionScale() << ": " << last.width << " x "
              << last.height << ", bands left " << left << ", right " << right << ", top " << top << ", bottom "
              << bottom << "\n";
    // A row or column the coding blends at the very edge is no band.
    EXPECT_LE(left, 2);
    EXPECT_LE(right, 2);
    EXPECT_LE(top, 2);
    EXPECT_LE(bottom, 2);
    EXPECT_TRUE(shows(last, last.width / 2, last.height * 3 / 4, kContent));
    EXPECT_TRUE(shows(last, 3, last.height * 3 / 4, kContent));
    EXPECT_TRUE(shows(last, last.width - 4, last.height * 3 / 4, kContent));
    EXPECT_TRUE(shows(last, last.width / 2, last.height - 4, kContent));
    sources.release("gnome-" + what.toStdString());
  }
}

// What the session's services logged since `from` (a byte offset), and the log's length.
struct LogTail {
  QString text;
  qint64 end = 0;
};
LogTail sessionLog(const char* name, qint64 from = 0) {
  QFile log(QDir(qEnvironmentVariable("VORNA_GNOME_SESSION_LOGS")).filePath(QString::fromLatin1(name)));
  if (!log.open(QIODevice::ReadOnly)) return {};
  log.seek(from);
  return {QString::fromUtf8(log.readAll()), log.size()};
}

TEST_F(GnomeSessionTest, GnomesDialogBelongsToTheWindowTheUserWorksIn) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("VORNA_GNOME_SESSION_LOGS")) << "run under scripts/with-gnome-session";
  // A shown window is named by the handle mutter gives its exported surface, which another
  // client can import while the name is kept, and no longer once it is let go.
  {
    auto parent = std::make_unique<portal::PortalParentWindow>(filler->windowHandle());
    const QString identifier = parent->identifier();
    ASSERT_TRUE(identifier.startsWith(QLatin1String("wayland:"))) << identifier.toStdString();
    ASSERT_GT(identifier.size(), QStringLiteral("wayland:").size());
    test::ForeignWindowImport imported(identifier.mid(QStringLiteral("wayland:").size()));
    ASSERT_TRUE(imported.imported());
    EXPECT_FALSE(imported.ended());
    parent.reset();
    EXPECT_TRUE(imported.ended(2000));
    test::ForeignWindowImport unknown(QStringLiteral("no-such-handle"));
    EXPECT_TRUE(unknown.ended(2000));  // the compositor does tell
  }

  // No window, or one not shown, is named by nothing, and without waiting for the compositor.
  QWindow neverShown;
  QWindow shownThenHidden;
  shownThenHidden.resize(200, 100);
  shownThenHidden.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shownThenHidden));
  shownThenHidden.hide();
  struct Case {
    const char* what;
    QWindow* window;
  };
  for (const Case& c : {Case{"no window", nullptr}, Case{"a window never shown", &neverShown},
                        Case{"a window shown, then hidden", &shownThenHidden}}) {
    SCOPED_TRACE(c.what);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(portal::PortalParentWindow(c.window).identifier(), QString());
    EXPECT_LT(clock.elapsed(), portal::PortalParentWindow::kHandleWait.count());
  }

  // The request carries the name: GNOME's dialog opens over the window, is answered as ever,
  // and its backend finds the parent it was given (it logs when it cannot use one).
  const LogTail before = sessionLog("portal-gnome.log");
  const SourceDefinition display = sharedDisplay("parented-display");
  ASSERT_TRUE(display.displayID);
  const Take taken = take(display, 1);
  ASSERT_FALSE(taken.path.empty());
  EXPECT_FALSE(test::decodeVideoFrames(taken.path).empty());
  const QString logged = sessionLog("portal-gnome.log", before.end).text;
  for (const char* complaint :
       {"Unhandled parent window type", "Failed to associate portal window", "Failed to set portal window transient"}) {
    EXPECT_FALSE(logged.contains(QLatin1String(complaint))) << logged.toStdString();
  }
}

// Last: GNOME's portal backend is ended here, and the bus starts it again only when asked.
TEST_F(GnomeSessionTest, TheBackendGoingAwayMidTakeEndsTheSlotWithItsTextAndKeepsTheTake) {
  const SourceDefinition display = sharedDisplay("ended-display");
  ASSERT_TRUE(display.displayID);
  filler->setMoving(true);
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(request(display)));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  QElapsedTimer sinceStart;  // the take has begun by now
  sinceStart.start();
  ASSERT_TRUE(test::runEventsUntil([&] { return frames.count(SourceID::source1) >= 10; }));
  const double tenthPictureAt = static_cast<double>(sinceStart.elapsed()) / 1000;

  // GNOME's backend ends; mutter ends the screen casts it asked for and removes their nodes.
  const QDBusReply<uint> backend = QDBusConnection::sessionBus().interface()->servicePid(
      QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
  ASSERT_TRUE(backend.isValid());
  ASSERT_EQ(::kill(static_cast<pid_t>(backend.value()), SIGTERM), 0);
  ASSERT_TRUE(test::runEventsUntil([&] { return !reports.reports.empty(); }));
  EXPECT_EQ(reports.reports.front().slot, SourceID::source1);
  EXPECT_EQ(reports.reports.front().message, "The display is no longer available.");
  EXPECT_TRUE(reports.reports.front().onMainThread);

  test::awaitResult(manager.stopAll());
  const test::MediaInfo info = test::probeMedia(store.packageURL() / result.rawAssets.front().relativePath);
  ASSERT_TRUE(info.video);
  // The take is kept up to where the slot ended: it plays at least to the tenth live picture.
  // Its frames are not counted against the live pictures: those count the pictures the source
  // repeated too, which a writer that is behind keeps as the frame before lasting longer.
  EXPECT_GE(info.video->frameCount, 2);
  EXPECT_GE(info.video->duration, tenthPictureAt - 1.0 / 30);
}

}  // namespace
}  // namespace vorna
