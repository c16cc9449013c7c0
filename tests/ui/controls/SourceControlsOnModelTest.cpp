// The source cards as a user meets them: the real workspace model with the test capture
// services (the X server of the test run with a painted test window, the lavfi test camera),
// the panel under Xvfb, QTest clicks on the cards and in their pickers, grabs probed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "ControlsTestSupport.hpp"
#include "ui/controls/ContentUnavailableLabelView.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/controls/SourceFramingControlRow.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/controls/SourcePreviewErrorView.hpp"
#include "ui/controls/SourceWindowStageControlRow.hpp"
#include "ui/controls/SourceZoomControlRow.hpp"
#include "ui/controls/SplitValueControlRow.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "workspace/SourcesTestSupport.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;
using test::runToEnd;

class SourceCardsOnModel : public test::WorkspaceModelTest {
 protected:
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  std::unique_ptr<ControlCenterView> view;

  void SetUp() override {
    test::useVornaStyle();
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 1400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    if (model) {
      EXPECT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
    }
    view.reset();
  }

  SourceControlsView& card(SourceID slot) {
    const auto found = view->findChildren<SourceControlsView*>();
    for (SourceControlsView* candidate : found)
      if (candidate->sourceID() == slot) return *candidate;
    ADD_FAILURE() << "no card";
    return *found.front();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Clicks the picker button and waits until the awaited refresh has opened the picker.
  SourcePickerContent& openPicker(SourceID slot) {
    QTest::mouseClick(card(slot).pickerButton(), Qt::LeftButton);
    EXPECT_TRUE(runEventsUntil([&] { return card(slot).pickerContent() != nullptr; }));
    settle();
    return *card(slot).pickerContent();
  }
  SourcePickerOptionRow* rowFor(SourcePickerContent& picker,
                                const std::function<bool(const CaptureSourceOption&)>& is) {
    for (SourcePickerOptionRow* row : picker.optionRows())
      if (is(row->option())) return row;
    return nullptr;
  }
  std::vector<SourcePickerOptionRow*> markedRows(SourcePickerContent& picker) {
    std::vector<SourcePickerOptionRow*> marked;
    for (SourcePickerOptionRow* row : picker.optionRows())
      if (row->isSelected()) marked.push_back(row);
    return marked;
  }
};

TEST_F(SourceCardsOnModel, AnUnboundSlotOffersOnlyTheChoice) {
  SourceControlsView& first = card(SourceID::source1);
  EXPECT_EQ(first.sourceNameLabel()->text(), "Select Source");
  EXPECT_EQ(first.pickerButton()->symbolName(), "plus.viewfinder");
  EXPECT_EQ(first.visibilityButton()->symbolName(), "eye");
  EXPECT_EQ(first.section()->titleLabel()->text(), "Source 1");
  EXPECT_EQ(first.section()->subtitleLabel()->text(), "75%");
  EXPECT_EQ(card(SourceID::source2).section()->subtitleLabel()->text(), "25%");

  // The stage buttons are disabled and drawn at 0.42: their title is dimmer than an enabled
  // option's.
  SourceWindowStageControlRow& stage = *first.windowStageRow();
  EXPECT_FALSE(stage.autoResizeButton()->isEnabled());
  EXPECT_FALSE(stage.stageButton()->isEnabled());
  EXPECT_TRUE(stage.statusLabel()->isHidden());
  const QImage grab = test::grabOf(*view);
  test::saveGrabForReview(grab, "source-cards-unbound");
  auto brightest = [&](QWidget* widget) {
    const QRect area(widget->mapTo(view.get(), QPoint(0, 0)), widget->size());
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, qGray(grab.pixel(x, y)));
    return best;
  };
  EXPECT_LT(brightest(stage.autoResizeButton()), 0.55 * brightest(first.zoomRow()->option(ZoomLevel::oneFifty)));

  // A preview error of an unbound slot has no settings to open.
  model->previews().setSourcePreviewErrorMessages({{SourceID::source1, "Preview unavailable"}});
  settle();
  ASSERT_TRUE(first.previewError()->isVisible());
  EXPECT_EQ(first.previewError()->messageLabel()->text(), "Preview unavailable");
  EXPECT_FALSE(first.previewError()->settingsButton()->isVisible());
  model->previews().setSourcePreviewErrorMessages({});
  settle();
  EXPECT_FALSE(first.previewError()->isVisible());

