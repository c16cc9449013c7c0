// Binding the two slots and their live previews, against the real capture services: painted
// windows and the display of the test X server, and the lavfi test camera. Each picture is
// read back from `sourcePreviewFrames`; the preview manager's running slots show that no
// preview is left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "SourcesTestSupport.hpp"

namespace vorna {
namespace {

using test::kSquareGreen;
using test::kWindowRed;
using test::runEventsUntil;
using test::runToEnd;

// Checks how binding a capture source to one of two slots starts, replaces, marks and stops the
// live preview of that slot. The fixture owns the painted test windows and one workspace model; a
// test picks an option from the model's source list, binds it with `selectSource`, and then runs
// the event loop until the picture, mark or idle preview manager it waits for appears. Results are
// read from three places that must agree: the pictures and unavailability marks in `previews()`,
// the running slots in `previewManager()`, and the project written by autosave. The option list
// has to be refreshed after a window is created and before it is looked up. Teardown stops all
// previews before the model is destroyed, so no test may leave the model null.
class SourcePreviewsTest : public test::WorkspaceModelTest {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so a missing X server shows up as
    // one clear message instead of a row of timeouts.
    ASSERT_TRUE(windows.connected()) << "no X server at DISPLAY";
    // `optionOfKind` reads this list without refreshing it, so displays and cameras must be loaded
    // before a test body starts.
    ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  }

  void TearDown() override {
    // Every preview stops before the model goes.
    EXPECT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
    // An empty set after the stop has completed shows that stopping really ended every preview,
    // including those a test left running.
    EXPECT_TRUE(model->previewManager().activeSlots().empty());
    model.reset();
  }

  // The window was created after the refresh in `SetUp`, so the list is loaded again before the
  // lookup. If the window is not listed, the test is marked failed and a default option is
  // returned, which keeps the helper from dereferencing an empty optional.
  CaptureSourceOption windowOption(xcb_window_t window) {
    EXPECT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
    const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
    EXPECT_TRUE(option) << "the test window is listed";
    return option.value_or(CaptureSourceOption{});
  }
  // Uses the list as last loaded and takes the first option of the kind, which is enough for
  // displays and cameras because they do not change during a test.
  CaptureSourceOption optionOfKind(SourceKind kind) {
    const auto option = test::firstOfKind(model->sources().sourceOptions(), kind);
    EXPECT_TRUE(option);
    return option.value_or(CaptureSourceOption{});
  }

  // Waits for a picture of the slot that satisfies `accept`.
  std::optional<QImage> waitForPicture(SourceID slot, const std::function<bool(const QImage&)>& accept) {
    std::optional<QImage> found;
    // The result is not checked here: on a timeout `found` stays empty and the caller's assertion
    // reports it. A picture that is already stored is offered to `accept` on the first pass, so
    // after a rebinding the predicate must be able to tell the new source's picture from the old
    // one's.
    runEventsUntil([&] {
      const auto it = model->previews().sourcePreviewFrames().find(slot);
      if (it != model->previews().sourcePreviewFrames().end() && accept(it->second.image)) found = it->second.image;
      return found.has_value();
    });
    return found;
  }

  // Returns false if the manager is still busy when the wait runs out. Tests call this before
  // reading `activeSlots()`, since starts and stops finish asynchronously and the set may still be
  // changing.
  bool previewsSettle() {
    return runEventsUntil([&] { return !model->previewManager().isBusy(); });
  }

  // Declared before `model` so that the windows and their X connection outlive it: members are
  // destroyed in reverse order.
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(SourcePreviewsTest, BoundDisplayWindowAndCameraShowTheirPictures) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Slides"), 1300, 60, 200, 150);
  // This window is not bound to a slot; it is a landmark at a known position by which the display
  // picture can be recognised.
  const xcb_window_t onDisplay = windows.create(test::uniqueTitle("Notes"), 1000, 860, 160, 120);
  const CaptureSourceOption windowSource = windowOption(window);

  model->sources().selectSource(windowSource, SourceID::source1);
  model->sources().selectSource(optionOfKind(SourceKind::displayCapture), SourceID::source2);
  EXPECT_EQ(model->sources().activeControlledSource(), SourceID::source1) << "a window source takes the controls";

