// Displays and windows shared through the desktop portal and read from PipeWire, against the
// test desktop of scripts/with-portal-session: the dialog's answers, restore tokens, the
// frames of every pixel layout, a resized window, the end of sharing, and the buffers and
// pace of real compositors (crop regions, faulty buffers, a still screen, bursts, pictures
// offered only in graphics memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "media/MediaClock.hpp"

namespace vorna {
namespace {

using pipewire::PipeWireScreenCaptureStream;
using portal::PortalOutcome;
using portal::PortalScreenCastSession;
using portal::PortalSourceKind;

// The test pattern's bars, left to right, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 4> kBars{0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

// Expects a packed format of four bytes a pixel in plane 0. On a little-endian machine the bytes
// 00 00 ff ff (blue, green, red, alpha) load as 0xffff0000, and the mask drops the alpha to leave
// 0xff0000, the form kBars uses. The coordinates are not checked, so a caller must keep them
// inside the image.
std::uint32_t rgbAt(const VideoFrame& frame, int x, int y) {
  std::uint32_t value;
  // The stride counts bytes and may be larger than width * 4, so the row offset comes from it and
  // not from the width. The copy avoids reading an integer through a byte pointer.
  std::memcpy(&value, frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0) + x * 4, 4);
  return value & 0xffffff;
}

using StreamLog = test::ScreenStreamLog;

// The ids and the rectangle are fillers: the stream finds its source by the grant's node id. The
// filter is how the kind reaches the stream, whose closing text differs between a display and a
// window.
ScreenContentFilter filterFor(PortalSourceKind kind) {
  return kind == PortalSourceKind::window ? ScreenContentFilter::window(0) : ScreenContentFilter::display(0, Rect());
}

// The other overload ends here too. The default interval is an integer division, 1'000'000 / 30 =
// 33333 microseconds, and a test that checks spacing has to compare with that same truncated
// number.
std::unique_ptr<PipeWireScreenCaptureStream> startStream(const portal::PortalScreenCastGrant& grant, int width,
                                                         int height, ScreenStreamHandlers handlers,
                                                         std::int64_t interval = 1'000'000 / 30,
                                                         pipewire::PipeWireStreamOptions options = {}) {
  ScreenStreamConfiguration configuration;
  configuration.width = width;
  configuration.height = height;
  configuration.minimumFrameIntervalMicroseconds = interval;
  // The stream is handed a duplicate of the descriptor, so the grant keeps its own and the two
  // have separate lifetimes.
  return std::make_unique<PipeWireScreenCaptureStream>(::dup(grant.pipeWire.fileDescriptor()), grant.nodeId,
                                                       filterFor(grant.kind), configuration, std::move(handlers),
                                                       std::move(options));
}

// For tests that need nothing but the log. The log has to outlive the stream that reports to it,
// which is why the tests declare it first: locals are destroyed in reverse order.
std::unique_ptr<PipeWireScreenCaptureStream> startStream(const portal::PortalScreenCastGrant& grant, int width,
                                                         int height, StreamLog& log) {
  return startStream(grant, width, height, log.handlers());
}

// The colour the test source paints where a reader must not look: the margin outside a crop
// region, and its faulty buffers.
constexpr std::uint32_t kNeverShown = 0xff00ff;

// Every frame's timestamp, and the frames that showed what they must not, beside the log.
struct FrameRecord {
  // Guards the two fields below, which the frame handler writes while the test polls count().
  std::mutex lock;
  std::vector<std::int64_t> timestamps;
  int framesShowingTheNeverShown = 0;

