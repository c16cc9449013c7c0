// Takes of displays and windows shared through the desktop portal, through the real recorders
// and recording manager, with the test PulseAudio daemon's microphone; the files read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "PortalTestSession.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;

struct GrantedPermissions : CapturePermissionService {
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return true; }
  bool requestScreenCaptureAccess() override { return true; }
};

bool near(int value, int expected) { return std::abs(value - expected) <= 24; }
bool shows(const test::DecodedFrame& frame, int x, int y, std::uint32_t rgb) {
  return near(frame.r(x, y), (rgb >> 16) & 0xff) && near(frame.g(x, y), (rgb >> 8) & 0xff) &&
         near(frame.b(x, y), rgb & 0xff);
}

class PortalTakeTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session";
  }
  void TearDown() override { test::awaitResult(manager.stopAll()); }

  // Shares a source for `key` (through the desktop's dialog unless a token kept for the key
  // restores it) and binds slot `slot` to it.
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
  GrantedPermissions service;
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
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  const double takeSeconds = static_cast<double>(MediaClock::nowMicroseconds() - started) / 1e6;
  for (const CaptureFileOutcome& file : stopped.files) EXPECT_EQ(file.status, WriterFinishStatus::complete);
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;

  const auto path = store.packageURL() / result.rawAssets[0].relativePath;
  const test::MediaInfo info = test::probeMedia(path);
  ASSERT_TRUE(info.video);
  EXPECT_GE(info.video->duration, takeSeconds - 0.5);
  EXPECT_LE(info.video->duration, takeSeconds + 0.1);
  const std::vector<test::DecodedFrame> decoded = test::decodeVideoFrames(path);
  ASSERT_GE(decoded.size(), 2U);
  // Frames all through the take at its rate of 30 a second, each exactly one interval after
  // the one before (to the file's time base): the still picture is written again and again,
  // and the first one stands from the take's start however long the stream took to start.
  EXPECT_NEAR(static_cast<double>(decoded.size()), info.video->duration / 33'333e-6, 1.0);
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    ASSERT_NEAR(decoded[i].time - decoded[i - 1].time, 33'333e-6, 2e-5) << "frame " << i;
  }
  const std::uint32_t bars[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  for (int bar = 0; bar < 4; ++bar) {
    EXPECT_TRUE(shows(decoded.back(), (2 * bar + 1) * decoded.back().width / 8, decoded.back().height / 2, bars[bar]))
        << "bar " << bar;
  }
}

TEST_F(PortalTakeTest, TheTokenKeptInTheSettingsSharesTheSameSourceAgainWithoutTheDialog) {
  shared(SourceID::source1, PortalSourceKind::window, "kept-window");
  const uint dialogs = desktop.dialogCount();
  desktop.answerDialogWith(QStringLiteral("cancel"));
  portal::PortalScreenSources later(QDBusConnection::sessionBus());
  const portal::PortalChoice again = QCoro::waitFor(later.choose(PortalSourceKind::window, "kept-window"));
  EXPECT_EQ(again.outcome, PortalOutcome::granted);
  EXPECT_EQ(desktop.dialogCount(), dialogs);
  // Another source's key has no token: the desktop asks, and the user cancels.
  const portal::PortalChoice other = QCoro::waitFor(later.choose(PortalSourceKind::window, "never-shared-window"));
  EXPECT_EQ(other.outcome, PortalOutcome::cancelled);
  EXPECT_EQ(desktop.dialogCount(), dialogs + 1);
}

}  // namespace
}  // namespace vorna
