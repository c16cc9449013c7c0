// The pure rules under the live previews: the crop to the content rectangle, the stream's
// pixel size and setup, preview signatures, the buffer pool and the one-picture mailbox.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "EventLoopWait.hpp"
#include "capture/ContentRectCrop.hpp"
#include "capture/FrameBufferPool.hpp"
#include "capture/LatestFrameMailbox.hpp"
#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/ScreenStreamSetup.hpp"
#include "capture/SourcePreviewer.hpp"

namespace vorna {
namespace {

// The rectangle is multiplied by the scale and then cut to the frame: 10, 20, 100, 50 at scale 2
// becomes 20, 40, 200, 100, which fits in 800 by 400. A missing status or scale is tolerated, a
// missing rectangle is not.
TEST(ContentCropRect, FollowsTheFrameInformation) {
  const auto complete = ScreenFrameStatus::complete;
  struct Case {
    const char* name;
    ScreenFrameInfo info;
    int width, height;
    // Empty where there is nothing to crop to: a status other than complete, no rectangle, a side
    // of one pixel, or no overlap with the frame.
    std::optional<PixelRect> expected;
  };
  // Fractional edges move outward: 0.5 to 10.5 widens to 0 to 11, hence a width of 11.
  const std::vector<Case> cases = {
      // Top-down: y is scale x minY.
      {"scaled rectangle", {complete, Rect(10, 20, 100, 50), 2.0}, 800, 400, PixelRect{20, 40, 200, 100}},
      {"scale absent counts as 1",
       {complete, Rect(10, 20, 100, 50), std::nullopt},
       800,
       400,
       PixelRect{10, 20, 100, 50}},
      {"status absent still crops", {std::nullopt, Rect(0, 0, 30, 40), 1.0}, 100, 100, PixelRect{0, 0, 30, 40}},
      {"fractions widen to whole pixels", {complete, Rect(0.5, 0.5, 10, 10), 1.0}, 100, 100, PixelRect{0, 0, 11, 11}},
      {"intersected with the frame", {complete, Rect(50, 60, 100, 100), 1.0}, 100, 100, PixelRect{50, 60, 50, 40}},
      {"status other than complete", {ScreenFrameStatus::idle, Rect(0, 0, 30, 40), 1.0}, 100, 100, std::nullopt},
      {"no content rectangle", {complete, std::nullopt, 1.0}, 100, 100, std::nullopt},
      {"one pixel wide", {complete, Rect(0, 0, 1, 40), 1.0}, 100, 100, std::nullopt},
      {"one pixel high", {complete, Rect(0, 0, 40, 1), 1.0}, 100, 100, std::nullopt},
      {"outside the frame", {complete, Rect(200, 200, 10, 10), 1.0}, 100, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentCropRect(c.info, c.width, c.height), c.expected) << c.name;
  }
}

TEST(ScreenStreamSetup, PixelLengthsAreAtLeastTwoAndRoundHalvesUp) {
  // The floor of 2 also catches zero and negative lengths.
  const std::vector<std::pair<double, int>> cases = {{0.5, 2}, {0, 2},       {-3, 2},      {2, 2},
                                                     {2.5, 3}, {100.5, 101}, {100.4, 100}, {1920, 1920}};
  for (const auto& [points, pixels] : cases) EXPECT_EQ(streamPixelLength(points, 1.0), pixels) << points;
  // The scale applies before rounding: 50.25 times 2 is 100.5, which gives 101, where rounding
  // first would give 100.
  EXPECT_EQ(streamPixelLength(50.25, 2.0), 101);
}

TEST(ScreenStreamSetup, PointsAtTheBoundDisplayOrWindow) {
  ShareableContent content;
  // The displays differ in size and origin, so picking the wrong one would show in both the filter
  // and the pixel size.
  content.displays = {{7, Rect(0, 0, 1920, 1080)}, {9, Rect(1920, 0, 1280, 1024)}};
  ShareableWindow window;
  window.windowID = 812;
  window.title = "Notes";
  // The half tells two sizes apart: the content size keeps 640.5, while the stream's width becomes
  // 641 pixels.
  window.frame = Rect(100, 100, 640.5, 480);
  content.windows = {window};

  SourceDefinition display;
  display.kind = SourceKind::displayCapture;
  display.displayID = 9;
  const auto displaySetup = makeScreenStreamSetup(display, content, 1'000'000 / 30, 6);
  ASSERT_TRUE(displaySetup);
  EXPECT_EQ(displaySetup->filter, ScreenContentFilter::display(9, Rect(1920, 0, 1280, 1024)));
  EXPECT_EQ(displaySetup->configuration.width, 1280);
  EXPECT_EQ(displaySetup->configuration.height, 1024);
  EXPECT_EQ(displaySetup->configuration.minimumFrameIntervalMicroseconds, 1'000'000 / 30);
  EXPECT_EQ(displaySetup->configuration.queueDepth, 6U);
  EXPECT_TRUE(displaySetup->configuration.showsCursor);

  SourceDefinition windowSource;
  windowSource.kind = SourceKind::windowCapture;
  windowSource.windowID = 812;
  const auto windowSetup = makeScreenStreamSetup(windowSource, content, 1'000'000 / 15, 3);
  ASSERT_TRUE(windowSetup);
  EXPECT_EQ(windowSetup->filter, ScreenContentFilter::window(812));
  EXPECT_EQ(windowSetup->contentSize, (Size{640.5, 480}));
  EXPECT_EQ(windowSetup->configuration.width, 641);

  // No setup is made without an exact match for a display: neither an absent id nor an unknown one
  // falls back on another display in the list.
  SourceDefinition missing = display;
  missing.displayID.reset();
  EXPECT_FALSE(makeScreenStreamSetup(missing, content, 1, 3));
  missing.displayID = 8;
  EXPECT_FALSE(makeScreenStreamSetup(missing, content, 1, 3));
  SourceDefinition gone = windowSource;
  gone.windowID = 813;  // and nothing of the same application to fall back on
  EXPECT_FALSE(makeScreenStreamSetup(gone, content, 1, 3));
  SourceDefinition camera;
  camera.kind = SourceKind::cameraCapture;
  camera.deviceID = "cam";
  EXPECT_FALSE(makeScreenStreamSetup(camera, content, 1, 3));
}

TEST(PreviewSignature, NamesKindAndIdentifiersOnly) {
  SourceDefinition window;
  window.kind = SourceKind::windowCapture;
  window.windowID = 812;
  window.displayName = "Notes";
  window.windowFrame = Rect(1, 2, 3, 4);
  // The parts are kind, display, window and device; an absent id leaves a fixed word, so each part
  // keeps its place.
  EXPECT_EQ(makeSourceSignature(window), "windowCapture:no-display:812:no-device");

  SourceDefinition renamed = window;
  renamed.displayName = "Other";
  renamed.windowFrame = Rect(9, 9, 9, 9);
  renamed.processID = 5;
  EXPECT_EQ(makeSourceSignature(renamed), makeSourceSignature(window));

  SourceDefinition camera;
  camera.kind = SourceKind::cameraCapture;
  camera.deviceID = "usb-0:1";
  EXPECT_EQ(makeSourceSignature(camera), "cameraCapture:no-display:no-window:usb-0:1");
  SourceDefinition display;
  display.kind = SourceKind::displayCapture;
  // The largest 32-bit value has to print as unsigned; through a signed 32-bit type it would come
  // out as -1.
  display.displayID = 4294967295U;
  EXPECT_EQ(makeSourceSignature(display), "displayCapture:4294967295:no-window:no-device");
  EXPECT_EQ(makeSourceSignature(SourceDefinition{}), "none:no-display:no-window:no-device");
}

TEST(FrameBufferPool, RefusesAndCountsWhileEveryBufferIsHeld) {
  FrameBufferPool pool(3);
  std::vector<VideoFrame> held;
  for (int i = 0; i < 3; ++i) {
    auto frame = pool.acquire(64, 48);
    ASSERT_TRUE(frame);
    // The copy keeps the buffer in use after the loop's own frame is gone, which is what exhausts
    // the pool.
    held.push_back(*frame);
  }
  EXPECT_FALSE(pool.acquire(64, 48));
  EXPECT_FALSE(pool.acquire(64, 48));
  EXPECT_EQ(pool.droppedCount(), 2);

  // Read before the erase, since the frame that gives the address goes away with it.
  const std::uint8_t* released = held[1].plane(0);
  held.erase(held.begin() + 1);
  auto again = pool.acquire(64, 48);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->plane(0), released) << "a released buffer of the same size is reused";
  held.push_back(*again);

