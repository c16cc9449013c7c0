// Takes of displays and windows shared through the desktop portal, through the real recorders
// and recording manager, with the test PulseAudio daemon's microphone; the files read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <memory>

#include "PortalTestSession.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/GrantedCapturePermissions.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/MediaClock.hpp"
#include "support/FrameColours.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;
using test::shows;

// What a reader must never show: the test desktop's colour outside a window's crop region.
constexpr std::uint32_t kNeverShown = 0xff00ff;
constexpr std::uint32_t kBars[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

// The first picture of a chosen source, which gives its size, is waited for long enough for a
// busy machine: it comes at once from every source that sends pictures.
constexpr portal::PortalSourceBounds kPatientBounds{std::chrono::seconds(10), std::chrono::seconds(10)};

class PortalTakeTest : public test::TempDirTest {
 protected:
  explicit PortalTakeTest(portal::PortalSourceBounds bounds = kPatientBounds)
      : sources{QDBusConnection::sessionBus(), bounds} {}

  void SetUp() override {
    test::TempDirTest::SetUp();
    ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session";
  }
  void TearDown() override { test::awaitResult(manager.stopAll()); }

  // Shares a source for `key` through the desktop's dialog and binds slot `slot` to it.
  SourceDefinition shared(SourceID slot, PortalSourceKind kind, const std::string& key) {
    const portal::PortalChoice choice = QCoro::waitFor(sources.choose(kind, key));
    EXPECT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
    SourceDefinition source = SourceDefinition::placeholder(slot);
    if (kind == PortalSourceKind::display) {
      source.kind = SourceKind::displayCapture;
      source.displayName = "Display";
      if (choice.display) source.displayID = choice.display->displayID;
    } else {
      source.kind = SourceKind::windowCapture;
      source.displayName = "Window";
      if (choice.window) source.windowID = choice.window->windowID;
    }
    return source;
  }

  CaptureRecordingRequest request() {
    CaptureRecordingRequest r;
    r.projectStore = &store;
    r.onFrame = frames.callback();
    r.onInterruption = reports.handler();
    r.onAudioInterruption = audioReports.handler();
    r.audioInput = AudioInputDefinition{test::kTestMicrophone, "Test Sine"};
    return r;
  }

  test::TestScreenCastDesktop desktop;
  test::FrameLog frames;
  test::ReportLog reports;
  test::AudioReportLog audioReports;
  test::GrantedCapturePermissions service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{service, panes};
  test::LavfiCameraBackend cameras;
  SharedCameraSessionRegistry registry{cameras};
  pulse::PulseMicrophoneBackend microphones;
  portal::PortalScreenSources sources;
  LinuxCaptureRecorderFactory platform{{permissions, registry, microphones, sources, sources}};
  CaptureRecordingManager manager{permissions, platform};
  ProjectStorageManager store{dir / "Take.vorna", std::make_shared<PosixFileSystem>()};
};

TEST_F(PortalTakeTest, ATakeOfASharedDisplayAndASharedWindowIsReadBackWithItsSoundAlongside) {
  auto r = request();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "take-display");
  r.source2 = shared(SourceID::source2, PortalSourceKind::window, "take-window");
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 2U);
  ASSERT_TRUE(result.audioAsset);
  ASSERT_TRUE(
      test::waitUntil([&] { return frames.count(SourceID::source1) >= 30 && frames.count(SourceID::source2) >= 30; }));
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

  const auto audio = test::probeMedia(store.packageURL() / result.audioAsset->relativePath);
  ASSERT_TRUE(audio.audio);
  struct Expected {
    const char* what;
    int width;
    int height;
  };
  const Expected expected[] = {{"the display", 640, 360}, {"the window", 320, 240}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].what);
    const auto path = store.packageURL() / result.rawAssets[i].relativePath;
    const test::MediaInfo info = test::probeMedia(path);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, expected[i].width);
    EXPECT_EQ(info.video->height, expected[i].height);
    EXPECT_GE(info.video->frameCount, 20);
    // Picture and sound start together, as on X11: within one frame.
    EXPECT_LE(std::abs(info.video->startTime - audio.audio->startTime), 1.0 / 30 + 1e-6);
    const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
    ASSERT_FALSE(decoded.empty());
    const test::DecodedFrame& last = decoded.back();
    test::saveGrabForReview(QImage(last.rgb.data(), last.width, last.height, last.width * 3, QImage::Format_RGB888),
                            QStringLiteral("portal-take-%1").arg(i == 0 ? "display" : "window"));
    const std::uint32_t bars[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
    for (int bar = 0; bar < 4; ++bar) {
      EXPECT_TRUE(shows(last, (2 * bar + 1) * last.width / 8, last.height / 2, bars[bar])) << "bar " << bar;
    }
  }
}

