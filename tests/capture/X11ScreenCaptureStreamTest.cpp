// The X11 screen stream against the real X server of the test run. Other test processes
// share the server, so each test reads only its own windows, placed away from the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "EventLoopWait.hpp"
#include "ScreenStreamLog.hpp"
#include "XTestWindows.hpp"
#include "capture/x11/ScreenGrabberReserve.hpp"
#include "capture/x11/ShareableContentReader.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna {
namespace {

using test::TestWindowSpec;
using test::XTestWindows;

constexpr std::uint32_t kRed = 0xd02010;
constexpr std::uint32_t kGreen = 0x10c040;
constexpr std::uint32_t kBlue = 0x2030e0;

std::uint32_t rgbAt(const VideoFrame& frame, int x, int y) {
  std::uint32_t value;
  std::memcpy(&value, frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0) + x * 4, 4);
  return value & 0xffffff;
}

using StreamLog = test::ScreenStreamLog;

ScreenStreamConfiguration configuration(int width, int height) {
  ScreenStreamConfiguration c;
  c.width = width;
  c.height = height;
  c.minimumFrameIntervalMicroseconds = 1'000'000 / 30;
  c.queueDepth = 3;
  return c;
}

class X11ScreenCaptureStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(x.connected()) << "no X server at DISPLAY"; }

  // A red window with a green square at (20, 30) of 50 x 40.
  xcb_window_t paintedWindow(std::int16_t left, std::int16_t top, std::uint16_t width, std::uint16_t height) {
    TestWindowSpec spec;
    spec.x = left;
    spec.y = top;
    spec.width = width;
    spec.height = height;
    spec.backgroundPixel = kRed;
    const xcb_window_t window = x.create(spec);
    TestWindowSpec square;
    square.x = 20;
    square.y = 30;
    square.width = 50;
    square.height = 40;
    square.backgroundPixel = kGreen;
    x.create(square, window);
    x.sync();
    return window;
  }

  x11::X11ScreenCaptureStreamFactory factory;
  XTestWindows x;
  StreamLog log;
};

TEST_F(X11ScreenCaptureStreamTest, WindowIsCapturedEvenWhenCovered) {
  const xcb_window_t window = paintedWindow(1500, 60, 200, 150);
  TestWindowSpec cover;
  cover.x = 1450;
  cover.y = 40;
  cover.width = 150;
  cover.height = 120;
  cover.backgroundPixel = kBlue;
  x.create(cover);
  x.sync();

  auto stream = factory.start(ScreenContentFilter::window(window), configuration(200, 150), log.handlers());
  const auto frame = log.waitForFrame([](const ScreenFrame&) { return true; });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->image.width(), 200);
  EXPECT_EQ(frame->image.height(), 150);
  EXPECT_EQ(frame->info.status, ScreenFrameStatus::complete);
  EXPECT_EQ(frame->info.contentRect, Rect(0, 0, 200, 150));
  EXPECT_EQ(frame->info.scaleFactor, 1.0);
  EXPECT_GT(frame->image.timestamp(), 0);
  EXPECT_EQ(rgbAt(frame->image, 5, 5), kRed) << "under the covering window";
  EXPECT_EQ(rgbAt(frame->image, 25, 35), kGreen) << "the child, under the covering window";
  EXPECT_EQ(rgbAt(frame->image, 69, 69), kGreen);
  EXPECT_EQ(rgbAt(frame->image, 70, 70), kRed);
  EXPECT_EQ(rgbAt(frame->image, 199, 149), kRed);
  stream->stop();
  EXPECT_FALSE(log.stopMessage) << "a requested stop is not reported";
}

TEST_F(X11ScreenCaptureStreamTest, CursorIsDrawnWhereItLiesOverTheWindow) {
  const xcb_window_t window = paintedWindow(1300, 940, 120, 100);
  auto stream = factory.start(ScreenContentFilter::window(window), configuration(120, 100), log.handlers());
  ASSERT_TRUE(log.waitForFrame([](const ScreenFrame& f) { return rgbAt(f.image, 100, 80) == kRed; }));

  // The pointer is shared with other test processes: it is put back at once.
  const auto previous = x.warpPointer(1300 + 100, 940 + 80);
  const auto withCursor = log.waitForFrame([](const ScreenFrame& f) {
    int changed = 0;
    for (int y = 70; y < 100; ++y) {
      for (int x = 90; x < 120; ++x) changed += rgbAt(f.image, x, y) != kRed ? 1 : 0;
    }
    return changed > 0;
  });
  x.warpPointer(previous.first, previous.second);
  EXPECT_TRUE(withCursor) << "the cursor shows near the pointer";
  if (withCursor) {
    EXPECT_EQ(rgbAt(withCursor->image, 10, 10), kRed) << "and nowhere else";
  }
}

