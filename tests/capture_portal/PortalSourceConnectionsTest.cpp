// The PipeWire connections and readers of one source shared through the desktop portal: each
// stream on a connection of its own where one was opened ahead, the grant's where none was, and
// the readers of the node's name and size on copies of the grant's.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSize>
#include <chrono>
#include <memory>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/ScreenStreamLog.hpp"
#include "capture/pipewire/PipeWireNodeShare.hpp"
#include "capture/portal/PortalSourceConnections.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;
using namespace std::chrono_literals;

ScreenStreamConfiguration configuration() {
  ScreenStreamConfiguration c;
  c.width = 320;
  c.height = 180;
  c.minimumFrameIntervalMicroseconds = 1'000'000 / 30;
  return c;
}

class PortalSourceConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session"; }
  void TearDown() override { desktop.answerAs(QStringLiteral("test")); }

  test::TestScreenCastDesktop desktop;
  QDBusConnection bus = QDBusConnection::sessionBus();
};

// The first stream takes the connection opened ahead, and the owner is told to open the next;
// the second, with none ready, reads through the grant's. Both read the source at once.
TEST_F(PortalSourceConnectionsTest, AStreamTakesTheConnectionOpenedAheadAndTheNextReadsThroughTheGrants) {
  portal::PortalScreenCastSession session(bus);
  portal::PortalScreenCastResult result = test::openPortal(session, PortalSourceKind::display);
  ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
  int taken = 0;
  portal::PortalSourceConnections connections(*result.grant, [&] { ++taken; });
  EXPECT_FALSE(result.grant->pipeWire.isValid()) << "the grant's connection has one owner";
  const std::optional<QDBusUnixFileDescriptor> ahead = QCoro::waitFor(session.openRemote());
  ASSERT_TRUE(ahead.has_value());
  connections.offerReadyRemote(*ahead);
  ASSERT_TRUE(connections.hasReadyRemote());

  const ScreenContentFilter filter = ScreenContentFilter::display(1, Rect(0, 0, 640, 360));
  test::ScreenStreamLog first;
  test::ScreenStreamLog second;
  auto firstStream = connections.startStream(filter, configuration(), first.handlers(), 3s);
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(connections.hasReadyRemote());
  auto secondStream = connections.startStream(filter, configuration(), second.handlers(), 3s);
  EXPECT_EQ(taken, 1) << "the grant's connection is no connection opened ahead";

  const auto anyFrame = [](const ScreenFrame&) { return true; };
  ASSERT_TRUE(first.waitForFrame(anyFrame));
  ASSERT_TRUE(second.waitForFrame(anyFrame));
  const std::lock_guard firstGuard(first.lock);
  const std::lock_guard secondGuard(second.lock);
  EXPECT_FALSE(first.stopMessage.has_value()) << first.stopMessage.value_or("");
  EXPECT_FALSE(second.stopMessage.has_value()) << second.stopMessage.value_or("");
  EXPECT_EQ(connections.share()->size(), (std::pair<int, int>{640, 360})) << "what the streams learnt";
}

// A connection opened ahead is the one the next stream reads through, not the grant's: given one
// whose far end is gone, that stream fails to read, and the one after it reads through the
// grant's.
TEST_F(PortalSourceConnectionsTest, TheNextStreamReadsThroughTheConnectionOpenedAhead) {
  portal::PortalScreenCastSession session(bus);
  portal::PortalScreenCastResult result = test::openPortal(session, PortalSourceKind::display);
  ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
  portal::PortalSourceConnections connections(*result.grant, {});
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  connections.offerReadyRemote(QDBusUnixFileDescriptor(ends[0]));  // keeps a copy
  ::close(ends[0]);

  const ScreenContentFilter filter = ScreenContentFilter::display(1, Rect(0, 0, 640, 360));
  test::ScreenStreamLog ahead;
  std::unique_ptr<ScreenCaptureStream> aheadStream;
  bool refused = false;
  try {
    aheadStream = connections.startStream(filter, configuration(), ahead.handlers(), 3s);
  } catch (const ScreenCaptureStreamError&) {
    refused = true;
  }
  EXPECT_TRUE(refused || ahead.waitForStop()) << "read through the connection whose far end is gone";
  test::ScreenStreamLog granted;
  auto grantedStream = connections.startStream(filter, configuration(), granted.handlers(), 3s);
  ASSERT_TRUE(granted.waitForFrame([](const ScreenFrame&) { return true; }));
  const std::lock_guard guard(ahead.lock);
  EXPECT_EQ(ahead.frameCount, 0);
}

// The node's name and size in pixels as read when the source is chosen, from its first
// picture, whatever the desktop says of the size.
TEST_F(PortalSourceConnectionsTest, TheNodeIsProbedForItsSizeInPixels) {
  struct Case {
    const char* what;
    const char* desktop;
    QSize announced;  // of a display; empty: its own size
    PortalSourceKind kind;
    std::optional<std::string> name;
    std::optional<pipewire::PipeWireSourceSize> size;
  };
  const Case cases[] = {
      {"a display of the size the desktop gave",
       "test",
       {},
       PortalSourceKind::display,
       "Built-in Display",
       pipewire::PipeWireSourceSize{640, 360, true}},
      {"a display announced at its logical size", "gnome", QSize(427, 240), PortalSourceKind::display,
       "Built-in Display", pipewire::PipeWireSourceSize{640, 360, true}},
      {"a window announced at its monitor's size",
       "gnome",
       {},
       PortalSourceKind::window,
       std::nullopt,
       pipewire::PipeWireSourceSize{320, 240, true}},
      {"a display of no size given",
       "kde",
       {},
       PortalSourceKind::display,
       std::nullopt,
       pipewire::PipeWireSourceSize{640, 360, true}},
  };
  SerialTaskQueue queue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.answerAs(QString::fromLatin1(c.desktop));
    desktop.announceDisplaySize(c.announced.width(), c.announced.height());
    portal::PortalScreenCastSession session(bus);
    portal::PortalScreenCastResult result = test::openPortal(session, c.kind);
    ASSERT_EQ(result.outcome, PortalOutcome::granted) << result.failure.toStdString();
    const portal::PortalSourceConnections connections(*result.grant, {});
    std::optional<QFuture<portal::PortalNodeLook>> reading =
        connections.readLook(queue, bus, 2s, 2s, QCoro::waitFor(session.openRemote()));
    ASSERT_TRUE(reading.has_value());
    const portal::PortalNodeLook look = QCoro::waitFor(settled(std::move(*reading)));
    EXPECT_EQ(look.name, c.name);
    EXPECT_EQ(look.size, c.size);
  }
}

}  // namespace
}  // namespace vorna