TEST_F(PortalTakeTest, SharingStoppedMidTakeIsReportedPerSlotAndTheTakeKeepsItsMedia) {
  auto r = request();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "take-display");
  r.source2 = shared(SourceID::source2, PortalSourceKind::window, "take-window");
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 2U);
  ASSERT_TRUE(
      test::waitUntil([&] { return frames.count(SourceID::source1) >= 15 && frames.count(SourceID::source2) >= 15; }));
  desktop.stopSharing();
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 2; }));
  std::map<SourceID, std::string> texts;
  for (const auto& report : reports.reports) {
    EXPECT_TRUE(report.onMainThread);
    texts[report.slot] = report.message;
  }
  EXPECT_EQ(texts[SourceID::source1], "The display is no longer available.");
  EXPECT_EQ(texts[SourceID::source2], "The window was closed.");
  // The sharing is over: the sources leave the content.
  EXPECT_TRUE(test::runEventsUntil([&] {
    const auto content = sources.currentContent();
    return content->displays.empty() && content->windows.empty();
  }));

  test::awaitResult(manager.stopAll());
  for (const auto& asset : result.rawAssets) {
    const test::MediaInfo info = test::probeMedia(store.packageURL() / asset.relativePath);
    ASSERT_TRUE(info.video);
    EXPECT_GE(info.video->frameCount, 10);
  }
}