  // Binding the window resized it to its slot, the upper three quarters of the canvas.
  const auto windowPicture = waitForPicture(SourceID::source1, [](const QImage& i) {
    // The window starts at 200 by 150, a ratio of about 1.33, so pictures taken before the resize
    // are refused. The wanted ratio follows from a 9:16 canvas: three quarters of its height is
    // 12, and 9 / 12 = 0.75. The tolerance allows for rounding to whole pixels.
    return !i.isNull() && std::abs(static_cast<double>(i.width()) / i.height() - 0.75) < 0.01;
  });
  ASSERT_TRUE(windowPicture);
  EXPECT_EQ(windowPicture->pixel(5, 5), kWindowRed);
  EXPECT_EQ(windowPicture->pixel(40, 50), kSquareGreen);
  // The far corner is counted from the picture's own size, because the resized window's size is
  // not fixed by the test. Red there shows that the picture reaches the window's edge after the
  // resize.
  EXPECT_EQ(windowPicture->pixel(windowPicture->width() - 5, windowPicture->height() - 5), kWindowRed);
  const auto displayPicture = waitForPicture(SourceID::source2, [&](const QImage& image) {
    // Raised on every pass and not just once, because another process may cover the window again
    // between two pictures.
    windows.x.raise(onDisplay);  // other test processes share the server
    // The window lies at (1000, 860) and measures 160 by 120, so the picture must reach 1160 by
    // 980 to hold it. The size is tested first because `pixel` must not be called outside the
    // image. The points sampled are (5, 5) and (30, 40) within the window.
    return image.width() >= 1160 && image.height() >= 980 && image.pixel(1005, 865) == kWindowRed &&
           image.pixel(1030, 900) == kSquareGreen;
  });
  EXPECT_TRUE(displayPicture) << "the display picture shows the test window where it lies";
  ASSERT_TRUE(previewsSettle());
  EXPECT_EQ(model->previewManager().activeSlots(), (std::set<SourceID>{SourceID::source1, SourceID::source2}));
  EXPECT_TRUE(model->previews().livePreviewUnavailableSourceIDs().empty());

  // The camera replaces the display; its picture is the lavfi test pattern, many colours.
  model->sources().selectSource(optionOfKind(SourceKind::cameraCapture), SourceID::source2);
  // The slot may still hold the display's picture when the wait begins; the camera's size of 320
  // by 180 tells the two apart.
  const auto cameraPicture =
      waitForPicture(SourceID::source2, [](const QImage& i) { return i.size() == QSize(320, 180); });
  ASSERT_TRUE(cameraPicture);
  std::set<QRgb> colours;
  // Samples the middle row at every eighth pixel, 40 points in all. A blank or single-coloured
  // picture would give one colour and fail the check for six.
  for (int x = 0; x < 320; x += 8) colours.insert(cameraPicture->pixel(x, 90));
  EXPECT_GE(colours.size(), 6U);
  EXPECT_EQ(model->sources().activeControlledSource(), SourceID::source1);
}

TEST_F(SourcePreviewsTest, BindingGivesTheKindsFramingSavedWhileIdleAndRecordedDuringATake) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Framed"), 1300, 300, 160, 120);
  const CaptureSourceOption windowSource = windowOption(window);
  // Starts from a framing that differs from the window's default in fit, anchor and position, so
  // the first case passes only if binding really replaces it.
  model->direction().setFraming(SourceFraming{SourceFitMode::fill, SourceAnchor::leftCenter, {0.5, 0.5}},
                                SourceID::source1);

