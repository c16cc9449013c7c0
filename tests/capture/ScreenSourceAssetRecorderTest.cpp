// The screen recorder's creation failures, its finish without a start, its live pictures
// beside the file and the pictures its file holds, on the real X server.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>

#include "RecordingTestSupport.hpp"
#include "XTestWindows.hpp"
#include "capture/CapturePermissionError.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// Camera and microphone are granted throughout. The one flag answers both the check and the
// request for screen access, so clearing it also makes asking again fail.
struct ScreenAccess : CapturePermissionService {
  bool granted = true;
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return granted; }
  bool requestScreenCaptureAccess() override { return granted; }
};

// Members are built in the order declared, and permissions is built from access and panes, so
// those two have to stay above it.
class ScreenSourceAssetRecorderTest : public test::TempDirTest {
 protected:
  ScreenAccess access;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{access, panes};
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory streams;

  // An exception from the recorder's constructor passes straight to the caller, which is what the
  // tests of failed creation catch. No live picture callback is given, so these recorders are for
  // creation and finish alone.
  std::unique_ptr<ScreenSourceAssetRecorder> recorder(const SourceDefinition& source) {
    return std::make_unique<ScreenSourceAssetRecorder>(
        source, dir / "screen.mp4", ScreenRecorderServices{permissions, content, streams}, nullptr, nullptr);
  }
  // Sits in the second slot, so messages that name the slot say "Source 2", while those about the
  // display use the name set here. Without an id the slot is a display capture bound to no
  // display.
  SourceDefinition display(std::optional<std::uint32_t> displayID) const {
    SourceDefinition source = SourceDefinition::placeholder(SourceID::source2);
    source.kind = SourceKind::displayCapture;
    source.displayName = "Studio Display";
    source.displayID = displayID;
    return source;
  }
  // Needs a readable content list with at least one display; neither is checked here.
  std::uint32_t firstDisplay() { return content.currentContent()->displays.front().displayID; }
};

// The tolerance applies to one colour channel and leaves room for the shift that video encoding
// causes: 0xd0 is 208, so 184 to 232 pass. The painted colours of the tests must lie further apart
// than this in some channel.
bool near(int value, int expected) { return std::abs(value - expected) <= 24; }
bool shows(const test::DecodedFrame& frame, int x, int y, std::uint32_t rgb) {
  return near(frame.r(x, y), (rgb >> 16) & 0xff) && near(frame.g(x, y), (rgb >> 8) & 0xff) &&
         near(frame.b(x, y), rgb & 0xff);
}

TEST_F(ScreenSourceAssetRecorderTest, CreationFailsForSlotsThatCannotBeRecorded) {
  struct Case {
    const char* name;
    SourceDefinition source;
    const char* text;
  };
  // Keeps the second slot and the display name, yet the expected text names the slot, as the kind
  // alone decides this case.
  SourceDefinition camera = display(std::nullopt);
  camera.kind = SourceKind::cameraCapture;
  SourceDefinition unbound = SourceDefinition::placeholder(SourceID::source1);
  const std::vector<Case> cases{
      {"no display id", display(std::nullopt), "Studio Display is unavailable."},
      {"display gone", display(0x7ffffff0), "Studio Display is unavailable."},
      {"camera slot", camera, "Source 2 has no selected input."},
      {"unbound slot", unbound, "Source 1 has no selected input."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Creation itself is the step under test, so the result is dropped. ADD_FAILURE records a
      // wrong success without leaving the loop, and the remaining cases still run.
      recorder(c.source);
      ADD_FAILURE() << "created";
    } catch (const CaptureRecordingError& error) {
      EXPECT_EQ(error.errorDescription(), c.text);
    }
  }
  // A failed creation must leave no file behind, whichever case it was.
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mp4"));
}

TEST_F(ScreenSourceAssetRecorderTest, RefusedScreenAccessOpensThePaneAndFailsTheCreation) {
  access.granted = false;
  try {
    // The display is a real one, so refused access is the only thing that can fail this creation.
    recorder(display(firstDisplay()));
    FAIL() << "created";
  } catch (const CapturePermissionError& error) {
    EXPECT_EQ(error.code(), CapturePermissionError::screenRecordingDenied);
  }
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::screenRecording);
}