TEST_F(PortalTakeTest, AStillScreenIsRecordedAtTheTakesRateForTheWholeTakeAndStaysLive) {
  // The desktop sends the picture when sharing starts and never again, as over a still screen.
  desktop.sendFrames(QStringLiteral("still"));
  auto r = request();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "still-display");
  const std::int64_t started = MediaClock::nowMicroseconds();
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  // The live picture goes on too: about a second and a half of it.
  EXPECT_TRUE(test::waitUntil([&] { return frames.count(SourceID::source1) >= 45; }, 10'000));
  // The take ends when the stop is asked for; closing its files after that takes what it takes.
  const double takeSeconds = static_cast<double>(MediaClock::nowMicroseconds() - started) / 1e6;
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

  const auto path = store.packageURL() / result.rawAssets[0].relativePath;
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.video);
  EXPECT_GE(info.video->duration, takeSeconds - 0.5);
  EXPECT_LE(info.video->duration, takeSeconds + 0.1);
  const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
  ASSERT_GE(decoded.size(), 2U);
  // Frames all through the take on its intervals of a 30th of a second (to the file's time
  // base): the still picture is written again and again, and the first one stands from the
  // take's start however long the stream took to start. Intervals the writer merged into the
  // frame before (as it does while a new picture waits behind another) make that frame last a
  // whole number of intervals, under half a second.
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    const double gap = decoded[i].time - decoded[i - 1].time;
    const double intervals = std::round(gap / 33'333e-6);
    ASSERT_TRUE(intervals >= 1 && gap < 0.5) << "frame " << i << " comes " << gap * 1000 << " ms after";
    ASSERT_NEAR(gap, intervals * 33'333e-6, 2e-5) << "frame " << i;
  }
  const std::uint32_t bars[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  for (int bar = 0; bar < 4; ++bar) {
    EXPECT_TRUE(shows(decoded.back(), (2 * bar + 1) * decoded.back().width / 8, decoded.back().height / 2, bars[bar]))
        << "bar " << bar;
  }
}

// The workspace stops a slot's live picture right before the take's recorder starts on the
// same source. Over a still screen the desktop sends nothing new to the take's stream, which
// joins before the live picture's has quite gone: the take starts with the picture the live one
// had, and records it to the stop without a word of a missing picture.
TEST_F(PortalTakeTest, ATakeStartedRightAfterTheLivePictureOfAStillScreenRecordsThatPicture) {
  desktop.sendFrames(QStringLiteral("still"));
  auto r = request();
  // The screen's recorder starts right at the take's start, as in the workspace, where the
  // microphone is open before it (a microphone opened with the take starts the screen later).
  r.audioInput.reset();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "live-then-take");
  {
    test::ScreenStreamLog live;
    ScreenStreamConfiguration configuration;
    configuration.width = 640;
    configuration.height = 360;
    configuration.minimumFrameIntervalMicroseconds = 1'000'000 / 15;
    const std::optional<ShareableContent> content = sources.currentContent();
    ASSERT_EQ(content->displays.size(), 1U);
    auto stream = sources.start(ScreenContentFilter::display(*r.source1.displayID, content->displays.front().frame),
                                configuration, live.handlers());
    ASSERT_TRUE(live.waitForFrame([](const ScreenFrame&) { return true; }));
  }
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(SourceID::source1) >= 15; }, 10'000));
  test::awaitResult(manager.stopAll());
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

  const std::vector<test::DecodedFrame> decoded =
      test::decodeVideoFrames(store.packageURL() / result.rawAssets[0].relativePath);
  ASSERT_GE(decoded.size(), 2U);
  EXPECT_NEAR(decoded.front().time, 0.0, 1e-6);
  for (int bar = 0; bar < 4; ++bar) {
    EXPECT_TRUE(
        shows(decoded.front(), (2 * bar + 1) * decoded.front().width / 8, decoded.front().height / 2, kBars[bar]))
        << "bar " << bar;
  }
}

// Screen sources that go while a choice is under way (the workspace closed just after the
// desktop's answer, while the chosen source is read for its size) end the choice as cancelled,
// and the choice touches nothing of them after.
TEST_F(PortalTakeTest, AChoiceThatOutlivesItsSourcesEndsAsCancelled) {
  // A display that sends no picture is read for its size until the bound.
  desktop.sendFrames(QStringLiteral("silent"));
  auto doomed = std::make_unique<portal::PortalScreenSources>(
      QDBusConnection::sessionBus(), portal::PortalSourceBounds{std::chrono::seconds(3), std::chrono::seconds(3)});
  const uint dialogs = desktop.dialogCount();
  QCoro::Task<portal::PortalChoice> choosing = doomed->choose(PortalSourceKind::display, "outlived-display");
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.dialogCount() > dialogs; }));
  // The answer comes at once; the source is being read.
  test::runEventLoopFor(300);
  doomed.reset();
  const portal::PortalChoice choice = QCoro::waitFor(std::move(choosing));
  EXPECT_EQ(choice.outcome, PortalOutcome::cancelled);
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
}