  // Two of the three buffers stay held, so a request of another size finds room and does not count
  // as a drop.
  held.erase(held.begin());
  auto resized = pool.acquire(32, 32);
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->width(), 32);
  EXPECT_EQ(pool.droppedCount(), 2);
}

TEST(LatestFrameMailbox, KeepsOnlyTheLatestPictureWhileTheMainThreadIsBusy) {
  std::vector<int> delivered;
  LatestFrameMailbox<int> mailbox([&](int picture) { delivered.push_back(picture); });
  // Nothing runs the event loop between the puts, so 2 takes the place of 1, and 3 that of 2: two
  // replacements, one delivery.
  mailbox.put(1);
  mailbox.put(2);
  mailbox.put(3);
  ASSERT_TRUE(test::runEventsUntil([&] { return !delivered.empty(); }));
  // Another round of events would bring out a second delivery still waiting in the queue.
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, std::vector<int>{3});
  EXPECT_EQ(mailbox.replacedCount(), 2);

  // A put after a delivery has to schedule a new one, or the mailbox would fall silent after its
  // first picture.
  mailbox.put(4);
  ASSERT_TRUE(test::runEventsUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered, (std::vector<int>{3, 4}));
}

TEST(LiveSourcePreviewFrame, EqualOnlyForTheSameImageObject) {
  QImage first(4, 4, QImage::Format_RGB32);
  first.fill(Qt::red);
  // Same size and colour as the first, so QImage's own comparison would call them equal; the
  // frames must still differ. Copies of one QImage share its data and count as the same image.
  QImage second(4, 4, QImage::Format_RGB32);
  second.fill(Qt::red);
  const LiveSourcePreviewFrame a{SourceID::source1, first};
  EXPECT_EQ(a, (LiveSourcePreviewFrame{SourceID::source1, first}));
  EXPECT_NE(a, (LiveSourcePreviewFrame{SourceID::source1, second}));
  EXPECT_NE(a, (LiveSourcePreviewFrame{SourceID::source2, first}));
}

}  // namespace
}  // namespace vorna
