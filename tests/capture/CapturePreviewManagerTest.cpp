// Live previews of display, window and camera slots: on the real X server of the test run,
// through the real permission check, shareable content and X11 streams, and with cameras
// that are libavdevice's lavfi test source read through the real camera stream. Streams are
// counted by a thin wrapper around the real factory, so a test can see that none is left
// running; camera sessions leave their registry once nothing uses them.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <map>

#include "CameraTestSupport.hpp"
#include "EventLoopWait.hpp"
#include "XTestWindows.hpp"
#include "capture/CapturePermissionError.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/CapturePreviewManager.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/PrivacySettingsPanes.hpp"
#include "capture/ScreenSourcePreviewer.hpp"
#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "concurrency/Promises.hpp"

namespace vorna {
namespace {

using test::TestWindowSpec;
using test::XTestWindows;

// Lets the task run on by itself and hands its outcome to `then`, as a caller that awaits it.
template <class T, class F>
QCoro::Task<void> whenDone(QCoro::Task<T> task, F then) {
  // A void task yields no value to hand on, so `then` is called without arguments. The task and
  // `then` are parameters taken by value and live in the coroutine frame, but whatever `then`
  // captured by reference must outlive the wait. If the task throws, `then` is not called, and a
  // test waiting for its flag runs into its time limit.
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    then();
  } else {
    then(co_await std::move(task));
  }
}

// Both colours carry full alpha, as QImage::pixel returns them for an opaque picture, so they can
// be compared directly. For an X background pixel the alpha byte is masked off.
constexpr QRgb kRed = 0xffd02010;
constexpr QRgb kGreen = 0xff10c040;

// The real X11 factory, counting the streams it started and those still running.
class CountingStreamFactory final : public ScreenCaptureStreamFactory {
 public:
  std::unique_ptr<ScreenCaptureStream> start(const ScreenContentFilter& filter,
                                             const ScreenStreamConfiguration& configuration,
                                             ScreenStreamHandlers handlers) override {
    // The counters move after the real start has returned, so a start that throws is counted
    // neither as started nor as running.
    auto stream = real_.start(filter, configuration, std::move(handlers));
    ++started;
    ++running;
    return std::make_unique<Counted>(std::move(stream), running);
  }

  // Each wrapped stream refers to `running`, so the factory must outlive the streams it has made.
  std::atomic<int> started{0};
  std::atomic<int> running{0};

 private:
  class Counted final : public ScreenCaptureStream {
   public:
    Counted(std::unique_ptr<ScreenCaptureStream> inner, std::atomic<int>& running)
        : inner_(std::move(inner)), running_(running) {}
    // Dropping a stream without stopping it also counts as a stop. The class is final, so the
    // virtual call from the destructor reaches the stop() below.
    ~Counted() override { stop(); }
    void update(const ScreenContentFilter& f, const ScreenStreamConfiguration& c) override { inner_->update(f, c); }
    void stop() override {
      inner_->stop();
      // An explicit stop followed by destruction comes through here twice. `stopped_` lets the
      // count fall once, say from 2 to 1, and keeps the second call from taking it to 0.
      if (!stopped_) --running_;
      stopped_ = true;
    }
    std::int64_t droppedFrameCount() const override { return inner_->droppedFrameCount(); }

   private:
    std::unique_ptr<ScreenCaptureStream> inner_;
    std::atomic<int>& running_;
    bool stopped_ = false;
  };

  x11::X11ScreenCaptureStreamFactory real_;
};

// The quiet check and the request give the same answer, so one flag set to false refuses access at
// both steps, which is what leads to the settings pane.
struct ScriptedScreenAccess : CapturePermissionService {
  bool granted = true;
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return granted; }
  bool requestScreenCaptureAccess() override { return granted; }
};

class CapturePreviewManagerTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test draws on a connection
  // that is not there.
  void SetUp() override { ASSERT_TRUE(x.connected()) << "no X server at DISPLAY"; }

  void TearDown() override {
    // Nothing may outlive the manager's last operation.
    if (manager) {
      // A test may have released the manager itself, which is why this block is conditional. The
      // empty set names no slot to keep, so everything is stopped and waited for before the
      // manager goes.
      bool done = false;
      whenDone(manager->stopPreviewsExcept({}), [&] { done = true; });
      EXPECT_TRUE(test::runEventsUntil([&] { return done; }));
      manager.reset();
    }
    // Streams must have ended by the time the manager is gone, so their count is read at once.
    // Camera sessions may leave the registry a little later, so the event loop runs until they
    // have.
    EXPECT_EQ(streams.running.load(), 0);
    EXPECT_TRUE(test::runEventsUntil([&] { return cameras.size() == 0; })) << "every camera session was left";
  }

  // A red window with a green square at (20, 30) of 50 x 40.
  xcb_window_t paintedWindow(std::int16_t left, std::int16_t top, std::uint16_t width, std::uint16_t height,
                             bool mapped = true) {
    // The green part is a window of its own inside the red one. It covers x from 20 to 20 + 50 - 1
    // = 69 and y from 30 to 30 + 40 - 1 = 69, the limits that the pixel checks in the tests rely
    // on.
    TestWindowSpec spec;
    spec.x = left;
    spec.y = top;
    spec.width = width;
    spec.height = height;
    // The mask drops the alpha byte: 0xffd02010 becomes 0xd02010.
    spec.backgroundPixel = kRed & 0xffffff;
    spec.mapped = mapped;
    const xcb_window_t window = x.create(spec);
    TestWindowSpec square;
    square.x = 20;
    square.y = 30;
    square.width = 50;
    square.height = 40;
    square.backgroundPixel = kGreen & 0xffffff;
    x.create(square, window);
    x.sync();
    return window;
  }

  // The name is used in failure texts such as "Test window preview is unavailable." and has no
  // part in the signature, so changing it alone does not restart a preview.
  static SourceDefinition windowSource(SourceID slot, xcb_window_t window, std::string name = "Test window") {
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = SourceKind::windowCapture;
    source.windowID = window;
    source.displayName = std::move(name);
    return source;
  }

  // The display is looked up in the current content, because its ID depends on the X server the
  // test runs on.
  SourceDefinition displaySource(SourceID slot) {
    const auto content = contentProvider.currentContent();
    EXPECT_TRUE(content && !content->displays.empty());
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = SourceKind::displayCapture;
    source.displayID = content->displays.front().displayID;
    source.displayName = "Display 1";
    return source;
  }

  // Runs one update to its end.
  CapturePreviewManager::PreviewFailures update(std::vector<SourceDefinition> sources) {
    // The optional tells an update that has not ended from one that ended without failures, since
    // both would otherwise look like an empty map. After a timeout the empty map is returned, but
    // the expectation has already failed the test.
    std::optional<CapturePreviewManager::PreviewFailures> result;
    whenDone(manager->updatePreviews(std::move(sources), onFrame(), onFailure()),
             [&](auto failures) { result = std::move(failures); });
    EXPECT_TRUE(test::runEventsUntil([&] { return result.has_value(); }));
    return result.value_or(CapturePreviewManager::PreviewFailures{});
  }

  // Just the newest picture of each slot is kept, and a new binding does not clear it. A test that
  // rebinds a slot must therefore wait for a picture it can tell from the old one, by its size or
  // colour.
  PreviewFrameHandler onFrame() {
    return [this](SourceID slot, const QImage& image) { frames[slot] = LiveSourcePreviewFrame{slot, image}; };
  }
  // This collects what goes wrong with a preview that is already running. Failures to start come
  // back as the result of the update instead.
  PreviewFailureHandler onFailure() {
    return [this](SourceID slot, const std::string& text) { failures[slot] = text; };
  }

  // Waits for a picture of the slot that satisfies `accept`.
  std::optional<QImage> waitForPicture(SourceID slot, const std::function<bool(const QImage&)>& accept) {
    // A picture that arrived before the call is accepted too, so `accept` has to describe the
    // wanted picture closely enough. If none fits in time, the result is empty and the caller has
    // to check it.
    std::optional<QImage> found;
    test::runEventsUntil([&] {
      const auto it = frames.find(slot);
      if (it != frames.end() && accept(it->second.image)) found = it->second.image;
      return found.has_value();
    });
    return found;
  }

  // The result is null when the slot is empty and also when its previewer is of another type, such
  // as one for a camera.
  const ScreenSourcePreviewer* screenPreviewer(SourceID slot) const {
    return dynamic_cast<const ScreenSourcePreviewer*>(manager->activePreviewer(slot));
  }

  // The order of the members matters: each is handed objects declared above it, and destruction
  // runs in reverse, so the users go before what they use. The frame and failure maps come after
  // the manager, but TearDown has released the manager by then, so no callback writes to a map
  // that is gone.
  XTestWindows x;
  LinuxCapturePermissionService permissionService;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{permissionService, panes};
  x11::X11ShareableContentProvider contentProvider;
  CountingStreamFactory streams;
  test::LavfiCameraBackend cameraBackend;
  // Nothing told: full-size pictures, unless a test tells a size.
  std::shared_ptr<LivePictureSizes> drawnSizes = std::make_shared<LivePictureSizes>();
  // The same size table is given to the camera registry and to the screen previews, so a size told
  // once by a test reaches both kinds of picture.
  SharedCameraSessionRegistry cameras{cameraBackend, drawnSizes};
  CapturePreviewerFactory previewers{ScreenPreviewServices{permissions, contentProvider, streams, drawnSizes}, cameras};
  std::unique_ptr<CapturePreviewManager> manager = std::make_unique<CapturePreviewManager>(previewers);

  std::map<SourceID, LiveSourcePreviewFrame> frames;
  std::map<SourceID, std::string> failures;
};