  // Returns the same handlers with onFrame replaced by one that samples the picture, records it
  // and then passes the frame on. The new handler holds a pointer to this record, so the record
  // must outlive the stream.
  ScreenStreamHandlers wrap(ScreenStreamHandlers inner) {
    // The old handler is moved into the closure before the assignment replaces the member, so the
    // wrapper calls the original and not itself.
    inner.onFrame = [this, onFrame = std::move(inner.onFrame)](ScreenFrame frame) {
      const VideoFrame& image = frame.image;
      bool never = false;
      // Two opposite corners, the centre and a point on the top edge: in a 640x360 frame (0,0),
      // (639,359), (320,180) and (80,0). A margin left in the picture would show at a corner, and
      // a wholly painted buffer at any of them. No bar has the forbidden colour, so a good picture
      // cannot match.
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{image.width() - 1, image.height() - 1},
                                 std::pair{image.width() / 2, image.height() / 2}, std::pair{image.width() / 8, 0}}) {
        never = never || rgbAt(image, x, y) == kNeverShown;
      }
      {
        // This scope ends before the frame is passed on. A test calls spacing() while it holds the
        // log's lock, so entering the log's handler with this lock held could take the two locks
        // in opposite orders and deadlock.
        std::lock_guard guard(lock);
        timestamps.push_back(image.timestamp());
        if (never) ++framesShowingTheNeverShown;
      }
      // The move comes last because `image` refers into `frame`.
      onFrame(std::move(frame));
    };
    return inner;
  }
  std::size_t count() {
    std::lock_guard guard(lock);
    return timestamps.size();
  }
  // The shortest time between two frames, and the mean, in microseconds.
  // The shortest time between two frames, and whether every time is a whole number of
  // `interval`s after the one before.
  std::pair<std::int64_t, bool> spacing(std::int64_t interval) {
    std::lock_guard guard(lock);
    // With fewer than two timestamps the loop does not run and the result is this maximum with
    // `true`. The flag alone therefore proves nothing; the shortest time has to be checked as
    // well.
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    bool whole = true;
    for (std::size_t i = 1; i < timestamps.size(); ++i) {
      shortest = std::min(shortest, timestamps[i] - timestamps[i - 1]);
      // With an interval of 33333, the stamps 0, 33333 and 99999 give differences of 33333 and
      // 66666: the shortest is 33333 and both are whole multiples. A skipped interval passes here,
      // while a frame stamped between two intervals does not. The interval must not be zero.
      whole = whole && (timestamps[i] - timestamps[i - 1]) % interval == 0;
    }
    return {shortest, whole};
  }
};

class PortalScreenStreamTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can take a reachable
  // desktop for granted.
  void SetUp() override { ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session"; }

  test::TestScreenCastDesktop desktop;
  QDBusConnection bus = QDBusConnection::sessionBus();
};

TEST_F(PortalScreenStreamTest, EveryPixelLayoutOfDisplaysAndWindowsArrivesAsOpaqueBars) {
  struct Case {
    const char* what;
    const char* layout;
    PortalSourceKind kind;
    int width;
    int height;
  };
  // The layouts ending in x carry no meaningful alpha, so those cases show that the reader fills
  // it in. The sizes are what the test desktop shares for each kind, and the grant must report
  // them.
  const Case cases[] = {
      {"a display in BGRx", "BGRx", PortalSourceKind::display, 640, 360},
      {"a display in RGBx", "RGBx", PortalSourceKind::display, 640, 360},
      {"a window in BGRA", "BGRA", PortalSourceKind::window, 320, 240},
      {"a window in RGBA", "RGBA", PortalSourceKind::window, 320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.sendPixels(QString::fromLatin1(c.layout));
    PortalScreenCastSession session(bus);
    const auto result = test::openPortal(session, c.kind);
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    EXPECT_EQ(result.grant->kind, c.kind);
    EXPECT_EQ(result.grant->width, c.width);
    EXPECT_EQ(result.grant->height, c.height);

    StreamLog log;
    // Taken before the stream starts, so that the frame's timestamp can be bracketed between this
    // moment and the check. That also shows that the stamps are on MediaClock's time.
    const std::int64_t started = MediaClock::nowMicroseconds();
    auto stream = startStream(*result.grant, c.width, c.height, log);
    const auto frame = log.waitForFrame([](const ScreenFrame& f) { return f.image.timestamp() > 0; });
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->image.width(), c.width);
    EXPECT_EQ(frame->image.height(), c.height);
    EXPECT_EQ(frame->info.status, ScreenFrameStatus::complete);
    EXPECT_EQ(frame->info.contentRect, Rect(0, 0, c.width, c.height));
    EXPECT_GE(frame->image.timestamp(), started);
    EXPECT_LE(frame->image.timestamp(), MediaClock::nowMicroseconds());
    for (std::size_t bar = 0; bar < kBars.size(); ++bar) {
      // The centre of each bar, clear of the edges: at width 640 the bars are 160 wide and x is
      // 80, 240, 400 and 560.
      const int x = static_cast<int>((2 * bar + 1) * c.width / 8);
      EXPECT_EQ(rgbAt(frame->image, x, c.height / 2), kBars[bar]) << "bar " << bar;
    }
    // rgbAt masks the alpha away, so it is read here directly, from the top left pixel.
    std::uint32_t alpha;
    std::memcpy(&alpha, frame->image.plane(0), 4);
    EXPECT_EQ(alpha >> 24, 0xffU);
    stream->stop();
    std::lock_guard guard(log.lock);
    EXPECT_TRUE(log.timestampsRise);
    EXPECT_FALSE(log.stopMessage.has_value());
  }
}

