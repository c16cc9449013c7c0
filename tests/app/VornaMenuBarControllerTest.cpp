/*
 * Tests the tray item and its popover against a recording host and a clock that the test moves by
 * hand. Attaching a model makes an item, a click on the item toggles the popover, and detaching
 * that model removes both. The bridge ties this to a project's lifetime: it attaches one event
 * loop turn after it is built and detaches when it is destroyed. The last test checks the placing
 * of the popover as plain geometry, without a window.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "ShellTestSupport.hpp"
#include "app/menubar/MenuBarPopover.hpp"
#include "app/menubar/MenuBarStatusIcon.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "app/menubar/VornaMenuBarProjectBridge.hpp"
#include "support/TempDir.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {
namespace {

// The controller is declared last, so it is destroyed first, while the host and the clock value it
// uses still exist.
class MenuBarControllerTest : public TempDirTest {
 protected:
  ModelServices services{dir / "Movies"};
  RecordingStatusItemHost host;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  // The clock reads the field at the moment of the call, so a test moves the controller's time by
  // adding to now instead of sleeping.
  VornaMenuBarController controller{host, [this] { return now; }};

  static void setName(RecordingWorkspaceModel& model, const std::string& name) {
    // The metadata is read, changed and written back whole, so that fields other than the name
    // keep their values.
    ProjectMetadata metadata = model.projectMetadata();
    metadata.projectName = name;
    model.setProjectMetadata(metadata);
  }
  // Samples the point where the status dot is expected, towards the upper right of an icon 22
  // pixels wide.
  static QRgb dotOf(const RecordingStatusItemHost::Item& item) { return iconPixel(item.icon, 22, {17, 5}).rgb(); }
};

TEST_F(MenuBarControllerTest, AttachShowsOneItemWithTooltipAndDotAndDetachRemovesIt) {
  auto model = services.makeModel();
  setName(*model, "Launch Day");
  controller.attach(*model);
  ASSERT_EQ(host.shown().size(), 1u);
  EXPECT_EQ(host.current()->toolTip, QStringLiteral("Vorna - Launch Day - Ready"));
  EXPECT_EQ(dotOf(*host.current()), VornaPalette::systemGreen().rgb());

  // A second attach replaces the model and refreshes; it makes no second item.
  controller.attach(*model);
  EXPECT_EQ(host.madeCount(), 1);

  auto other = services.makeModel();
  // The pointer says who is leaving. A project that goes late can therefore not take away the item
  // of the one that followed it.
  controller.detach(other.get());
  EXPECT_EQ(host.shown().size(), 1u) << "a detach for another model changes nothing";

  controller.detach(model.get());
  EXPECT_TRUE(host.shown().empty());
  EXPECT_EQ(controller.model(), nullptr);

  // The next project gets a new item.
  controller.attach(*other);
  // madeCount adds up over the host's life, while shown holds what is present now: 2 made, 1 left.
  EXPECT_EQ(host.madeCount(), 2);
  EXPECT_EQ(host.shown().size(), 1u);
}

TEST_F(MenuBarControllerTest, BridgeAttachesOneTurnLaterAndFollowsStateNameAndExport) {
  auto model = services.makeModel();
  setName(*model, "Take One");
  // Held by pointer so that the test can end the bridge at a chosen moment further down.
  auto bridge = std::make_unique<VornaMenuBarProjectBridge>(*model, controller);
  EXPECT_TRUE(host.shown().empty()) << "attach waits one turn of the event loop";
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.current() != nullptr; }, 2000));

  // A new model is already Ready, so the list starts with another state; otherwise the first wait
  // could pass without any change. Idle comes last because the rename check expects Ready.
  const std::vector<std::pair<RecordingState, QString>> states = {
      {RecordingState::paused, QStringLiteral("Paused")},
      {RecordingState::recording, QStringLiteral("Recording")},
      {RecordingState::exporting, QStringLiteral("Exporting")},
      {RecordingState::idle, QStringLiteral("Ready")},
  };
  for (const auto& [state, label] : states) {
    model->setRecordingState(state);
    // The copy in the capture is needed because C++17 does not let a lambda capture a structured
    // binding by reference.
    ASSERT_TRUE(QTest::qWaitFor([&, label = label] { return host.current()->toolTip.endsWith(label); }, 2000))
        << label.toStdString();
    // The dot is read after the wait, since state changes reach the item through the event loop.
    EXPECT_EQ(dotOf(*host.current()), statusDotColor(state).rgb()) << label.toStdString();
  }
  setName(*model, "Renamed");
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.current()->toolTip == "Vorna - Renamed - Ready"; }, 2000));

  bridge.reset();
  // There is no wait here: the item has to be gone as soon as the destructor returns.
  EXPECT_TRUE(host.shown().empty());
}

TEST_F(MenuBarControllerTest, BridgeGoneBeforeItsTurnAttachesNothing) {
  auto model = services.makeModel();
  { VornaMenuBarProjectBridge bridge(*model, controller); }
  // Long enough for a leftover attach to run. The check then uses the number of items ever made,
  // so even one that came and went would show.
  QTest::qWait(50);
  EXPECT_EQ(host.madeCount(), 0);
}

TEST_F(MenuBarControllerTest, WithoutAStatusAreaTheControllerStaysWithoutAnItem) {
  host.available = false;
  auto model = services.makeModel();
  controller.attach(*model);
  EXPECT_EQ(host.madeCount(), 0);
  controller.togglePopover();
  EXPECT_EQ(controller.popover(), nullptr);
  // A tray that appears later gets the item at the next refresh.
  host.available = true;
  // The model stayed attached while there was no tray, so a refresh is enough and no second attach
  // is needed.
  controller.refresh();
  EXPECT_EQ(host.shown().size(), 1u);
}

TEST_F(MenuBarControllerTest, ClickTogglesThePopoverAndAClickRightAfterItClosedItselfIsIgnored) {
  auto model = services.makeModel();
  controller.attach(*model);
  auto* item = host.current();
  ASSERT_NE(item, nullptr);

  item->onToggle();
  ASSERT_NE(controller.popover(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.popover()));
  // The place and size are checked after exposure, when the window has its final geometry.
  EXPECT_EQ(controller.popover()->size(), QSize(420, 510));
  // Under the item, centred on it.
  EXPECT_EQ(controller.popover()->y(), item->place.bottom() + 1);
  EXPECT_EQ(controller.popover()->geometry().center().x() + 1, item->place.center().x() + 1);

  item->onToggle();
  EXPECT_EQ(controller.popover(), nullptr);

  // Closed by itself (a click outside, or Escape); the click that closed it may be the
  // item's own, which must not open it again at once.
  item->onToggle();
  // The clock has not moved since the item's own click closed the popover, yet it opens again.
  // Closing by the item does not start the period in which clicks are ignored.
  ASSERT_NE(controller.popover(), nullptr);
  controller.popover()->close();
  EXPECT_EQ(controller.popover(), nullptr);
  // At 120 ms after the popover closed itself the click is ignored. The next step brings the clock
  // to 420 ms, where a click opens it, so the limit lies between the two.
  now += std::chrono::milliseconds(120);
  item->onToggle();
  EXPECT_EQ(controller.popover(), nullptr);
  now += std::chrono::milliseconds(300);
  item->onToggle();
  EXPECT_NE(controller.popover(), nullptr);

  // Going home closes the popover before the item goes.
  controller.detach(model.get());
  EXPECT_EQ(controller.popover(), nullptr);
  EXPECT_TRUE(host.shown().empty());
}

TEST_F(MenuBarControllerTest, ClosingClosesThePopoverAndKeepsItShutUntilTheNextAttach) {
  auto model = services.makeModel();
  controller.attach(*model);
  host.current()->onToggle();
  ASSERT_NE(controller.popover(), nullptr);
  controller.setClosing(true);
  EXPECT_EQ(controller.popover(), nullptr);
  // A full second is well past the ignored period, so what keeps the popover shut here is the
  // closing state.
  now += std::chrono::seconds(1);
  host.current()->onToggle();
  EXPECT_EQ(controller.popover(), nullptr);
  // Leaving and attaching again ends the closing state, even for the same model.
  controller.detach(model.get());
  controller.attach(*model);
  host.current()->onToggle();
  EXPECT_NE(controller.popover(), nullptr);
}

TEST(PopoverPosition, UnderTheItemOrThePointerAndAlwaysOnScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(420, 510);
  struct Case {
    const char* what;
    QRect item;
    QPoint pointer;
    QPoint expected;
  };
  // Centred: 900 + 11 - 210 = 701, and 22 is the first row under the item. At the right edge x
  // stops at 1920 - 420 = 1500, and at the left edge at 0. An item at 1058 has no room below, so y
  // is 1058 - 510 = 548. A null rectangle means no known place, and the pointer is used: x is 500
  // - 210 = 290, and at y 1000 the popover flips up to 490.
  const std::vector<Case> cases = {
      {"centred under the item", QRect(900, 0, 22, 22), {}, QPoint(701, 22)},
      {"kept off the right edge", QRect(1900, 0, 20, 22), {}, QPoint(1500, 22)},
      {"kept off the left edge", QRect(0, 0, 22, 22), {}, QPoint(0, 22)},
      {"above an item at the bottom", QRect(900, 1058, 22, 22), {}, QPoint(701, 548)},
      {"at the pointer without a place", QRect(), QPoint(500, 300), QPoint(290, 300)},
      {"above a pointer low on screen", QRect(), QPoint(500, 1000), QPoint(290, 490)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(popoverPosition(c.item, c.pointer, screen, size), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorna::test