TEST_F(ScreenSourceAssetRecorderTest, FinishWithoutStartClosesNothingAndNeverFails) {
  const auto screen = recorder(display(firstDisplay()));
  // Integer division: 33333 microseconds, for 30 pictures a second.
  EXPECT_EQ(screen->setup().configuration.minimumFrameIntervalMicroseconds, 1'000'000 / 30);
  EXPECT_EQ(screen->setup().configuration.queueDepth, 6u);
  EXPECT_NO_THROW(test::await(screen->finish()));
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mp4"));
}

TEST_F(ScreenSourceAssetRecorderTest, LivePicturesComeAtTheDrawnSizeWhileTheFileKeepsTheFullOne) {
  const auto sizes = std::make_shared<LivePictureSizes>();
  const int canvas = 0;
  // Set before the recorder exists, because every picture is checked below, including the first.
  // The address of the local only serves to tell who draws.
  sizes->setDrawnSize(&canvas, SourceID::source2, {192, 192});
  std::vector<QImage> pictures;
  const auto path = dir / "screen.mp4";
  QSize captured;
  {
    ScreenSourceAssetRecorder screen(
        display(firstDisplay()), path, ScreenRecorderServices{permissions, content, streams, sizes},
        [&](SourceID, const QImage& picture) { pictures.push_back(picture); }, nullptr);
    // The full size is taken from the setup, to be compared later with both the pictures and the
    // file.
    captured = QSize(screen.setup().configuration.width, screen.setup().configuration.height);
    test::await(screen.start());
    ASSERT_TRUE(test::waitUntil([&] { return pictures.size() >= 5; }));
    test::await(screen.finish());
  }
  const LivePictureSize fitted = fittedLivePictureSize(captured.width(), captured.height(), LivePictureSize{192, 192});
  ASSERT_LE(fitted.width, 192);
  for (const QImage& picture : pictures) {
    EXPECT_EQ(picture.size(), QSize(fitted.width, fitted.height));
    // The scaled picture still carries the size it was captured at, so a viewer can tell the
    // source's dimensions from it.
    EXPECT_EQ(livePictureSourceSize(picture), captured);
  }
  const test::MediaInfo file = test::probeMedia(path);
  ASSERT_TRUE(file.video);
  EXPECT_EQ(file.video->width, captured.width());
  EXPECT_EQ(file.video->height, captured.height());
  EXPECT_GT(file.video->frameCount, 0);
}

// The stream's own buffers go on to the writer while the stream grabs the next pictures into
// the others: every frame of the file is one picture of the window, whole and in its colour,
// and the pictures come in the order they were painted.
TEST_F(ScreenSourceAssetRecorderTest, TheFileHoldsEachPictureAsItWasPaintedAndInOrder) {
  test::XTestWindows x;
  ASSERT_TRUE(x.connected());
  constexpr std::array<std::uint32_t, 3> kColours{0xd02020, 0x20b040, 0x3050e0};
  test::TestWindowSpec spec;
  spec.x = 40;
  spec.y = 40;
  spec.width = 320;
  spec.height = 240;
  spec.backgroundPixel = kColours[0];
  // A pointer resting over the window would otherwise be drawn into the picture and could cover a
  // sampled pixel.
  spec.invisibleCursor = true;
  const xcb_window_t window = x.create(spec);
  x.sync();
  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  source.kind = SourceKind::windowCapture;
  source.windowID = window;
  source.displayName = "Colours";

  // Atomic, since the callback raises it while the test waits on it.
  std::atomic<int> pictures = 0;
  const auto path = dir / "window.mp4";
  {
    ScreenSourceAssetRecorder screen(
        source, path, ScreenRecorderServices{permissions, content, streams},
        [&](SourceID, const QImage&) { ++pictures; }, nullptr);
    test::await(screen.start());
    for (const std::uint32_t colour : kColours) {
      x.repaint(window, colour);
      // Read after the repaint, so the eight pictures awaited are counted from there. Three
      // colours give at least 24 live pictures, which leaves some slack for the 20 frames demanded
      // of the file.
      const int seen = pictures;
      ASSERT_TRUE(test::waitUntil([&] { return pictures >= seen + 8; }));
    }
    test::await(screen.finish());
  }

  const std::vector<test::DecodedFrame> frames = test::decodeVideoFrames(path);
  ASSERT_GE(frames.size(), 20u);
  std::size_t shown = 0;  // the colour the last frame showed
  std::array<int, kColours.size()> counts{};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const test::DecodedFrame& frame = frames[i];
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    std::optional<std::size_t> colour;
    // The search starts at the colour last shown, never before it: once a frame is green, a later
    // red one matches nothing and fails the assertion below. A skipped colour passes here and is
    // caught by the counts at the end.
    for (std::size_t c = shown; c < kColours.size() && !colour; ++c) {
      if (shows(frame, frame.width / 2, frame.height / 2, kColours[c])) colour = c;
    }
    ASSERT_TRUE(colour) << "frame " << i << " shows no colour painted at or after the one before it";
    // Whole: the corners show the same picture as the middle.
    for (const auto& [px, py] :
         {std::pair{2, 2}, {frame.width - 3, 2}, {2, frame.height - 3}, {frame.width - 3, frame.height - 3}}) {
      // The samples lie just inside the edges, at 2 and 317 across and 2 and 237 down. A frame
      // holding parts of two pictures would differ between these and the middle.
      EXPECT_TRUE(shows(frame, px, py, kColours[*colour])) << "frame " << i << " at " << px << ", " << py;
    }
    shown = *colour;
    ++counts[shown];
  }
  for (std::size_t c = 0; c < kColours.size(); ++c) EXPECT_GT(counts[c], 0) << "colour " << c;
}