TEST_F(X11ScreenCaptureStreamTest, WindowFollowsItsSizeWithinTheConfiguredFrame) {
  const xcb_window_t window = paintedWindow(1500, 300, 200, 150);
  auto stream = factory.start(ScreenContentFilter::window(window), configuration(200, 150), log.handlers());
  ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }));

  // Larger than the frame: scaled down to fit, aspect kept.
  x.resize(window, 400, 300);
  const auto larger = log.waitForFrame([](const ScreenFrame& f) {
    return f.info.contentRect == Rect(0, 0, 200, 150) && rgbAt(f.image, 20, 20) == kGreen;
  });
  ASSERT_TRUE(larger) << "the green square at (20,30)-(70,70) of 400 x 300 lands at (10,15)-(35,35)";
  EXPECT_EQ(rgbAt(larger->image, 5, 5), kRed);
  EXPECT_EQ(rgbAt(larger->image, 40, 40), kRed);

  // Smaller: at the top left, the rest black and outside the content rectangle.
  x.resize(window, 100, 80);
  const auto smaller = log.waitForFrame([](const ScreenFrame& f) { return f.info.contentRect == Rect(0, 0, 100, 80); });
  ASSERT_TRUE(smaller);
  EXPECT_EQ(rgbAt(smaller->image, 25, 35), kGreen);
  EXPECT_EQ(rgbAt(smaller->image, 99, 79), kRed);
  EXPECT_EQ(rgbAt(smaller->image, 150, 100), 0x000000U);

  // A new configuration of the running stream.
  stream->update(ScreenContentFilter::window(window), configuration(100, 80));
  const auto fitted = log.waitForFrame([](const ScreenFrame& f) { return f.image.width() == 100; });
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->image.height(), 80);
  EXPECT_EQ(rgbAt(fitted->image, 25, 35), kGreen);
}

TEST_F(X11ScreenCaptureStreamTest, DisplayRectangleOfTheRootWindow) {
  const xcb_window_t window = paintedWindow(1700, 820, 180, 140);
  auto connection = x11::XcbConnection::open();
  ASSERT_TRUE(connection);
  const auto content = x11::readShareableContent(*connection, connection->root());
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->displays.empty());
  const ShareableDisplay display = content->displays.front();
  ASSERT_GE(display.frame.maxX(), 1880);
  ASSERT_GE(display.frame.maxY(), 960);

  auto stream = factory.start(
      ScreenContentFilter::display(display.displayID, display.frame),
      configuration(static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height())), log.handlers());
  // Other processes may map windows of their own meanwhile; keep ours on top until it shows.
  const auto frame = log.waitForFrame([&](const ScreenFrame& f) {
    x.raise(window);
    const int left = 1700 - static_cast<int>(display.frame.minX());
    const int top = 820 - static_cast<int>(display.frame.minY());
    return rgbAt(f.image, left + 5, top + 5) == kRed && rgbAt(f.image, left + 30, top + 40) == kGreen &&
           rgbAt(f.image, left + 175, top + 135) == kRed;
  });
  EXPECT_TRUE(frame) << "the display picture shows the test window where it lies";
}

TEST_F(X11ScreenCaptureStreamTest, StopsWithATextWhenTheWindowGoes) {
  struct Case {
    const char* name;
    bool destroy;
    const char* message;
  };
  for (const Case& c :
       {Case{"destroyed", true, "The window was closed."}, Case{"unmapped", false, "The window was hidden."}}) {
    StreamLog caseLog;
    const xcb_window_t window = paintedWindow(1500, 520, 120, 90);
    auto stream = factory.start(ScreenContentFilter::window(window), configuration(120, 90), caseLog.handlers());
    ASSERT_TRUE(caseLog.waitForFrame([](const ScreenFrame&) { return true; })) << c.name;
    if (c.destroy) {
      x.destroy(window);
      x.sync();
    } else {
      x.unmap(window);
    }
    EXPECT_EQ(caseLog.waitForStop(), std::optional<std::string>(c.message)) << c.name;
    stream->stop();
  }
}