  struct Case {
    const char* what;
    CaptureSourceOption option;
    SourceID slot;
    SourceFraming framing;
  };
  // The first two cases share slot 1 and expect different fits, so the second cannot pass on what
  // the first left behind. The cases are used again by index below: 0 is the window, 2 is the
  // camera.
  const std::vector<Case> cases = {
      {"window", windowSource, SourceID::source1, {SourceFitMode::fit, SourceAnchor::topCenter, {}}},
      {"display",
       optionOfKind(SourceKind::displayCapture),
       SourceID::source1,
       {SourceFitMode::smart, SourceAnchor::topCenter, {}}},
      {"camera",
       optionOfKind(SourceKind::cameraCapture),
       SourceID::source2,
       {SourceFitMode::fill, SourceAnchor::center, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->sources().selectSource(c.option, c.slot);
    EXPECT_EQ(model->compositionState().framing(c.slot), c.framing);
    EXPECT_TRUE(model->timeline().actions.empty()) << "nothing is recorded while idle";
    // The pending autosave has to finish before the store is read, or `load` could return the
    // project as it was before this binding.
    finishAutosaves();
    const auto saved = store->load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->compositionState.framing(c.slot), c.framing);
    EXPECT_EQ(c.slot == SourceID::source1 ? saved->metadata.source1.kind : saved->metadata.source2.kind, c.option.kind);
  }

  // Selecting the same camera again: the binding is unchanged (not signalled), the framing is
  // reset once more.
  model->direction().setFramingPosition(SourceID::source2, 0.25, 0.25, true);
  // Created after the earlier bindings, so that only signals from the repeated selection are
  // counted.
  test::PropertySignals announced(*model);
  model->sources().selectSource(cases[2].option, SourceID::source2);
  EXPECT_EQ(announced.count("source2"), 0);
  EXPECT_EQ(model->compositionState().framing(SourceID::source2), cases[2].framing);

  // During a take the default framing becomes an action at the recording clock.
  model->setRecordingState(RecordingState::recording);
  // Stands in for the running clock: the action recorded by the next selection must carry exactly
  // this time, 2.5.
  model->setElapsedTime(2.5);
  model->sources().selectSource(cases[0].option, SourceID::source2);
  // Exactly one action also shows that none of the earlier idle selections reached the timeline.
  ASSERT_EQ(model->timeline().actions.size(), 1U);
  EXPECT_EQ(model->timeline().actions[0].timestamp, 2.5);
  EXPECT_EQ(model->timeline().actions[0].type, TimelineActionType::framing(SourceID::source2, cases[0].framing));
  finishAutosaves();
  // A project saved while a take is in progress is marked for recovery on disk.
  EXPECT_TRUE(store->load()->recovery.needsRecovery);
  model->setRecordingState(RecordingState::idle);
}

TEST_F(SourcePreviewsTest, ClearingASlotStopsItsPreviewAndDropsItsPicture) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Cleared"), 1300, 500, 140, 100);
  model->sources().selectSource(windowOption(window), SourceID::source2);
  // The camera goes in second and must not take the controls from the window in the other slot, as
  // the check on `activeControlledSource` below confirms.
  model->sources().selectSource(optionOfKind(SourceKind::cameraCapture), SourceID::source1);
  ASSERT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return !i.isNull(); }));
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));
  EXPECT_EQ(model->sources().activeControlledSource(), SourceID::source2);

  model->sources().clearSource(SourceID::source2);
  EXPECT_EQ(model->source2(), SourceDefinition::placeholder(SourceID::source2));
  // Read before any events run, so the picture has to be dropped within `clearSource` itself, not
  // when the preview has finished stopping.
  EXPECT_EQ(model->previews().sourcePreviewFrames().count(SourceID::source2), 0U);
  EXPECT_EQ(model->sources().activeControlledSource(), std::nullopt) << "the other slot is a camera";
  ASSERT_TRUE(previewsSettle());
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source1});
  // No late picture of the cleared slot arrives.
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage&) { return true; }));
  EXPECT_EQ(model->previews().sourcePreviewFrames().count(SourceID::source2), 0U);
  finishAutosaves();
  EXPECT_EQ(store->load()->metadata.source2, SourceDefinition::placeholder(SourceID::source2));
}

TEST_F(SourcePreviewsTest, AClosedWindowMarksItsSlotWithItsText) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Closing"), 1300, 700, 140, 100);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));
  EXPECT_FALSE(model->sources().isSourceUnavailable(SourceID::source1));

  windows.x.destroy(window);
  // X requests are buffered on the client side, so the destroy is pushed through before the wait
  // begins.
  windows.x.sync();
  ASSERT_TRUE(
      runEventsUntil([&] { return model->previews().livePreviewUnavailableSourceIDs().count(SourceID::source1) > 0; }));
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages(),
            (SourceMessages{{SourceID::source1, "The window was closed."}}));
  EXPECT_TRUE(model->sources().isSourceUnavailable(SourceID::source1));
  EXPECT_EQ(model->previews().sourcePreviewFrames().count(SourceID::source1), 1U) << "the last picture stays";

  // The next refresh tries again, finds the window gone, and keeps the slot marked.
  ASSERT_TRUE(runToEnd(model->previews().refresh()));
  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), SourceIDSet{SourceID::source1});
  // Only the presence of a text is checked, not its wording: this one comes from the failed new
  // attempt, not from the running preview that ended.
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages().count(SourceID::source1), 1U);
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
}