// The token kept for a key restores its source in another run of the application without the
// dialog; a key with none kept asks nothing; a token the desktop no longer knows makes it ask,
// and closing that dialog forgets the token and refuses nothing.
TEST_F(PortalTakeTest, TheTokenKeptInTheSettingsRestoresTheSameSourceWithoutTheDialog) {
  shared(SourceID::source1, PortalSourceKind::window, "project/kept-window");
  const uint dialogs = desktop.dialogCount();
  desktop.answerDialogWith(QStringLiteral("cancel"));
  portal::PortalScreenSources later(QDBusConnection::sessionBus());
  const portal::PortalChoice again = QCoro::waitFor(later.restore(PortalSourceKind::window, "project/kept-window"));
  EXPECT_EQ(again.outcome, PortalOutcome::granted);
  EXPECT_TRUE(again.window.has_value());
  EXPECT_EQ(desktop.dialogCount(), dialogs);
  // Another key has no token: nothing is asked.
  const portal::PortalChoice other = QCoro::waitFor(later.restore(PortalSourceKind::window, "project/never-shared"));
  EXPECT_EQ(other.outcome, PortalOutcome::cancelled);
  EXPECT_EQ(desktop.dialogCount(), dialogs);

  portal::PortalRestoreTokens tokens;
  tokens.setToken("project/stale", PortalSourceKind::display, QStringLiteral("0b5e2a8c-1f3d-4c6e-9a7b-2d4f6e8a0c1e"));
  const portal::PortalChoice stale = QCoro::waitFor(later.restore(PortalSourceKind::display, "project/stale"));
  EXPECT_EQ(stale.outcome, PortalOutcome::cancelled);
  EXPECT_EQ(desktop.dialogCount(), dialogs + 1);
  EXPECT_FALSE(tokens.token("project/stale", PortalSourceKind::display).has_value());
  EXPECT_FALSE(later.lastDialogCancelled());
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// Whether `frame` shows the test pattern's four bars across its middle and nothing of what lies
// outside the source's crop region at its edges.
void expectBarsAlone(const test::DecodedFrame& frame) {
  for (int bar = 0; bar < 4; ++bar) {
    EXPECT_TRUE(shows(frame, (2 * bar + 1) * frame.width / 8, frame.height / 2, kBars[bar])) << "bar " << bar;
  }
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{frame.width - 1, frame.height - 1},
                             std::pair{frame.width / 8, 0}, std::pair{frame.width * 7 / 8, frame.height - 1}}) {
    EXPECT_FALSE(shows(frame, x, y, kNeverShown)) << x << "," << y;
  }
}