TEST_F(CapturePreviewManagerTest, DisplayAndWindowPreviewsShowWhatWasDrawn) {
  const xcb_window_t window = paintedWindow(1200, 60, 200, 150);
  const xcb_window_t onDisplay = paintedWindow(1000, 860, 160, 120);

  // An empty result means that both slots have started, which is why the active slots and the
  // stream count can be checked right away.
  EXPECT_TRUE(update({windowSource(SourceID::source1, window), displaySource(SourceID::source2)}).empty());
  EXPECT_EQ(manager->activeSlots(), (std::set<SourceID>{SourceID::source1, SourceID::source2}));
  EXPECT_EQ(streams.running.load(), 2);

  const auto windowPicture = waitForPicture(SourceID::source1, [](const QImage&) { return true; });
  ASSERT_TRUE(windowPicture);
  EXPECT_EQ(windowPicture->size(), QSize(200, 150));
  EXPECT_EQ(windowPicture->pixel(5, 5), kRed);
  // This pixel and the next are the first and last corners of the green square, so a picture
  // shifted by one pixel up, down or sideways would fail. The pixel at (199, 149) is the last one
  // of a 200 x 150 picture.
  EXPECT_EQ(windowPicture->pixel(20, 30), kGreen);
  EXPECT_EQ(windowPicture->pixel(69, 69), kGreen);
  EXPECT_EQ(windowPicture->pixel(199, 149), kRed);

  // The window lies at (1000, 860), so (1005, 865) is its own pixel (5, 5) in the red edge, (1030,
  // 900) is (30, 40) in the green square and (1155, 975) is (155, 115), red again. The size is
  // tested first, because reading a pixel outside the image is not valid.
  const auto displayPicture = waitForPicture(SourceID::source2, [&](const QImage& image) {
    x.raise(onDisplay);  // other processes may map windows meanwhile
    return image.width() >= 1160 && image.height() >= 980 && image.pixel(1005, 865) == kRed &&
           image.pixel(1030, 900) == kGreen && image.pixel(1155, 975) == kRed;
  });
  EXPECT_TRUE(displayPicture) << "the display picture shows the test window where it lies";
  EXPECT_TRUE(failures.empty());
}

TEST_F(CapturePreviewManagerTest, WindowPreviewFollowsResizesOfMoreThanTwoPoints) {
  const xcb_window_t window = paintedWindow(1200, 300, 200, 150);
  ASSERT_TRUE(update({windowSource(SourceID::source1, window)}).empty());
  const ScreenSourcePreviewer* previewer = screenPreviewer(SourceID::source1);
  ASSERT_NE(previewer, nullptr);
  EXPECT_EQ(previewer->currentContentSize(), (Size{200, 150}));
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return i.size() == QSize(200, 150); }));

  // Two points in each direction: the stream is left as it is for whole monitor cycles.
  x.resize(window, 202, 152);
  // The count is read after the resize, and a cycle may already be under way then. Waiting for two
  // more gives at least one that began with the new size in place.
  const int cycles = previewer->windowMonitorCycleCount();
  ASSERT_TRUE(test::runEventsUntil([&] { return previewer->windowMonitorCycleCount() >= cycles + 2; }));
  EXPECT_EQ(previewer->currentContentSize(), (Size{200, 150}));

  // Three points: the stream takes the new size without a restart.
  x.resize(window, 203, 150);
  // The change is measured from the size the stream captures, 200 x 150, and not from the window's
  // last size. Against 202 x 152 the steps would be 1 and 2, too small to act on, while against
  // 200 the width has grown by 3. One direction is enough, as the height is back at 150.
  ASSERT_TRUE(test::runEventsUntil([&] { return previewer->currentContentSize() == Size{203, 150}; }));
  const auto picture = waitForPicture(SourceID::source1, [](const QImage& i) { return i.size() == QSize(203, 150); });
  ASSERT_TRUE(picture);
  // The green square stays where it was, so the picture has grown and was not stretched. Column
  // 202 is the last of the new width and shows the window's red background.
  EXPECT_EQ(picture->pixel(25, 35), kGreen);
  EXPECT_EQ(picture->pixel(202, 149), kRed);
  // The same previewer and a start count of still one show that the running stream was updated in
  // place.
  EXPECT_EQ(manager->activePreviewer(SourceID::source1), previewer);
  EXPECT_EQ(streams.started.load(), 1);
}

