// The streams of a source shared through the desktop portal, against the sources that started
// them: a stream may outlive its sources, and a stream that gives up on its source lets the
// desktop's stream and session go at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "media/MediaClock.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;

ScreenStreamConfiguration configuration(int width, int height) {
  ScreenStreamConfiguration c;
  c.width = width;
  c.height = height;
  c.minimumFrameIntervalMicroseconds = 1'000'000 / 30;
  return c;
}

ScreenContentFilter filterOf(const portal::PortalChoice& choice) {
  return choice.window ? ScreenContentFilter::window(choice.window->windowID)
                       : ScreenContentFilter::display(choice.display->displayID, choice.display->frame);
}

class PortalSharedSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session"; }
  void TearDown() override { desktop.letStreamsOutliveClose(false); }

  test::TestScreenCastDesktop desktop;
  QDBusConnection bus = QDBusConnection::sessionBus();
};

// The capture services go (the application's window closes) while a live picture's stream
// still runs, and the desktop, not yet done with the closed session, goes on sending: the
// stream tells the sizes it learns to what its sources left behind, never to the sources.
TEST_F(PortalSharedSourceTest, AStreamThatOutlivesItsSourcesGoesOnSafelyWhileItsSourceIsResized) {
  for (const PortalSourceKind kind : {PortalSourceKind::window, PortalSourceKind::display}) {
    SCOPED_TRACE(kind == PortalSourceKind::window ? "a window" : "a display");
    desktop.letStreamsOutliveClose(true);
    auto sources = std::make_unique<portal::PortalScreenSources>(bus);
    const portal::PortalChoice choice = QCoro::waitFor(sources->choose(kind, "outliving"));
    ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
    test::ScreenStreamLog log;
    auto stream = sources->start(filterOf(choice), configuration(640, 480), log.handlers());
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }));

    sources.reset();
    desktop.resizeStreams(200, 150);
    // The stream learnt the new size: its frames show it.
    EXPECT_TRUE(log.waitForFrame([](const ScreenFrame& frame) {
      return frame.info.contentRect && frame.info.contentRect->width() == 200 &&
             frame.info.contentRect->height() == 150;
    }));
    stream.reset();
    desktop.letStreamsOutliveClose(false);
  }
}

// A source that agrees on its stream and sends nothing: the stream says so, and at once, while
// its owner still holds it, the desktop's stream has no reader left and its session is closed.
// The desktop here keeps its streams past the close, so that the reader's own unlinking shows.
TEST_F(PortalSharedSourceTest, AStreamThatGivesUpUnlinksAtOnceAndItsSourceClosesItsSession) {
  desktop.sendFrames(QStringLiteral("silent"));
  desktop.letStreamsOutliveClose(true);
  portal::PortalScreenSources sources(
      bus, portal::PortalSourceBounds{std::chrono::milliseconds(300), std::chrono::milliseconds(600)});
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.openSessions() == 0; }));
  const portal::PortalChoice choice = QCoro::waitFor(sources.choose(PortalSourceKind::display, "given-up"));
  ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
  const uint closes = desktop.sessionCloses();
  test::ScreenStreamLog log;
  auto stream = sources.start(filterOf(choice), configuration(640, 360), log.handlers());
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.streamingStreams() == 1; }));

  EXPECT_EQ(log.waitForStop(), std::optional<std::string>(kScreenDisplaySentNoPictureText));
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.streamingStreams() == 0; }))
      << desktop.streamingStreams() << " desktop streams still read";
  EXPECT_TRUE(test::runEventsUntil([&] { return desktop.sessionCloses() == closes + 1; }));
  EXPECT_EQ(desktop.openSessions(), 0U);
  EXPECT_TRUE(sources.currentContent()->displays.empty());
  stream.reset();
}

// The colour at a point of a BGRA frame.
std::uint32_t rgbAt(const VideoFrame& frame, int x, int y) {
  const std::uint8_t* pixel = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0) + x * 4;
  return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

// Over a still screen the desktop sends its picture once per start of its stream: to the first
// reader, not to one that joins the running stream. A second stream of the source (the other
// slot's live picture, or a take's recorder started right after the slot's live picture
// stopped) starts with the picture the first one had, on the first interval from its frame
// time origin, and the next frames follow one interval apart.
TEST_F(PortalSharedSourceTest, AStreamStartedAfterAnotherHadTheStillPictureStartsWithItOnItsFirstInterval) {
  desktop.sendFrames(QStringLiteral("still"));
  portal::PortalScreenSources sources(
      bus, portal::PortalSourceBounds{std::chrono::seconds(2), std::chrono::milliseconds(600)});
  struct Case {
    const char* what;
    bool firstStillRuns;
  };
  for (const Case c : {Case{"right after the first stopped", false}, Case{"beside the first", true}}) {
    SCOPED_TRACE(c.what);
    const portal::PortalChoice choice = QCoro::waitFor(sources.choose(PortalSourceKind::display, "still"));
    ASSERT_EQ(choice.outcome, PortalOutcome::granted) << choice.failure.toStdString();
    test::ScreenStreamLog first;
    auto firstStream = sources.start(filterOf(choice), configuration(640, 360), first.handlers());
    ASSERT_TRUE(first.waitForFrame([](const ScreenFrame&) { return true; }));
    if (!c.firstStillRuns) firstStream.reset();

    constexpr std::int64_t kInterval = 1'000'000 / 30;
    ScreenStreamConfiguration second = configuration(320, 180);
    second.frameTimeOrigin = MediaClock::nowMicroseconds();
    second.minimumFrameIntervalMicroseconds = kInterval;
    test::ScreenStreamLog log;
    log.keepFrames = true;
    auto stream = sources.start(filterOf(choice), second, log.handlers());
    ASSERT_TRUE(test::runEventsUntil([&] {
      const std::lock_guard guard(log.lock);
      return log.frameCount >= 2 || log.stopMessage;
    }));
    const std::lock_guard guard(log.lock);
    ASSERT_FALSE(log.stopMessage.has_value()) << *log.stopMessage;
    EXPECT_EQ(log.timestamps[0], *second.frameTimeOrigin);
    EXPECT_EQ(log.timestamps[1], *second.frameTimeOrigin + kInterval);
    // The test desktop's four bars, red, green, blue and white, scaled to this stream's size.
    const VideoFrame& picture = log.kept.front();
    const std::uint32_t bars[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
    for (int bar = 0; bar < 4; ++bar) EXPECT_EQ(rgbAt(picture, (2 * bar + 1) * 320 / 8, 90), bars[bar]) << bar;
  }
}

}  // namespace
}  // namespace vorna