// KDE tells nothing of what it shares but its kind (no size, no position, no names); GNOME
// gives a window its monitor's size and crops the window out of buffers of that size. Either
// way the window is listed at its own size, named as the desktop names it, and a take of it is
// the window's size and shows the window alone.
TEST_F(PortalTakeTest, ATakeOfSourcesSharedAsKdeAndGnomeShareThemHasTheirOwnSizeAndPicture) {
  const std::filesystem::path data(qEnvironmentVariable("XDG_DATA_HOME").toStdString());
  ASSERT_FALSE(data.empty()) << "run under scripts/with-portal-session";
  test::writeFile(data / "applications/org.vorna.TestClock.desktop", "[Desktop Entry]\nName=Test Clock\n");
  struct Case {
    const char* what;
    const char* desktop;
    const char* pixels;
    const char* displayName;
    const char* windowName;
    QSize announcedDisplay;  // empty: the display's own size
  };
  // GNOME names no window: it is numbered. At a fractional scale it announces a display at its
  // logical size, and the display is listed and recorded at its pixels' size all the same.
  const Case cases[] = {
      {"KDE, with KWin's stream names, in BGRA", "kde", "BGRA", "Display", "Test Clock", {}},
      {"GNOME", "gnome", "BGRx", "Built-in Display", "Window 1", {}},
      {"GNOME at scale 1.5", "gnome", "BGRx", "Built-in Display", "Window 1", QSize(427, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.answerAs(QString::fromLatin1(c.desktop));
    desktop.sendPixels(QString::fromLatin1(c.pixels));
    desktop.setWindowSize(250, 250);
    desktop.setWindowApplication(QStringLiteral("org.vorna.TestClock"));
    desktop.announceDisplaySize(c.announcedDisplay.width(), c.announcedDisplay.height());
    const std::string key = c.what;
    const portal::PortalChoice display = QCoro::waitFor(sources.choose(PortalSourceKind::display, key + "-display"));
    const portal::PortalChoice window = QCoro::waitFor(sources.choose(PortalSourceKind::window, key + "-window"));
    ASSERT_TRUE(display.display && window.window);
    EXPECT_EQ(display.display->frame, Rect(0, 0, 640, 360));
    EXPECT_EQ(display.name.value_or("Display"), c.displayName);
    EXPECT_EQ(window.window->frame, Rect(0, 0, 250, 250));
    EXPECT_EQ(window.window->title, c.windowName);
    const auto options = CaptureSourceCatalog::screenSourceOptions(*sources.currentContent());
    EXPECT_TRUE(std::any_of(options.begin(), options.end(), [&](const CaptureSourceOption& option) {
      return option.windowID == window.window->windowID && option.displayName == c.windowName;
    }));

    auto r = request();
    r.source1 = SourceDefinition::placeholder(SourceID::source1);
    r.source1.kind = SourceKind::displayCapture;
    r.source1.displayID = display.display->displayID;
    r.source2 = SourceDefinition::placeholder(SourceID::source2);
    r.source2.kind = SourceKind::windowCapture;
    r.source2.windowID = window.window->windowID;
    const int before1 = frames.count(SourceID::source1);
    const int before2 = frames.count(SourceID::source2);
    const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
    ASSERT_EQ(result.rawAssets.size(), 2U);
    ASSERT_TRUE(test::waitUntil([&] {
      return frames.count(SourceID::source1) >= before1 + 10 && frames.count(SourceID::source2) >= before2 + 10;
    }));
    test::awaitResult(manager.stopAll());
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;
    const std::pair<int, int> sizes[] = {{640, 360}, {250, 250}};
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "the display" : "the window");
      const auto path = store.packageURL() / result.rawAssets[i].relativePath;
      const test::MediaInfo info = test::probeMedia(path);
      ASSERT_TRUE(info.video);
      EXPECT_EQ(info.video->width, sizes[i].first);
      EXPECT_EQ(info.video->height, sizes[i].second);
      const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
      ASSERT_FALSE(decoded.empty());
      const test::DecodedFrame& last = decoded.back();
      test::saveGrabForReview(QImage(last.rgb.data(), last.width, last.height, last.width * 3, QImage::Format_RGB888),
                              QStringLiteral("portal-take-%1-%2").arg(c.desktop, i == 0 ? "display" : "window"));
      expectBarsAlone(last);
    }
    sources.release(key + "-display");
    sources.release(key + "-window");
  }
}

// A window resized while a stream reads it is listed at its new size: KDE offers the new size
// as a new format, GNOME moves the crop region in its monitor's buffers.
TEST_F(PortalTakeTest, AResizedWindowIsListedAtItsNewSize) {
  for (const char* desktopName : {"kde", "gnome"}) {
    SCOPED_TRACE(desktopName);
    desktop.answerAs(QString::fromLatin1(desktopName));
    desktop.setWindowSize(250, 250);
    const std::string key = std::string("resized-") + desktopName;
    const portal::PortalChoice chosen = QCoro::waitFor(sources.choose(PortalSourceKind::window, key));
    ASSERT_TRUE(chosen.window.has_value());
    const std::uint32_t id = chosen.window->windowID;
    const auto listedFrame = [&] {
      const std::optional<ShareableContent> content = sources.currentContent();
      for (const ShareableWindow& shown : content->windows) {
        if (shown.windowID == id) return shown.frame;
      }
      return Rect();
    };
    EXPECT_EQ(listedFrame(), Rect(0, 0, 250, 250));
    test::ScreenStreamLog log;
    ScreenStreamConfiguration configuration;
    configuration.width = 250;
    configuration.height = 250;
    auto stream = sources.start(ScreenContentFilter::window(id), configuration, log.handlers());
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }).has_value());
    desktop.resizeStreams(200, 150);
    EXPECT_TRUE(test::runEventsUntil([&] { return listedFrame() == Rect(0, 0, 200, 150); })) << listedFrame().width();
    stream->stop();
    // The desktop resizes every source it shares: this one goes first.
    sources.release(key);
  }
}