TEST_F(X11ScreenCaptureStreamTest, StartFailsForAWindowThatCannotBeCaptured) {
  TestWindowSpec hidden;
  hidden.mapped = false;
  hidden.x = 1500;
  hidden.y = 700;
  const xcb_window_t unmapped = x.create(hidden);
  const xcb_window_t gone = x.create(hidden);
  x.destroy(gone);
  x.sync();

  const auto failure = [&](xcb_window_t window) -> std::string {
    try {
      factory.start(ScreenContentFilter::window(window), configuration(10, 10), log.handlers());
    } catch (const ScreenCaptureStreamError& error) {
      return error.message();
    }
    return "started";
  };
  EXPECT_EQ(failure(unmapped), "The window was hidden.");
  EXPECT_EQ(failure(gone), "The window is no longer available.");
  EXPECT_FALSE(log.stopMessage);
}

TEST_F(X11ScreenCaptureStreamTest, DropsFramesWhileEveryBufferIsHeld) {
  const xcb_window_t window = paintedWindow(1500, 900, 64, 48);
  log.keepFrames = true;
  auto stream = factory.start(ScreenContentFilter::window(window), configuration(64, 48), log.handlers());
  ASSERT_TRUE(test::runEventsUntil([&] { return stream->droppedFrameCount() > 0; }));
  stream->stop();
  std::lock_guard guard(log.lock);
  EXPECT_EQ(log.frameCount, 3) << "exactly the pool's depth was delivered while every frame stayed held";
}

// Ticks far shorter than a grab: each grab ends past the next ticks' times; the newest runs at
// once and the ones before it are passed over and counted as late instead of grabbed one after
// the other. Every tick is either grabbed or counted, once, and every frame is stamped in its
// tick's interval, however late its grab began.
TEST_F(X11ScreenCaptureStreamTest, TicksPassedOverWhileAGrabRanLateAreCountedOnce) {
  auto connection = x11::XcbConnection::open();
  ASSERT_TRUE(connection);
  const auto content = x11::readShareableContent(*connection, connection->root());
  ASSERT_TRUE(content && !content->displays.empty());
  const ShareableDisplay display = content->displays.front();
  ScreenStreamConfiguration c =
      configuration(static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height()));
  c.minimumFrameIntervalMicroseconds = 200;
  const auto origin = std::chrono::steady_clock::now();
  c.frameTimeOrigin = std::chrono::duration_cast<std::chrono::microseconds>(origin.time_since_epoch()).count();
  auto stream = factory.start(ScreenContentFilter::display(display.displayID, display.frame), c, log.handlers());
  ASSERT_TRUE(test::runEventsUntil([&] {
    std::lock_guard guard(log.lock);
    return log.frameCount >= 10;
  }));
  stream->stop();
  const auto ticks = (std::chrono::steady_clock::now() - origin) / std::chrono::microseconds(200);
  std::lock_guard guard(log.lock);
  EXPECT_GT(stream->lateTickCount(), 0);
  EXPECT_LE(log.frameCount + stream->droppedFrameCount() + stream->lateTickCount(), ticks + 1);
  EXPECT_TRUE(log.timestampsRise);
  const std::int64_t start = *c.frameTimeOrigin;
  int outside = 0;
  for (const std::int64_t stamp : log.timestamps) {
    if ((stamp - start) % 200 > 99) ++outside;
  }
  EXPECT_EQ(outside, 0) << "of " << log.timestamps.size() << " frames, stamped more than half an interval after a tick";
}

// The event masks every client has selected on `window`.
std::uint32_t allEventMasks(xcb_window_t window) {
  auto connection = x11::XcbConnection::open();
  if (!connection) return 0;
  xcb_connection_t* c = connection->get();
  auto attributes = x11::takeReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window));
  return attributes ? attributes->all_event_masks : 0;
}