// A take's counts, as the workspace shows and keeps them, against the file: every interval
// from the take's start to its stop is accounted for, the frames in the file are the new
// pictures and the repeats, and each frame lies on an interval.
TEST_F(ScreenSourceAssetRecorderTest, TheTakesFrameCountsAreWhatItsFileHolds) {
  test::XTestWindows x;
  ASSERT_TRUE(x.connected());
  test::TestWindowSpec spec;
  spec.x = 60;
  spec.y = 60;
  spec.width = 160;
  spec.height = 120;
  spec.backgroundPixel = 0x3050e0;
  const xcb_window_t window = x.create(spec);
  x.sync();
  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  source.kind = SourceKind::windowCapture;
  source.windowID = window;

  const auto path = dir / "counted.mp4";
  // Shared with the recorder, so the expected length below is measured from the same start as the
  // recorder's counts.
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  std::optional<RecordedFrameCounts> counted;
  std::int64_t length = 0;
  {
    ScreenSourceAssetRecorder screen(source, path, ScreenRecorderServices{permissions, content, streams}, nullptr,
                                     nullptr, take);
    test::await(screen.start());
    // The counts are optional, so their presence is tested before they are read.
    ASSERT_TRUE(test::waitUntil([&] { return screen.frameCounts() && screen.frameCounts()->newPictures >= 20; }));
    const std::int64_t stop = MediaClock::nowMicroseconds();
    // One reading of the clock marks the stop and gives the length. A second reading could fall
    // into the next interval and put the expected count out by one.
    take->markStopped(stop);
    length = stop - take->start();
    test::await(screen.finish());
    // Read once the finish is complete, so the counts are final, and before the recorder is
    // destroyed.
    counted = screen.frameCounts();
  }
  ASSERT_TRUE(counted);
  const std::int64_t interval = ScreenSourceAssetRecorder::kFrameIntervalMicroseconds;
  // Rounds up. With an interval of 33333, a length of 100000 gives 4, for the beginnings at 0,
  // 33333, 66666 and 99999; a length of 99999 gives 3, as an interval beginning exactly at the
  // stop is not due.
  EXPECT_EQ(counted->intervalsDue, (length + interval - 1) / interval);  // those that begin before the stop
  EXPECT_EQ(counted->newPictures + counted->repeats + counted->merged, counted->intervalsDue);
  const std::vector<test::DecodedFrame> frames = test::decodeVideoFrames(path);
  EXPECT_EQ(static_cast<std::int64_t>(frames.size()), counted->framesWritten());
  for (const test::DecodedFrame& frame : frames) {
    // Frame times are in seconds, so they are turned into microseconds and then into intervals; a
    // frame on the grid gives nearly a whole number.
    const double intervals = frame.time * 1e6 / static_cast<double>(interval);
    EXPECT_NEAR(intervals, std::round(intervals), 0.01) << frame.time;
  }
  // The file's last frame is in the last interval that begins before the stop.
  ASSERT_FALSE(frames.empty());
  // Intervals count from zero, hence the minus one: with 4 due, the last begins at three
  // intervals. The extra 100 microseconds absorb rounding in the file's timestamps.
  EXPECT_LE(frames.back().time * 1e6, static_cast<double>((counted->intervalsDue - 1) * interval) + 100);
}

}  // namespace
}  // namespace vorna