TEST_F(CapturePreviewManagerTest, DestroyedWindowReportsItsTextAndLeavesTheSlotEmpty) {
  const xcb_window_t window = paintedWindow(1200, 520, 120, 90);
  ASSERT_TRUE(update({windowSource(SourceID::source1, window), displaySource(SourceID::source2)}).empty());
  // Waiting for a picture first makes sure the preview runs, so that what follows is the loss of a
  // live window and not a failed start.
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage&) { return true; }));

  x.destroy(window);
  x.sync();
  ASSERT_TRUE(test::runEventsUntil([&] { return failures.count(SourceID::source1) > 0; }));
  EXPECT_EQ(failures[SourceID::source1], "The window was closed.");
  EXPECT_EQ(manager->activeSlots(), std::set<SourceID>{SourceID::source2}) << "the display preview runs on";
  // The slot is emptied before the stream is sure to have ended, so the count is waited for. The
  // one left belongs to the display.
  ASSERT_TRUE(test::runEventsUntil([&] { return streams.running.load() == 1; }));

  // The next update tries the slot again, and finds the window gone.
  const auto again = update({windowSource(SourceID::source1, window), displaySource(SourceID::source2)});
  // A failed start is returned by the update and names the source, unlike the text the running
  // preview reported when its window closed.
  EXPECT_EQ(again,
            (CapturePreviewManager::PreviewFailures{{SourceID::source1, "Test window preview is unavailable."}}));
}

TEST_F(CapturePreviewManagerTest, AnUnchangedSignatureKeepsTheRunningPreviewer) {
  const xcb_window_t first = paintedWindow(1200, 700, 130, 100);
  const xcb_window_t second = paintedWindow(1200, 820, 130, 100);
  ASSERT_TRUE(update({windowSource(SourceID::source1, first)}).empty());
  const SourcePreviewer* kept = manager->activePreviewer(SourceID::source1);
  ASSERT_NE(kept, nullptr);

  // The name and the window's frame differ, but neither is part of the signature, which is made of
  // kind, display, window and device. The previewer therefore has to stay.
  SourceDefinition renamed = windowSource(SourceID::source1, first, "Renamed");
  renamed.windowFrame = Rect(5, 5, 50, 50);
  EXPECT_TRUE(update({renamed, SourceDefinition::placeholder(SourceID::source2)}).empty());
  EXPECT_EQ(manager->activePreviewer(SourceID::source1), kept);
  EXPECT_EQ(streams.started.load(), 1);

  EXPECT_TRUE(update({windowSource(SourceID::source1, second)}).empty());
  EXPECT_NE(manager->activePreviewer(SourceID::source1), kept);
  // The parts are joined by colons, and a part the source does not have is written out as
  // no-display or no-device, so the signature has the same four fields for a window as for a
  // camera.
  EXPECT_EQ(manager->activePreviewer(SourceID::source1)->signature(),
            "windowCapture:no-display:" + std::to_string(second) + ":no-device");
  EXPECT_EQ(streams.started.load(), 2);
  ASSERT_TRUE(test::runEventsUntil([&] { return streams.running.load() == 1; })) << "the old stream was stopped";

  // A binding without a kind stops the slot and reports nothing.
  EXPECT_TRUE(update({SourceDefinition::placeholder(SourceID::source1)}).empty());
  // With no kind to show, the slot is cleared, and the stream has ended by the time the update
  // returns.
  EXPECT_TRUE(manager->activeSlots().empty());
  EXPECT_EQ(streams.running.load(), 0);
}