// Sources whose streams are agreed and then send nothing, waited for briefly.
class PortalSilentTakeTest : public PortalTakeTest {
 protected:
  PortalSilentTakeTest()
      : PortalTakeTest(portal::PortalSourceBounds{std::chrono::milliseconds(300), std::chrono::milliseconds(600)}) {}
};

// A desktop that agrees on a stream and never sends a picture (KDE's virtual output): the take
// says of the display's slot that the desktop sent no picture; the window's slot waits for its
// window's first picture (a desktop sends none of a window behind others) and says nothing.
// Neither writes a file.
TEST_F(PortalSilentTakeTest, ATakeOfSourcesThatSendNoPictureSaysSoOfTheDisplayAndWaitsForTheWindow) {
  desktop.sendFrames(QStringLiteral("silent"));
  // With no picture to tell it, a display is listed at the size of the format agreed, its size in
  // pixels, also where GNOME announces its logical size (at a fractional scale).
  desktop.answerAs(QStringLiteral("gnome"));
  desktop.announceDisplaySize(427, 240);
  shared(SourceID::source1, PortalSourceKind::display, "silent-scaled-display");
  ASSERT_EQ(sources.currentContent()->displays.size(), 1U);
  EXPECT_EQ(sources.currentContent()->displays.front().frame, Rect(0, 0, 640, 360));
  sources.release("silent-scaled-display");
  ASSERT_TRUE(test::runEventsUntil([&] { return sources.currentContent()->displays.empty(); }));
  desktop.announceDisplaySize(0, 0);
  // KDE tells no size.
  desktop.answerAs(QStringLiteral("kde"));
  auto r = request();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "silent-display");
  r.source2 = shared(SourceID::source2, PortalSourceKind::window, "silent-window");
  const std::optional<ShareableContent> content = sources.currentContent();
  ASSERT_EQ(content->displays.size(), 1U);
  EXPECT_EQ(content->displays.front().frame, Rect(0, 0, 640, 360));
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 2U);
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }, 10'000));
  // Well past the window's bound.
  test::runEventLoopFor(1500);
  ASSERT_EQ(reports.reports.size(), 1U);
  EXPECT_EQ(reports.reports.front().slot, SourceID::source1);
  EXPECT_EQ(reports.reports.front().message, "The desktop sent no picture of the display.");
  // The window is still shared.
  EXPECT_EQ(sources.currentContent()->windows.size(), 1U);
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  for (const CaptureFileOutcome& file : stopped.files) {
    if (file.slot) {
      EXPECT_EQ(file.status, WriterFinishStatus::noFile);
    }
  }
  EXPECT_EQ(frames.count(SourceID::source1) + frames.count(SourceID::source2), 0);
}

// A window the desktop sends no picture of yet (GNOME's, behind other windows): the take starts
// beside a display that sends, says nothing of the window, and records the window from its first
// picture once the desktop sends it; the display is recorded throughout.
TEST_F(PortalSilentTakeTest, ATakeOfAWindowThatSendsNoPictureYetRecordsItFromItsFirstPicture) {
  auto r = request();
  r.source1 = shared(SourceID::source1, PortalSourceKind::display, "waiting-display");
  desktop.sendFrames(QStringLiteral("silent"));
  r.source2 = shared(SourceID::source2, PortalSourceKind::window, "waiting-window");
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 2U);
  // Well past the bounds.
  test::runEventLoopFor(1500);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;
  EXPECT_EQ(frames.count(SourceID::source2), 0);
  EXPECT_GT(frames.count(SourceID::source1), 0);
  desktop.sendPictures();
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(SourceID::source2) >= 10; }));
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;
  for (const RawRecordingAsset& asset : result.rawAssets) {
    SCOPED_TRACE(asset.relativePath);
    const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(store.packageURL() / asset.relativePath);
    ASSERT_FALSE(decoded.empty());
    // The window's first frame is its first picture.
    expectBarsAlone(decoded.front());
    expectBarsAlone(decoded.back());
  }
}

}  // namespace
}  // namespace vorna