TEST_F(PortalScreenStreamTest, CancellingTheDialogGrantsNothing) {
  desktop.answerDialogWith(QStringLiteral("cancel"));
  // Compared afterwards with the new count, to show that the dialog was really shown and closed
  // rather than the request ending before it.
  const uint dialogsBefore = desktop.dialogCount();
  PortalScreenCastSession session(bus);
  const auto result = test::openPortal(session, PortalSourceKind::display);
  EXPECT_EQ(result.outcome, PortalOutcome::cancelled);
  EXPECT_FALSE(result.grant.has_value());
  // An empty text is what sets a cancelled dialog apart from a failure: the user's own choice
  // needs no explanation.
  EXPECT_TRUE(result.failure.isEmpty());
  EXPECT_EQ(desktop.dialogCount(), dialogsBefore + 1);
}

// Three stages that depend on their order: a first grant yields a token, the token shares again
// while the dialog would refuse, and unusable tokens fall back to the dialog. The first session is
// gone before the second opens, so the token is all that carries over.
TEST_F(PortalScreenStreamTest, ARestoreTokenSharesAgainWithoutTheDialogAndAStaleOneAsks) {
  std::optional<QString> token;
  {
    PortalScreenCastSession session(bus);
    const uint before = desktop.dialogCount();
    const auto first = test::openPortal(session, PortalSourceKind::window);
    ASSERT_EQ(first.outcome, PortalOutcome::granted);
    EXPECT_EQ(desktop.dialogCount(), before + 1);
    EXPECT_EQ(desktop.lastPersistMode(), 2U);  // until revoked
    EXPECT_EQ(desktop.lastCursorMode(), 2U);   // the pointer drawn into the frames
    ASSERT_TRUE(first.grant->restoreToken.has_value());
    token = first.grant->restoreToken;
  }
  {
    // The desktop refuses every dialog now: only the token can share.
    desktop.answerDialogWith(QStringLiteral("cancel"));
    PortalScreenCastSession session(bus);
    const uint before = desktop.dialogCount();
    const auto restored = test::openPortal(session, PortalSourceKind::window, token);
    ASSERT_EQ(restored.outcome, PortalOutcome::granted);
    EXPECT_EQ(desktop.dialogCount(), before);
    EXPECT_EQ(restored.grant->kind, PortalSourceKind::window);
    StreamLog log;
    // A grant alone does not show that the restored source delivers, so a frame is awaited too.
    auto stream = startStream(*restored.grant, 320, 240, log);
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }).has_value());
  }
  // The stale tokens below lead to the dialog, which would still answer with a cancel if this were
  // not set back.
  desktop.answerDialogWith(QStringLiteral("choose"));
  struct Stale {
    const char* what;
    QString token;
  };
  const Stale staleTokens[] = {
      {"a token the desktop no longer knows", QStringLiteral("0b5e2a8c-1f3d-4c6e-9a7b-2d4f6e8a0c1e")},
      {"a token the portal refuses outright", QStringLiteral("not-a-token")},
  };
  for (const Stale& stale : staleTokens) {
    SCOPED_TRACE(stale.what);
    PortalScreenCastSession session(bus);
    const uint before = desktop.dialogCount();
    const auto result = test::openPortal(session, PortalSourceKind::window, stale.token);
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    EXPECT_EQ(desktop.dialogCount(), before + 1);
    ASSERT_TRUE(result.grant->restoreToken.has_value());
    // The grant brings a fresh token, so whoever stored the old one has to replace it.
    EXPECT_NE(*result.grant->restoreToken, stale.token);
  }
}