// A stream stopped by its owner leaves its grabber to the next stream of the display: that one
// shows its own content, whatever the earlier one read (a smaller window, a display), and a
// kept grabber has let its window go. One that stopped on its own is not kept, and what is kept
// closes once the reserve's time has passed.
TEST_F(X11ScreenCaptureStreamTest, AStreamStartsWithTheGrabberAnEarlierOneLeftAndReadsItsOwnContent) {
  auto reserve = std::make_shared<x11::ScreenGrabberReserve>(std::chrono::seconds(3));
  x11::X11ScreenCaptureStreamFactory streams(std::nullopt, reserve);

  const xcb_window_t first = paintedWindow(1500, 60, 120, 90);
  {
    StreamLog firstLog;
    auto stream = streams.start(ScreenContentFilter::window(first), configuration(120, 90), firstLog.handlers());
    ASSERT_TRUE(firstLog.waitForFrame([](const ScreenFrame& f) { return rgbAt(f.image, 5, 5) == kRed; }));
    ASSERT_NE(allEventMasks(first) & XCB_EVENT_MASK_STRUCTURE_NOTIFY, 0U);
    stream->stop();
  }
  EXPECT_EQ(reserve->size(), 1U);
  EXPECT_EQ(allEventMasks(first) & XCB_EVENT_MASK_STRUCTURE_NOTIFY, 0U) << "the kept grabber listens no more";

  // A larger window of another colour, through the kept grabber.
  TestWindowSpec spec;
  spec.x = 1400;
  spec.y = 300;
  spec.width = 300;
  spec.height = 200;
  spec.backgroundPixel = kBlue;
  const xcb_window_t second = x.create(spec);
  x.sync();
  {
    StreamLog secondLog;
    auto stream = streams.start(ScreenContentFilter::window(second), configuration(300, 200), secondLog.handlers());
    EXPECT_EQ(reserve->size(), 0U) << "taken";
    const auto frame = secondLog.waitForFrame([](const ScreenFrame&) { return true; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->info.contentRect, Rect(0, 0, 300, 200));
    EXPECT_EQ(rgbAt(frame->image, 5, 5), kBlue);
    EXPECT_EQ(rgbAt(frame->image, 299, 199), kBlue);
    stream->stop();
  }

  // The display, after the windows.
  auto connection = x11::XcbConnection::open();
  ASSERT_TRUE(connection);
  const auto content = x11::readShareableContent(*connection, connection->root());
  ASSERT_TRUE(content && !content->displays.empty());
  const ShareableDisplay display = content->displays.front();
  {
    StreamLog displayLog;
    auto stream =
        streams.start(ScreenContentFilter::display(display.displayID, display.frame),
                      configuration(static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height())),
                      displayLog.handlers());
    EXPECT_EQ(reserve->size(), 0U);
    const auto frame = displayLog.waitForFrame([&](const ScreenFrame& f) {
      x.raise(second);
      const int left = 1400 - static_cast<int>(display.frame.minX());
      const int top = 300 - static_cast<int>(display.frame.minY());
      return rgbAt(f.image, left + 5, top + 5) == kBlue && rgbAt(f.image, left + 295, top + 195) == kBlue;
    });
    EXPECT_TRUE(frame) << "the display picture shows the window where it lies";
    stream->stop();
  }
  EXPECT_EQ(reserve->size(), 1U);

  // A stream whose window went stopped on its own: its grabber is not kept.
  const xcb_window_t closing = paintedWindow(1500, 520, 120, 90);
  {
    StreamLog closingLog;
    auto stream = streams.start(ScreenContentFilter::window(closing), configuration(120, 90), closingLog.handlers());
    ASSERT_TRUE(closingLog.waitForFrame([](const ScreenFrame&) { return true; }));
    x.destroy(closing);
    x.sync();
    ASSERT_TRUE(closingLog.waitForStop());
    stream->stop();
  }
  EXPECT_EQ(reserve->size(), 0U);

  // What is kept is closed once its time has passed.
  {
    StreamLog lastLog;
    auto stream = streams.start(ScreenContentFilter::window(second), configuration(300, 200), lastLog.handlers());
    ASSERT_TRUE(lastLog.waitForFrame([](const ScreenFrame&) { return true; }));
    stream->stop();
  }
  EXPECT_EQ(reserve->size(), 1U);
  EXPECT_TRUE(test::runEventsUntil([&] { return reserve->size() == 0; }));
}

}  // namespace
}  // namespace vorna