// A window that is hidden and shown again (minimised and restored, or taken down and framed
// anew while the window manager restarts) is found again by itself: the slot shows it once it
// is on screen, without being chosen again.
TEST_F(SourcePreviewsTest, AHiddenWindowIsFoundAgainWhenItIsShownAgain) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Hiding"), 1300, 560, 140, 100);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));

  // Unmapping keeps the window and its id alive, unlike the destroy in the closed window test, so
  // the stored binding can become valid again.
  windows.x.unmap(window);
  ASSERT_TRUE(
      runEventsUntil([&] { return model->previews().livePreviewUnavailableSourceIDs().count(SourceID::source1) > 0; }));
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages(),
            (SourceMessages{{SourceID::source1, "The window was hidden."}}));
  // Looked for while hidden: still hidden, the slot stays marked.
  clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(previewsSettle());
  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), SourceIDSet{SourceID::source1});
  EXPECT_TRUE(model->previewManager().activeSlots().empty());

  windows.x.map(window);
  ASSERT_TRUE(runEventsUntil([&] {
    // The search for the window is paced by the test's clock, so the clock is moved on in each
    // pass while the events deliver the result. Ten passes make one second of model time.
    clock.advance(std::chrono::milliseconds(100));
    return model->previews().livePreviewUnavailableSourceIDs().empty();
  })) << "the window is not found again";
  EXPECT_TRUE(model->previews().sourcePreviewErrorMessages().empty());
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source1});
  EXPECT_EQ(model->source1().windowID, window) << "the binding is the one chosen";
}

TEST_F(SourcePreviewsTest, QuickRebindingLeavesOnlyTheLastBindingsRunning) {
  const xcb_window_t a = windows.create(test::uniqueTitle("Rebind A"), 1550, 60, 130, 100);
  const xcb_window_t b = windows.create(test::uniqueTitle("Rebind B"), 1550, 200, 130, 100);
  const CaptureSourceOption optionA = windowOption(a);
  const CaptureSourceOption optionB = windowOption(b);
  const CaptureSourceOption camera = optionOfKind(SourceKind::cameraCapture);
  const CaptureSourceOption display = optionOfKind(SourceKind::displayCapture);

  // No events are run by the test between these calls, so new bindings arrive while earlier starts
  // and stops are unfinished. Each round ends with slot 2 cleared and window B in slot 1. B has
  // just been in slot 2, so its old preview there must end while the new one starts.
  for (int round = 0; round < 3; ++round) {
    model->sources().selectSource(optionA, SourceID::source1);
    model->sources().selectSource(camera, SourceID::source2);
    model->sources().clearSource(SourceID::source1);
    model->sources().selectSource(display, SourceID::source1);
    model->sources().selectSource(optionB, SourceID::source2);
    model->sources().clearSource(SourceID::source2);
    model->sources().selectSource(optionB, SourceID::source1);
  }
  ASSERT_TRUE(previewsSettle());
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source1});
  const SourcePreviewer* previewer = model->previewManager().activePreviewer(SourceID::source1);
  ASSERT_NE(previewer, nullptr);
  // The signature joins kind, display, window and device with colons, and a part that is absent
  // reads `no-display` or `no-device`. Window B's id in it rules out a leftover preview of window
  // A or of the display.
  EXPECT_EQ(previewer->signature(), "windowCapture:no-display:" + std::to_string(b) + ":no-device")
      << "the last binding shows";
  EXPECT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));
  EXPECT_TRUE(model->previews().livePreviewUnavailableSourceIDs().empty());

  model->sources().clearSource(SourceID::source1);
  ASSERT_TRUE(previewsSettle());
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
}