TEST_F(CapturePreviewManagerTest, RapidRebindingLeavesOnlyTheLatestBindingRunning) {
  const xcb_window_t a = paintedWindow(1450, 60, 100, 80);
  const xcb_window_t b = paintedWindow(1450, 180, 100, 80);
  // The list moves windows between slots, drops a slot, brings in a display and clears a slot, so
  // neighbouring calls conflict. The last entry decides what must run at the end: b in the first
  // slot and a in the second.
  const std::vector<std::vector<SourceDefinition>> bindings = {
      {windowSource(SourceID::source1, a), windowSource(SourceID::source2, b)},
      {windowSource(SourceID::source1, b)},
      {windowSource(SourceID::source1, a), displaySource(SourceID::source2)},
      {SourceDefinition::placeholder(SourceID::source1), windowSource(SourceID::source2, a)},
      {windowSource(SourceID::source1, b), windowSource(SourceID::source2, a)},
  };
  // Every call is made before any of them has had a chance to finish.
  int completions = 0;
  int calls = 0;
  bool stopped = false;
  for (int round = 0; round < 4; ++round) {
    for (const auto& sources : bindings) {
      whenDone(manager->updatePreviews(sources, onFrame(), onFailure()), [&](auto) { ++completions; });
      ++calls;
    }
    // In the second round a stop and one more update are queued behind the five updates, so a stop
    // has to find its place among waiting updates as well.
    if (round == 1) whenDone(manager->stopPreview(SourceID::source1), [&] { stopped = true; });
    if (round == 1) {
      whenDone(manager->updatePreviews(bindings[0], onFrame(), onFailure()), [&](auto) { ++completions; });
      ++calls;
    }
    // Callers hear back from the event loop, once the manager is idle.
    ASSERT_TRUE(test::runEventsUntil([&] { return !manager->isBusy() && completions == calls; }));
    // The stop is requested in round 1, so from the end of that round its caller must have been
    // told.
    EXPECT_TRUE(round == 0 || stopped);
  }
  // Four rounds of five bindings and the one extra update make 21 answers. An update replaced by a
  // later one must still complete, or its caller would wait forever.
  EXPECT_EQ(completions, 4 * static_cast<int>(bindings.size()) + 1) << "every caller hears back";

  EXPECT_EQ(manager->activePreviewer(SourceID::source1)->signature(),
            "windowCapture:no-display:" + std::to_string(b) + ":no-device");
  EXPECT_EQ(manager->activePreviewer(SourceID::source2)->signature(),
            "windowCapture:no-display:" + std::to_string(a) + ":no-device");
  // Streams of replaced previews may still be ending when the manager is idle, so the count is
  // given time to come down to two.
  ASSERT_TRUE(test::runEventsUntil([&] { return streams.running.load() == 2; }))
      << "exactly the two latest previews run";
  // Merged waiting updates start far fewer streams than were asked for.
  EXPECT_LT(streams.started.load(), 4 * 2 * static_cast<int>(bindings.size()));
  ASSERT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return i.size() == QSize(100, 80); }));
}

TEST_F(CapturePreviewManagerTest, FailuresAreReportedPerSlot) {
  const xcb_window_t window = paintedWindow(1600, 700, 120, 90);
  // Three windows give three outcomes: one can be shown, one exists but is not mapped, and one is
  // destroyed while its ID is still in use by a source.
  const xcb_window_t hidden = paintedWindow(1600, 820, 120, 90, /*mapped=*/false);
  const xcb_window_t gone = paintedWindow(1600, 940, 120, 90);
  x.destroy(gone);
  x.sync();

  // The source has the display kind but no display ID, so there is nothing to look up and the
  // start has to fail.
  SourceDefinition noDisplay = SourceDefinition::placeholder(SourceID::source2);
  noDisplay.kind = SourceKind::displayCapture;
  noDisplay.displayName = "Display 9";

  EXPECT_EQ(update({windowSource(SourceID::source1, gone, "Mail"), windowSource(SourceID::source2, window)}),
            (CapturePreviewManager::PreviewFailures{{SourceID::source1, "Mail preview is unavailable."}}));
  EXPECT_EQ(manager->activeSlots(), std::set<SourceID>{SourceID::source2}) << "the other slot still starts";

  // Both slots fail, each with its own text. The second slot was running until now, and its old
  // window preview must not survive the failed start of the new binding.
  EXPECT_EQ(update({windowSource(SourceID::source1, hidden), noDisplay}),
            (CapturePreviewManager::PreviewFailures{{SourceID::source1, "The window was hidden."},
                                                    {SourceID::source2, "Display 9 preview is unavailable."}}));
  EXPECT_TRUE(manager->activeSlots().empty()) << "a changed binding stopped the running preview first";
  EXPECT_EQ(streams.running.load(), 0) << "a failed start leaves nothing running";
}