TEST_F(PortalScreenStreamTest, AResizedWindowIsFollowedAndFitsTheFrame) {
  PortalScreenCastSession session(bus);
  const auto result = test::openPortal(session, PortalSourceKind::window);
  ASSERT_EQ(result.outcome, PortalOutcome::granted);
  StreamLog log;
  auto stream = startStream(*result.grant, 320, 240, log);
  // Waits for the unresized picture first, so that the resizing below happens to a running stream.
  ASSERT_TRUE(log.waitForFrame([](const ScreenFrame& f) { return f.info.contentRect == Rect(0, 0, 320, 240); }));

  struct Case {
    const char* what;
    int width;
    int height;
    Rect content;
  };
  // The frame stays 320x240 throughout. A smaller window is not scaled up. A larger one is scaled
  // by the tighter side: min(320/640, 240/240) = 0.5, which turns 640x240 into 320x120.
  const Case cases[] = {
      {"smaller: at the top left", 200, 100, Rect(0, 0, 200, 100)},
      {"larger: scaled down to fit", 640, 240, Rect(0, 0, 320, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.resizeStreams(c.width, c.height);
    // Frames of the earlier size may still arrive after the resize, so the wait is for the content
    // rectangle and not for the next frame.
    const auto frame = log.waitForFrame([&](const ScreenFrame& f) { return f.info.contentRect == c.content; });
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->image.width(), 320);
    EXPECT_EQ(frame->image.height(), 240);
    // The first and last bars are sampled at their centres within the content: x is 25 and 175 for
    // a width of 200, 40 and 280 for 320. Row 0 belongs to the content in both cases.
    EXPECT_EQ(rgbAt(frame->image, static_cast<int>(c.content.size.width) / 8, 0), kBars[0]);
    EXPECT_EQ(rgbAt(frame->image, static_cast<int>(c.content.size.width) * 7 / 8, 0), kBars[3]);
    EXPECT_EQ(rgbAt(frame->image, 319, 239), 0x000000U);  // outside the content: black
  }
}

TEST_F(PortalScreenStreamTest, TheUserStoppingSharingStopsTheStreamWithTheSourcesText) {
  struct Case {
    PortalSourceKind kind;
    const char* text;
  };
  const Case cases[] = {
      {PortalSourceKind::display, "The display is no longer available."},
      {PortalSourceKind::window, "The window was closed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PortalScreenCastSession session(bus);
    bool closed = false;
    // Connected before the session opens, so that a close cannot come unheard.
    QObject::connect(&session, &PortalScreenCastSession::closed, [&] { closed = true; });
    const auto result = test::openPortal(session, c.kind);
    ASSERT_EQ(result.outcome, PortalOutcome::granted);
    StreamLog log;
    auto stream = startStream(*result.grant, 64, 64, log);
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }).has_value());
    desktop.stopSharing();
    // The stream's end and the session's closing are separate reports, so each is awaited on its
    // own. Comparing the whole optional makes a missing text fail as a wrong one does.
    EXPECT_EQ(log.waitForStop(), std::optional<std::string>(c.text));
    EXPECT_TRUE(test::runEventsUntil([&] { return closed; }));
  }
}