  // A bound camera's error offers no gear: Linux has no camera settings to open, and the
  // error of a refused camera names the fix itself.
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source1);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Camera\nline";
  camera.deviceID = "missing-camera";
  model->setSource1(camera);
  model->previews().setSourcePreviewErrorMessages(
      {{SourceID::source1, "Camera access was not granted: add your user to the video group."}});
  settle();
  EXPECT_EQ(first.sourceNameLabel()->shownLines().value(0), "Camera line") << "one line";
  EXPECT_EQ(first.pickerButton()->symbolName(), "video");
  ASSERT_TRUE(first.previewError()->isVisible());
  EXPECT_FALSE(first.previewError()->settingsButton()->isVisible());
  test::saveGrabForReview(test::grabOf(*first.previewError()), "source-card-camera-refused");
}

TEST_F(SourceCardsOnModel, ThePickerRefreshesThenOpensAndAChoiceBindsTheSlot) {
  ASSERT_TRUE(windows.connected());
  const std::string title = test::uniqueTitle("<b>x</b>");
  const xcb_window_t window = windows.create(title, 1500, 900, 320, 180);

  SourceControlsView& first = card(SourceID::source1);
  SourceControlsView& second = card(SourceID::source2);
  QTest::mouseClick(first.pickerButton(), Qt::LeftButton);
  // The refresh runs: both cards' picker buttons show it and are disabled; nothing opens yet.
  // (The cards are read at once: the refresh may end within the next turns of the loop.)
  ASSERT_TRUE(model->sources().isRefreshingSourceOptions());
  for (SourceControlsView* each : {&first, &second}) {
    each->refreshNow();
    EXPECT_EQ(each->pickerButton()->symbolName(), "arrow.triangle.2.circlepath");
    EXPECT_FALSE(each->pickerButton()->isEnabled());
  }
  EXPECT_EQ(first.pickerContent(), nullptr);
  ASSERT_TRUE(runEventsUntil([&] { return first.pickerContent() != nullptr; }));
  settle();
  SourcePickerContent& picker = *first.pickerContent();
  EXPECT_TRUE(first.isSourcePickerPresented());
  EXPECT_TRUE(first.pickerPopover()->isVisible());
  EXPECT_EQ(first.pickerPopover()->width(), 300);
  EXPECT_EQ(first.pickerButton()->symbolName(), "plus.viewfinder");
  EXPECT_EQ(picker.sectionTitles(), (QStringList{"Displays", "Windows", "Cameras"}));
  EXPECT_TRUE(markedRows(picker).empty());
  EXPECT_FALSE(picker.clearButton()->isEnabled());
  EXPECT_TRUE(picker.emptyState()->isHidden());
  test::saveGrabForReview(test::grabOf(*first.pickerPopover()), "source-picker");

  // The test window, titled with markup, is listed literally; choosing it binds the slot and
  // closes the picker.
  SourcePickerOptionRow* windowRow = rowFor(picker, [&](const CaptureSourceOption& option) {
    return option.kind == SourceKind::windowCapture && option.windowID == window;
  });
  ASSERT_NE(windowRow, nullptr);
  EXPECT_EQ(windowRow->shownName(), QString::fromStdString(title));
  QTest::mouseClick(windowRow, Qt::LeftButton);
  EXPECT_EQ(model->source1().windowID, window);
  EXPECT_FALSE(first.isSourcePickerPresented());
  settle();
  EXPECT_EQ(first.pickerContent(), nullptr);
  EXPECT_EQ(first.sourceNameLabel()->text(), QString::fromStdString(title));
  EXPECT_EQ(first.sourceNameLabel()->shownLines().value(0).left(3), "<b>");
  EXPECT_EQ(first.pickerButton()->symbolName(), "rectangle.on.rectangle");

  // Open again: the mark follows the binding's window, and then the camera's device.
  SourcePickerContent& again = openPicker(SourceID::source1);
  ASSERT_EQ(markedRows(again).size(), 1u);
  EXPECT_EQ(markedRows(again).front()->option().windowID, window);
  EXPECT_TRUE(again.clearButton()->isEnabled());
  SourcePickerOptionRow* cameraRow =
      rowFor(again, [](const CaptureSourceOption& option) { return option.kind == SourceKind::cameraCapture; });
  ASSERT_NE(cameraRow, nullptr);
  QTest::mouseClick(cameraRow, Qt::LeftButton);
  EXPECT_EQ(model->source1().deviceID, test::kTestCameraID);
  SourcePickerContent& third = openPicker(SourceID::source1);
  ASSERT_EQ(markedRows(third).size(), 1u);
  EXPECT_EQ(markedRows(third).front()->option().deviceID, test::kTestCameraID);

  // "Clear Source" unbinds and closes.
  QTest::mouseClick(third.clearButton(), Qt::LeftButton);
  EXPECT_FALSE(model->source1().kind.has_value());
  EXPECT_FALSE(first.isSourcePickerPresented());
}