TEST_F(CapturePreviewManagerTest, StopOperations) {
  const xcb_window_t window = paintedWindow(1600, 60, 120, 90);
  ASSERT_TRUE(update({windowSource(SourceID::source1, window), displaySource(SourceID::source2)}).empty());

  bool done = false;
  // Every running slot is named as one to keep, so the call completes without stopping anything.
  whenDone(manager->stopPreviewsExcept({SourceID::source1, SourceID::source2}), [&] { done = true; });
  ASSERT_TRUE(test::runEventsUntil([&] { return done; }));
  EXPECT_EQ(manager->activeSlots().size(), 2U);

  done = false;
  whenDone(manager->stopPreviewsExcept({SourceID::source2}), [&] { done = true; });
  ASSERT_TRUE(test::runEventsUntil([&] { return done; }));
  EXPECT_EQ(manager->activeSlots(), std::set<SourceID>{SourceID::source2});

  done = false;
  // Stopping a slot that is already empty must still complete, or a caller awaiting it would hang.
  whenDone(manager->stopPreview(SourceID::source1), [&] { done = true; });  // nothing there
  ASSERT_TRUE(test::runEventsUntil([&] { return done; }));
  done = false;
  whenDone(manager->stopPreview(SourceID::source2), [&] { done = true; });
  ASSERT_TRUE(test::runEventsUntil([&] { return done; }));
  EXPECT_TRUE(manager->activeSlots().empty());
  EXPECT_EQ(streams.running.load(), 0);
}

// The workspace may let its manager go while an update still waits for a previewer to start:
// the update then fails as abandoned and nothing it started keeps running.
TEST_F(CapturePreviewManagerTest, ReleasingTheManagerDuringAnUpdateAbandonsItAndStopsEverything) {
  cameraBackend.add("lavfi-camera", test::testPattern(160, 90));
  const xcb_window_t window = paintedWindow(1450, 540, 100, 80);
  // A future is used here because it carries the exception to the test. With whenDone the callback
  // would be skipped and the failure could not be seen.
  QFuture<CapturePreviewManager::PreviewFailures> updating = toFuture(manager->updatePreviews(
      {test::cameraSource(SourceID::source1, "lavfi-camera"), windowSource(SourceID::source2, window)}, onFrame(),
      onFailure()));
  // The event loop has not run since the update was asked for, so the manager goes while the
  // update is still under way.
  manager.reset();
  ASSERT_TRUE(test::runEventsUntil([&] { return updating.isFinished(); }));
  // Waiting on a finished future rethrows the exception it holds.
  EXPECT_THROW(updating.waitForFinished(), AbandonedOperationError);
  // The camera session and the stream may have begun to start before the manager went, so both
  // counts have to come back to zero by themselves.
  EXPECT_TRUE(test::runEventsUntil([&] { return streams.running.load() == 0 && cameras.size() == 0; }));
}

TEST_F(CapturePreviewManagerTest, CameraPreviewThroughTheSharedSession) {
  cameraBackend.add("lavfi-camera", test::testPattern(320, 180));
  const xcb_window_t window = paintedWindow(1450, 300, 100, 80);

  EXPECT_TRUE(
      update({test::cameraSource(SourceID::source1, "lavfi-camera"), windowSource(SourceID::source2, window)}).empty());
  const auto picture = waitForPicture(SourceID::source1, [](const QImage&) { return true; });
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), QSize(320, 180));
  // The point (50, 5) lies above the green square, which begins at y = 30, so it has to be red.
  EXPECT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return i.pixel(50, 5) == kRed; }));
  ASSERT_NE(cameras.session("lavfi-camera"), nullptr);
  // One preview is one client of the session. The count rises to 2 further down, when the second
  // slot joins the same camera.
  EXPECT_EQ(cameras.session("lavfi-camera")->clientCount(), 1U);

  // The same camera in both slots shares one session; an unchanged binding keeps its lease.
  const SourcePreviewer* first = manager->activePreviewer(SourceID::source1);
  EXPECT_TRUE(update({test::cameraSource(SourceID::source1, "lavfi-camera", "Renamed"),
                      test::cameraSource(SourceID::source2, "lavfi-camera")})
                  .empty());
  // The new display name does not alter the signature, so the first slot keeps its previewer and
  // its place in the session.
  EXPECT_EQ(manager->activePreviewer(SourceID::source1), first);
  EXPECT_EQ(cameras.size(), 1U);
  EXPECT_EQ(cameras.session("lavfi-camera")->clientCount(), 2U);
  // The slot may still hold the window's 100 x 80 picture, so the size shows that this one comes
  // from the camera.
  ASSERT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return i.size() == QSize(320, 180); }));
  EXPECT_EQ(streams.running.load(), 0) << "the window preview was stopped";

  // Stopping both previews gives the camera up.
  bool done = false;
  whenDone(manager->stopPreviewsExcept({}), [&] { done = true; });
  ASSERT_TRUE(test::runEventsUntil([&] { return done; }));
  // The session leaves the registry once its last client has gone, which happens on the event loop
  // after the stops complete.
  EXPECT_TRUE(test::runEventsUntil([&] { return cameras.size() == 0; }));
}