TEST_F(PortalScreenStreamTest, OnlyThePictureOfBuffersAsCompositorsSendThemIsShown) {
  struct Case {
    const char* what;
    const char* mode;
    PortalSourceKind kind;
    int width;
    int height;
  };
  const Case cases[] = {
      {"a window inside a larger buffer, with its crop region", "cropped", PortalSourceKind::window, 320, 240},
      {"empty, too small and corrupted buffers among good ones", "faulty", PortalSourceKind::display, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.sendFrames(QString::fromLatin1(c.mode));
    PortalScreenCastSession session(bus);
    const auto result = test::openPortal(session, c.kind);
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    StreamLog log;
    FrameRecord record;
    auto stream = startStream(*result.grant, c.width, c.height, record.wrap(log.handlers()));
    // Many frames are needed because the faulty buffers come among good ones; one good frame would
    // prove little.
    ASSERT_TRUE(test::runEventsUntil([&] { return record.count() >= 24; }));
    stream->stop();
    std::lock_guard guard(log.lock);
    EXPECT_EQ(record.framesShowingTheNeverShown, 0);
    ASSERT_TRUE(log.latest.has_value());
    EXPECT_EQ(log.latest->info.contentRect, Rect(0, 0, c.width, c.height));
    for (std::size_t bar = 0; bar < kBars.size(); ++bar) {
      const int x = static_cast<int>((2 * bar + 1) * c.width / 8);
      // The top and bottom rows are both checked, since a crop region applied with the wrong
      // vertical offset would leave the middle of the bars looking right.
      EXPECT_EQ(rgbAt(log.latest->image, x, 0), kBars[bar]) << "bar " << bar;
      EXPECT_EQ(rgbAt(log.latest->image, x, c.height - 1), kBars[bar]) << "bar " << bar;
    }
    EXPECT_FALSE(log.stopMessage.has_value());
  }
}

TEST_F(PortalScreenStreamTest, AStillScreenGoesOnAtTheConfiguredRateAndBurstsDoNotCrowdIt) {
  struct Case {
    const char* what;
    const char* mode;
    std::int64_t interval;
  };
  // The intervals come to 33333 and 66666 microseconds. At the slower rate the 24 frames awaited
  // below span about 1.6 seconds, well within the 8 allowed.
  const Case cases[] = {
      {"a source that sends its picture once, at 30 frames a second", "still", 1'000'000 / 30},
      {"a source that sends bursts at 60 a second and pauses, at 15 frames a second", "bursts", 1'000'000 / 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.sendFrames(QString::fromLatin1(c.mode));
    PortalScreenCastSession session(bus);
    const auto result = test::openPortal(session, PortalSourceKind::display);
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    StreamLog log;
    FrameRecord record;
    auto stream = startStream(*result.grant, 640, 360, record.wrap(log.handlers()), c.interval);
    // Well over a second of frames; a source without pictures of its own brings a handful.
    EXPECT_TRUE(test::runEventsUntil([&] { return record.count() >= 24; }, std::chrono::seconds(8)));
    stream->stop();
    std::lock_guard guard(log.lock);
    EXPECT_TRUE(log.timestampsRise);
    ASSERT_TRUE(log.latest.has_value());
    EXPECT_EQ(rgbAt(log.latest->image, 640 / 8, 180), kBars[0]);
    // One frame for each interval, stamped on the intervals: none let through at once after a
    // pause. (A stream's thread held up for long on a busy machine fills only its last missed
    // intervals; a writer fills the others.)
    const auto [shortest, onTheIntervals] = record.spacing(c.interval);
    // Equality checks both sides: a shorter time would mean that a burst crowded the stream, a
    // longer one that no two frames ever followed on neighbouring intervals.
    EXPECT_EQ(shortest, c.interval);
    EXPECT_TRUE(onTheIntervals);
  }
}

TEST_F(PortalScreenStreamTest, APictureOfferedOnlyInGraphicsMemoryEndsTheStreamWithAText) {
  struct Case {
    const char* what;
    const char* mode;
  };
  const Case cases[] = {
      {"buffers only as DMA-BUF", "dmabuf"},
      {"formats only with a mandatory modifier", "modifier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.sendFrames(QString::fromLatin1(c.mode));
    PortalScreenCastSession session(bus);
    const auto result = test::openPortal(session, PortalSourceKind::display);
    // The portal still grants the source: the form of the picture is settled later, between the
    // stream and PipeWire, so the failure has to come from the stream.
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    StreamLog log;
    // PipeWire tells the reader nothing: the stream ends when the bound (shortened here) passes.
    pipewire::PipeWireStreamOptions options;
    options.agreementBound = std::chrono::seconds(1);
    auto stream = startStream(*result.grant, 640, 360, log.handlers(), 1'000'000 / 30, options);
    const auto message = log.waitForStop();
    ASSERT_TRUE(message.has_value());
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the rest of it free.
    EXPECT_EQ(message->rfind("Screen sharing sends the picture in a form that cannot be read.", 0), 0U) << *message;
    std::lock_guard guard(log.lock);
    EXPECT_EQ(log.frameCount, 0);
  }
}

// A stream stopped reports nothing, and leaves the desktop's stream at once, before its owner
// lets it go (a recorder is kept while its file is finished, a live picture while its stop is
// handed back): the desktop feeds no reader that reads no more.
TEST_F(PortalScreenStreamTest, AStopAskedForReportsNothingAndLeavesTheDesktopsStreamAtOnce) {
  for (const PortalSourceKind kind : {PortalSourceKind::display, PortalSourceKind::window}) {
    SCOPED_TRACE(kind == PortalSourceKind::window ? "a window" : "a display");
    PortalScreenCastSession session(bus);
    const auto result = test::openPortal(session, kind);
    ASSERT_EQ(result.outcome, PortalOutcome::granted);
    StreamLog log;
    auto stream = startStream(*result.grant, 64, 64, log);
    ASSERT_TRUE(log.waitForFrame([](const ScreenFrame&) { return true; }).has_value());
    // Without this the wait for zero below could pass for a stream that the desktop never counted.
    ASSERT_EQ(desktop.streamingStreams(), 1U);
    stream->stop();
    // The stream object is still held during this wait, so the drop to zero comes from stop() and
    // not from its destruction.
    EXPECT_TRUE(test::runEventsUntil([&] { return desktop.streamingStreams() == 0; }, std::chrono::seconds(3)))
        << desktop.streamingStreams() << " streams read";
    // Destroyed before the log is examined, so that a message sent during destruction would be
    // caught as well.
    stream.reset();
    std::lock_guard guard(log.lock);
    // The text is dereferenced only when the expectation fails, and then there is one.
    EXPECT_FALSE(log.stopMessage.has_value()) << *log.stopMessage;
  }
}

}  // namespace
}  // namespace vorna