TEST_F(SourcePreviewsTest, StoppingPreviewsKeepsOrDropsPicturesAndMarks) {
  const xcb_window_t window = windows.create(test::uniqueTitle("Stopped"), 1550, 400, 130, 100);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  model->sources().selectSource(optionOfKind(SourceKind::cameraCapture), SourceID::source2);
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));
  ASSERT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return !i.isNull(); }));
  windows.x.destroy(window);
  windows.x.sync();
  ASSERT_TRUE(
      runEventsUntil([&] { return model->previews().livePreviewUnavailableSourceIDs().count(SourceID::source1) > 0; }));

  // As a take starts: the camera runs on and loses any mark, the window slot keeps its last
  // picture, its mark and its text.
  ASSERT_TRUE(runToEnd(model->previews().stopExcept({SourceID::source2}, true)));
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source2});
  EXPECT_EQ(model->previews().sourcePreviewFrames().size(), 2U);
  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), SourceIDSet{SourceID::source1});
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages(),
            (SourceMessages{{SourceID::source1, "The window was closed."}}));

  // As the workspace closes: everything stops, the pictures go, the mark and text stay.
  ASSERT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
  EXPECT_TRUE(model->previewManager().activeSlots().empty());
  EXPECT_TRUE(model->previews().sourcePreviewFrames().empty());
  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), SourceIDSet{SourceID::source1});
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages().size(), 1U);
}

TEST_F(SourcePreviewsTest, AWindowClosedWhileTheOtherSlotStartsKeepsItsMark) {
  // The update that starts the camera began before the window closed: its answer must not
  // wipe the closed window's mark and text when it arrives.
  const xcb_window_t window = windows.create(test::uniqueTitle("Closing"), 1550, 400, 130, 100);
  model->sources().selectSource(windowOption(window), SourceID::source1);
  ASSERT_TRUE(waitForPicture(SourceID::source1, [](const QImage& i) { return !i.isNull(); }));
  // Slot 1's own start must be finished first, so that the camera's start is the only update in
  // flight when the window closes.
  ASSERT_TRUE(previewsSettle());

  model->sources().selectSource(optionOfKind(SourceKind::cameraCapture), SourceID::source2);
  windows.x.destroy(window);
  windows.x.sync();
  ASSERT_TRUE(
      runEventsUntil([&] { return model->previews().livePreviewUnavailableSourceIDs().count(SourceID::source1) > 0; }));
  ASSERT_TRUE(previewsSettle());
  ASSERT_TRUE(waitForPicture(SourceID::source2, [](const QImage& i) { return !i.isNull(); }));
  // Whatever the finished update still had queued is handled.
  runEventsUntil([] { return false; }, std::chrono::milliseconds(200));

  EXPECT_EQ(model->previews().livePreviewUnavailableSourceIDs(), SourceIDSet{SourceID::source1});
  EXPECT_EQ(model->previews().sourcePreviewErrorMessages(),
            (SourceMessages{{SourceID::source1, "The window was closed."}}));
}

TEST_F(SourcePreviewsTest, RefreshStaysOutOfTakesAndOfPlaybackAwayFromTheEnd) {
  model->sources().selectSource(optionOfKind(SourceKind::cameraCapture), SourceID::source1);
  ASSERT_TRUE(previewsSettle());
  // Stops the preview but leaves the camera bound, so each refresh below has a source it could
  // start. The same stop at the end of each case makes the next one begin with no running preview.
  ASSERT_TRUE(runToEnd(model->previews().stopExcept({}, false)));

  struct Case {
    const char* what;
    RecordingState state;
    double cursor;
    bool refreshes;
  };
  // With a duration of 10, the cursor at 1.0 is 9 seconds from the end and 9.95 is only 0.05 away,
  // which counts as being at the end. The paused case uses 1.0 as well, showing that this position
  // holds a refresh back in playback but not while paused.
  const Case cases[] = {
      {"recording", RecordingState::recording, 0, false},
      {"playback away from the end", RecordingState::playback, 1.0, false},
      {"playback at the end", RecordingState::playback, 9.95, true},
      {"paused", RecordingState::paused, 1.0, true},
  };
  TimelineProject timeline = model->timeline();
  // The project has no recorded take, so the length is set by hand to give the playback cases an
  // end to be near to or away from.
  timeline.duration = 10;
  model->setTimeline(timeline);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->setRecordingState(c.state);
    model->playback().setPlaybackTime(c.cursor);
    ASSERT_TRUE(runToEnd(model->previews().refresh()));
    EXPECT_EQ(model->previewManager().activeSlots().size(), c.refreshes ? 1U : 0U);
    ASSERT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
  }
  model->setRecordingState(RecordingState::idle);
}

}  // namespace
}  // namespace vorna