TEST_F(CapturePreviewManagerTest, PicturesComeNoLargerThanTheirSlotsAreDrawn) {
  // A single flat colour stays the same when scaled, so the centre pixel can be compared whatever
  // the scaling method.
  cameraBackend.add("lavfi-camera", "color=c=0xC04020:size=320x180:rate=30,format=yuyv422,realtime");
  const xcb_window_t window = paintedWindow(1200, 60, 200, 150);
  // The address identifies the drawer and its value is not read, so the variable has to live until
  // removeDrawer is called with the same address.
  const int canvas = 0;  // the drawer
  // The picture is fitted inside the box with its shape kept. For the 200 x 150 window the smaller
  // of 100/200 and 100/150 is 0.5, which gives 100 x 75. For the 320 x 180 camera in 80 x 60 it is
  // 0.25, which gives 80 x 45.
  drawnSizes->setDrawnSize(&canvas, SourceID::source1, {100, 100});
  drawnSizes->setDrawnSize(&canvas, SourceID::source2, {80, 60});

  EXPECT_TRUE(
      update({windowSource(SourceID::source1, window), test::cameraSource(SourceID::source2, "lavfi-camera")}).empty());
  // The window at half its size, fitted into 100 x 100; it still knows its captured size.
  const auto windowPicture = waitForPicture(SourceID::source1, [](const QImage& i) { return i.pixel(2, 2) == kRed; });
  ASSERT_TRUE(windowPicture);
  EXPECT_EQ(windowPicture->size(), QSize(100, 75));
  EXPECT_EQ(livePictureSourceSize(*windowPicture), QSize(200, 150));
  // At half size the green square covers about x 10 to 34 and y 15 to 34. The points checked lie a
  // little inside it, away from the edges where scaling mixes green with red.
  EXPECT_EQ(windowPicture->pixel(12, 17), kGreen);
  EXPECT_EQ(windowPicture->pixel(33, 33), kGreen);
  EXPECT_EQ(windowPicture->pixel(97, 72), kRed);

  // The camera at a quarter of its size, in its own colour.
  const auto cameraPicture = waitForPicture(SourceID::source2, [](const QImage&) { return true; });
  ASSERT_TRUE(cameraPicture);
  EXPECT_EQ(cameraPicture->size(), QSize(80, 45));
  EXPECT_EQ(livePictureSourceSize(*cameraPicture), QSize(320, 180));
  const QColor shown = cameraPicture->pixelColor(40, 22);
  // The colour goes through YUV and back, and the rounding on the way moves each channel a little,
  // so a small difference is allowed.
  EXPECT_NEAR(shown.red(), 0xC0, 6);
  EXPECT_NEAR(shown.green(), 0x40, 6);
  EXPECT_NEAR(shown.blue(), 0x20, 6);

  // Once the canvas goes, the pictures come at full size again.
  drawnSizes->removeDrawer(&canvas);
  // No new update is made: the running previews must take up the changed size by themselves.
  EXPECT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return i.size() == QSize(200, 150); }));
  EXPECT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return i.size() == QSize(320, 180); }));
}

TEST_F(CapturePreviewManagerTest, CameraFailuresLeaveNoClientBehind) {
  // The backend knows this camera and makes a stream for it, but the graph names a filter that
  // does not exist, so the stream fails on opening. The camera "absent-camera" is never added, so
  // no stream is made for it, and the two cases give different texts.
  cameraBackend.add("broken-camera", "nosuchfilter=size=2x2");

  const auto failed = update({test::cameraSource(SourceID::source1, "broken-camera", "Broken"),
                              test::cameraSource(SourceID::source2, "absent-camera", "Absent")});
  EXPECT_EQ(failed, (CapturePreviewManager::PreviewFailures{{SourceID::source1, "Camera input could not be attached."},
                                                            {SourceID::source2, "Absent is unavailable."}}));
  EXPECT_TRUE(manager->activeSlots().empty());
  // Each failed start has to give back its place in the session. One left behind would keep the
  // session in the registry and this wait would fail.
  EXPECT_TRUE(test::runEventsUntil([&] { return cameras.size() == 0; })) << "the failed start released its client";
}