TEST_F(SourceCardsOnModel, ThePickerFollowsTheModelAndClosesWithoutAChange) {
  SourceControlsView& first = card(SourceID::source1);
  // Before any refresh: an empty list opens with the empty state; while a refresh runs its
  // title says so.
  first.setSourcePickerPresented(true);
  settle();
  SourcePickerContent& picker = *first.pickerContent();
  EXPECT_TRUE(picker.optionRows().empty());
  ASSERT_TRUE(picker.emptyState()->isVisible());
  EXPECT_EQ(picker.emptyState()->title(), "No sources found");
  EXPECT_EQ(picker.emptyState()->message(), "Open the app or camera you want to capture, then refresh.");
  EXPECT_FALSE(picker.clearButton()->isVisible());
  EXPECT_EQ(picker.refreshButton()->toolTip(), "Refresh sources");

  QTest::mouseClick(picker.refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(model->sources().isRefreshingSourceOptions());
  first.refreshNow();
  EXPECT_EQ(picker.emptyState()->title(), "Refreshing sources");
  EXPECT_EQ(picker.refreshButton()->symbolName(), "arrow.triangle.2.circlepath");
  EXPECT_FALSE(picker.refreshButton()->isEnabled());
  ASSERT_TRUE(runEventsUntil([&] { return !model->sources().isRefreshingSourceOptions(); }));
  settle();
  ASSERT_EQ(first.pickerContent(), &picker) << "the refresh inside the picker keeps it open";
  EXPECT_FALSE(picker.optionRows().empty());
  EXPECT_FALSE(picker.emptyState()->isVisible());
  EXPECT_EQ(picker.refreshButton()->symbolName(), "arrow.clockwise");

  // Escape closes it and changes nothing; so does a click outside.
  QTest::keyClick(first.pickerPopover(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(first.isSourcePickerPresented());
  EXPECT_FALSE(model->source1().kind.has_value());
  first.setSourcePickerPresented(true);
  settle();
  Popover* popover = first.pickerPopover();
  ASSERT_TRUE(popover && popover->isVisible());
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-40, popover->height() + 40));
  settle();
  EXPECT_FALSE(first.isSourcePickerPresented());
  EXPECT_FALSE(model->source1().kind.has_value());
}

TEST_F(SourceCardsOnModel, ThePanelMayGoWhileAPickerIsOpenOrOpening) {
  card(SourceID::source1).setSourcePickerPresented(true);
  settle();
  QPointer<Popover> popover = card(SourceID::source1).pickerPopover();
  ASSERT_TRUE(popover && popover->isVisible());
  // Card 2's picker waits for a refresh when the panel goes: it opens nothing afterwards.
  QTest::mouseClick(card(SourceID::source2).pickerButton(), Qt::LeftButton);
  ASSERT_TRUE(model->sources().isRefreshingSourceOptions());
  view.reset();
  EXPECT_TRUE(popover.isNull());
  ASSERT_TRUE(runEventsUntil([&] { return !model->sources().isRefreshingSourceOptions(); }));
  settle();
}

TEST_F(SourceCardsOnModel, AnInvertedLayoutShowsAndSetsEachSlotsOwnShare) {
  CompositionState inverted = model->compositionState();
  inverted.isInverted = true;
  model->setCompositionState(inverted);
  settle();
  SourceControlsView& first = card(SourceID::source1);
  EXPECT_EQ(first.section()->subtitleLabel()->text(), "25%");
  EXPECT_TRUE(first.splitRow()->option(SplitValue::twentyFive)->isChecked());

  QTest::mouseClick(first.splitRow()->option(SplitValue::seventyFive), Qt::LeftButton);
  EXPECT_EQ(model->compositionState().source2Percent, SplitValue::seventyFive);
  EXPECT_EQ(model->compositionState().source1Percent, SplitValue::twentyFive);
  settle();
  EXPECT_EQ(first.section()->subtitleLabel()->text(), "75%");
  EXPECT_EQ(card(SourceID::source2).section()->subtitleLabel()->text(), "25%");
}

TEST_F(SourceCardsOnModel, ZoomAndFramingRowsFollowAndSetTheLiveComposition) {
  SourceControlsView& second = card(SourceID::source2);
  SourceZoomControlRow& zoom = *second.zoomRow();
  EXPECT_FALSE(zoom.resetButton()->isEnabled()) << "at 100%";
  QTest::mouseClick(zoom.option(ZoomLevel::oneFifty), Qt::LeftButton);
  EXPECT_EQ(model->compositionState().source2Zoom, ZoomLevel::oneFifty);
  settle();
  EXPECT_TRUE(zoom.option(ZoomLevel::oneFifty)->isSelected());
  ASSERT_TRUE(zoom.resetButton()->isEnabled());
  QTest::mouseClick(zoom.resetButton(), Qt::LeftButton);
  EXPECT_EQ(model->compositionState().source2Zoom, ZoomLevel::oneHundred);

  // A drag on the canvas moves the position: the text and the reset follow.
  SourceFramingControlRow& framing = *second.framingRow();
  model->direction().setFramingPosition(SourceID::source2, 0.125, -0.4, true);
  settle();
  EXPECT_EQ(framing.positionLabel()->text(), "Position 13, -40");
  EXPECT_TRUE(framing.resetPositionButton()->isEnabled());
  // Fit keeps the position; Smart recentres, also when it is selected.
  QTest::mouseClick(framing.fitModeButton(SourceFitMode::fit), Qt::LeftButton);
  EXPECT_EQ(model->compositionState().source2Framing.fitMode, SourceFitMode::fit);
  EXPECT_DOUBLE_EQ(model->compositionState().source2Framing.position.x, 0.125);
  settle();
  QTest::mouseClick(framing.fitModeButton(SourceFitMode::smart), Qt::LeftButton);
  settle();
  model->direction().setFramingPosition(SourceID::source2, 0.3, 0.2, true);
  settle();
  ASSERT_TRUE(framing.fitModeButton(SourceFitMode::smart)->isSelected());
  QTest::mouseClick(framing.fitModeButton(SourceFitMode::smart), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(model->compositionState().source2Framing.position.x, 0);
  settle();
  EXPECT_EQ(framing.positionLabel()->text(), "Position 0, 0");
  EXPECT_FALSE(framing.resetPositionButton()->isEnabled());
  model->direction().setFramingPosition(SourceID::source2, -0.5, 0.5, true);
  settle();
  QTest::mouseClick(framing.resetPositionButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(model->compositionState().source2Framing.position.y, 0);

  // The offered anchors come from the slot's picture and frame: an unbound slot counts as a
  // square picture; source 2's frame is 1080 x 480 (2.25), so fill offers top, centre,
  // bottom, and a 16/9 live picture in it the same; in a 0.5625 frame (100 %) left, centre,
  // right.
  QTest::mouseClick(framing.fitModeButton(SourceFitMode::fill), Qt::LeftButton);
  settle();
  auto anchors = [&] {
    std::vector<SourceAnchor> shown;
    for (const auto& [anchor, button] : framing.anchorButtons()) shown.push_back(anchor);
    return shown;
  };
  const std::vector<SourceAnchor> vertical = {SourceAnchor::topCenter, SourceAnchor::center,
                                              SourceAnchor::bottomCenter};
  const std::vector<SourceAnchor> horizontal = {SourceAnchor::leftCenter, SourceAnchor::center,
                                                SourceAnchor::rightCenter};
  EXPECT_EQ(anchors(), vertical);
  QImage wide(320, 180, QImage::Format_RGB32);
  wide.fill(Qt::gray);
  model->previews().showFrame(SourceID::source2, wide);
  model->direction().setSplit(SourceID::source2, SplitValue::hundred);
  settle();
  EXPECT_EQ(anchors(), horizontal);
}

TEST_F(SourceCardsOnModel, AutoResizeResizesTheBoundWindowAndReportsOnItsCardOnly) {
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Resized"), 1500, 900, 320, 180);
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
  ASSERT_TRUE(option);
  model->sources().selectSource(*option, SourceID::source2);
  settle();

  // Someone makes the window square; "Auto resize" gives it its slot's shape again (1080 x
  // 480, 2.25).
  windows.x.resize(window, 300, 300);
  windows.x.sync();
  model->sources().setWindowStageStatus("");
  settle();
  SourceWindowStageControlRow& row = *card(SourceID::source2).windowStageRow();
  ASSERT_TRUE(row.autoResizeButton()->isEnabled());
  EXPECT_FALSE(card(SourceID::source1).windowStageRow()->autoResizeButton()->isEnabled());
  QTest::mouseClick(row.autoResizeButton(), Qt::LeftButton);
  const auto geometry = windows.x.geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_NEAR(static_cast<double>((*geometry)[2]) / (*geometry)[3], 2.25, 0.01);
  settle();
  EXPECT_EQ(row.statusLabel()->text(), "Window resized");
  EXPECT_TRUE(row.statusLabel()->isVisible());
  EXPECT_TRUE(card(SourceID::source1).windowStageRow()->statusLabel()->isHidden());
}

}  // namespace
}  // namespace vorna