TEST_F(CapturePreviewManagerTest, RapidRebindingBetweenCameraAndWindowLeavesNoClient) {
  cameraBackend.add("lavfi-camera", test::testPattern(160, 90));
  const xcb_window_t window = paintedWindow(1450, 420, 100, 80);
  const SourceDefinition camera = test::cameraSource(SourceID::source1, "lavfi-camera");
  const SourceDefinition windowed = windowSource(SourceID::source1, window);

  // Each round asks for four bindings at once, so later ones arrive while a camera or a
  // stream is still starting or stopping; the last round ends on the window.
  int completions = 0;
  for (int round = 0; round < 4; ++round) {
    // Rounds 0 and 2 end on the camera, rounds 1 and 3 on the window, so switches in both
    // directions are the last word at some point.
    const bool endsOnWindow = round % 2 == 1;
    const SourceDefinition& a = endsOnWindow ? camera : windowed;
    const SourceDefinition& b = endsOnWindow ? windowed : camera;
    // The order is a, b, a, b, so b is the binding that has to be running when the round ends.
    for (const SourceDefinition* source : {&a, &b, &a, &b}) {
      whenDone(manager->updatePreviews({*source}, onFrame()), [&](auto) { ++completions; });
    }
    // Each round adds four answers, so the total must be 4, 8, 12 and then 16. Waiting for idle
    // alone would not show that replaced updates were answered.
    ASSERT_TRUE(test::runEventsUntil([&] { return !manager->isBusy() && completions == 4 * (round + 1); }));
    EXPECT_EQ(manager->activePreviewer(SourceID::source1)->signature(), makeSourceSignature(b));
  }
  EXPECT_EQ(completions, 16);
  EXPECT_TRUE(test::runEventsUntil([&] { return cameras.size() == 0; })) << "no camera client was left";
  // What remains is the window's stream from the last round.
  EXPECT_EQ(streams.running.load(), 1);
}

TEST(CapturePreviewManagerPermissions, RefusedScreenAccessOpensThePaneOnEveryAttempt) {
  ScriptedScreenAccess access;
  access.granted = false;
  PrivacySettingsPanes panes;
  CapturePermissions permissions(access, panes);
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory streams;
  test::LavfiCameraBackend cameraBackend;
  SharedCameraSessionRegistry cameras(cameraBackend);
  // No size table is passed here or to the registry, as no picture is expected in this test.
  CapturePreviewerFactory previewers(ScreenPreviewServices{permissions, content, streams}, cameras);
  CapturePreviewManager manager(previewers);

  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayID = 1;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    std::optional<CapturePreviewManager::PreviewFailures> result;
    // The frame handler is empty, which is allowed because a refused start delivers no pictures.
    whenDone(manager.updatePreviews({display}, {}), [&](auto f) { result = f; });
    ASSERT_TRUE(test::runEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result,
              (CapturePreviewManager::PreviewFailures{{SourceID::source1, "Screen capture access was not granted."}}));
    // The count rises with each attempt, so a refusal is not remembered and the next update asks
    // again.
    EXPECT_EQ(panes.requestCount(PrivacyPane::screenRecording), static_cast<std::size_t>(attempt));
  }
}

// A previewer factory whose failures carry no text.
struct SilentFailureFactory final : SourcePreviewerFactory {
  struct Silent : std::exception {
    const char* what() const noexcept override { return ""; }
  };
  std::shared_ptr<SourcePreviewer> makePreviewer(const SourceDefinition&, PreviewFrameHandler, PreviewFailureHandler,
                                                 PreviewNoticeHandler) override {
    // The failure comes while the previewer is being made, before there is anything to start or
    // stop.
    throw Silent();
  }
};

TEST(CapturePreviewManagerTexts, AnEmptyDescriptionReadsPreviewUnavailable) {
  SilentFailureFactory factory;
  CapturePreviewManager manager(factory);
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source2);
  display.kind = SourceKind::displayCapture;
  std::optional<CapturePreviewManager::PreviewFailures> result;
  // The first slot has no kind, so no previewer is made for it and it must not appear among the
  // failures, although this factory fails for whatever it is asked to make.
  whenDone(manager.updatePreviews({SourceDefinition::placeholder(SourceID::source1), display}, {}),
           [&](auto f) { result = f; });
  ASSERT_TRUE(test::runEventsUntil([&] { return result.has_value(); }));
  // The slot is reported with a fixed text in place of the empty one, so a failed preview is never
  // shown without a reason.
  EXPECT_EQ(*result, (CapturePreviewManager::PreviewFailures{{SourceID::source2, "Preview unavailable."}}));
}

}  // namespace
}  // namespace vorna
