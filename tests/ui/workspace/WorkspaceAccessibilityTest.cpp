// What assistive technology meets on the workspace screen: the audit of the accessible tree
// (AccessibilityAudit.hpp) on each state of the screen, a popover's content in the tree while
// it is open, and the names, roles and states a screen reader reads of the main controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include "WorkspaceScreenTestSupport.hpp"
#include "support/AccessibilityAudit.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineHeaderBar.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "workspace/EditingTestSupport.hpp"
#include "workspace/SourceBindings.hpp"

namespace vorna::test {
namespace {

class WorkspaceAccessibilityTest : public WorkspaceScreenTest {
 protected:
  // Audits the screen as it is now, and fails with the findings under `what`.
  void expectClean(const std::string& what) {
    QApplication::processEvents();
    const AccessibilityAudit audit = auditAccessibleTree();
    std::cout << what << ": " << audit << "\n";
    EXPECT_GT(audit.interactive, 0) << what;
    EXPECT_TRUE(audit.clean()) << what << ": " << audit;
  }

  // Opens a popover by a click on `anchor`, audits the screen with it open and closes it.
  void auditPopover(const std::string& what, QAbstractButton& anchor, const std::function<Popover*()>& popover) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return anchor.isEnabled(); }, 10000)) << what;
    click(anchor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover() != nullptr && popover()->isVisible(); }, 5000)) << what;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()));
    QTest::qWait(50);
    expectClean(what);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* open = QAccessible::queryAccessibleInterface(popover());
    ASSERT_NE(open, nullptr);
    EXPECT_GE(root->indexOfChild(open), 0) << what << ": the open popover is one of the application's windows";
    EXPECT_EQ(open->role(), QAccessible::Dialog) << what;
    EXPECT_TRUE(popover()->isAncestorOf(QApplication::focusWidget())) << what << ": the focus moved into it";
    QTest::keyClick(popover()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover() == nullptr || !popover()->isVisible(); }, 5000)) << what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 5000)) << what;
  }

  // The accessible children of `widget` that are no widget: the items it paints.
  static std::vector<QAccessibleInterface*> partsOf(QWidget& widget) {
    std::vector<QAccessibleInterface*> parts;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    for (int i = 0; iface != nullptr && i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (child != nullptr && child->object() == nullptr) parts.push_back(child);
    }
    return parts;
  }
  static QAccessibleInterface* partNamed(QWidget& widget, const QString& name) {
    for (QAccessibleInterface* part : partsOf(widget))
      if (part->text(QAccessible::Name) == name) return part;
    return nullptr;
  }

  SourceControlsView* sourceCard(SourceID slot) const {
    for (SourceControlsView* card : screen->controlCenter().findChildren<SourceControlsView*>())
      if (card->sourceID() == slot) return card;
    return nullptr;
  }
};

TEST_F(WorkspaceAccessibilityTest, EveryStateOfTheScreenIsNamedWithFittingRoles) {
  RecordingWorkspaceView& s = show(makeExportModel());
  expectClean("workspace before a take");

  SourceControlsView* card = sourceCard(SourceID::source1);
  ASSERT_NE(card, nullptr);
  auditPopover("the source picker", *card->pickerButton(), [&] { return card->pickerPopover(); });
  RecordingControlsRow& row = *s.controlCenter().recordingRow();
  auditPopover("the permissions", *row.permissionBadge(), [&] { return s.controlCenter().permissionPopover(); });
  screen.reset();
  model.reset();

  show(recordedModel(timelineOf({1.0, 1.0})));
  expectClean("workspace after a take");
  model->laneEditing().addShape();
  expectClean("a selected shape and its tools");
  model->editing().undo();

  model->exports().presentForm();
  ASSERT_NE(screen->exportForm(), nullptr);
  QTRY_VERIFY(screen->exportForm()->isVisible());
  expectClean("the export form");
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(screen->exportForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->role(), QAccessible::Dialog);
  EXPECT_FALSE(form->text(QAccessible::Name).isEmpty()) << "the sheet is named by its title";
  model->exports().setIsExportFormPresented(false);
  QTRY_VERIFY(screen->exportForm() == nullptr);

  model->exports().setIsExporting(true);
  expectClean("the running export");
  model->exports().setIsExporting(false);
  model->exports().setIsExportResultPresented(true);
  expectClean("the export's result");
  model->exports().setIsExportResultPresented(false);

  model->restore().setRecoveryDialogTitle("Recovered");
  model->restore().setRecoveryDialogMessage("The take was restored.");
  model->restore().setIsRecoveryDialogPresented(true);
  expectClean("the recovery dialog");
}

// The canvas and the timeline are painted, and read as parts: each chunk, block and shape of
// the timeline with its time range in words, each source block and shape of the canvas where
// it is drawn; the selection the timeline's keys make moves the selected and focused part.
TEST_F(WorkspaceAccessibilityTest, TheCanvasAndTheTimelineAreReadAsPartsThatFollowTheKeys) {
  RecordingWorkspaceView& s = show(recordedModel(timelineOf({1.0, 1.5})));
  QApplication::processEvents();
  TimelineArea& area = s.timeline().area();
  const AccessibilityAudit before = auditAccessibleTree();
  std::cout << "workspace after a take: " << before << "\n";
  EXPECT_TRUE(before.clean()) << before;

  QAccessibleInterface* first = partNamed(area, QStringLiteral("Chunk 1"));
  QAccessibleInterface* second = partNamed(area, QStringLiteral("Chunk 2"));
  ASSERT_NE(first, nullptr) << "the timeline's chunks are parts of it";
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->role(), QAccessible::ListItem);
  EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("From 0 seconds to 1 second, 1.0 seconds long"));
  EXPECT_EQ(second->text(QAccessible::Description), QStringLiteral("From 1 second to 2 seconds, 1.5 seconds long"));
  const QRect areaRect(area.mapToGlobal(QPoint(0, 0)), area.size());
  EXPECT_TRUE(areaRect.contains(first->rect())) << "where the chunk is drawn";
  EXPECT_LT(first->rect().right(), second->rect().left() + 2) << "the first chunk lies left of the second";
  QAccessibleInterface* areaIface = QAccessible::queryAccessibleInterface(&area);
  EXPECT_GE(areaIface->indexOfChild(second), 0);
  EXPECT_EQ(areaIface->childAt(second->rect().center().x(), second->rect().center().y()), second);
  bool blocks = false;
  for (QAccessibleInterface* part : partsOf(area)) {
    blocks = blocks || part->text(QAccessible::Name).startsWith(QStringLiteral("Layout"));
    EXPECT_FALSE(part->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(part->state().selected) << part->text(QAccessible::Name).toStdString();
  }
  EXPECT_TRUE(blocks) << "the Layout lane's blocks are parts too";

  // S: to the start; A: the chunk under the playhead; Up: to the next chunk's start, which
  // still counts as the end of the chunk before; Right: a frame into the next chunk.
  area.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(area.hasFocus());
  const struct {
    int key;
    QAccessibleInterface* selected;
    QAccessibleInterface* unselected;
  } steps[] = {{Qt::Key_S, nullptr, nullptr},
               {Qt::Key_A, first, second},
               {Qt::Key_Up, first, second},
               {Qt::Key_Right, first, second},
               {Qt::Key_A, second, first}};
  for (const auto& step : steps) {
    key(step.key);
    QApplication::processEvents();
    if (step.selected == nullptr) continue;
    const std::string what = step.selected->text(QAccessible::Name).toStdString() + " with the playhead at " +
                             std::to_string(model->currentTime());
    EXPECT_TRUE(step.selected->state().selected) << what;
    EXPECT_TRUE(step.selected->state().focused) << what;
    EXPECT_FALSE(step.unselected->state().selected) << what;
    EXPECT_EQ(areaIface->focusChild(), step.selected) << what << " is where the keyboard stands";
  }

  // A shape, added and selected: a part of the timeline's Shapes lane and of the canvas.
  model->laneEditing().addShape();
  QApplication::processEvents();
  QAccessibleInterface* bar = partNamed(area, QStringLiteral("Rectangle"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->state().selected);
  PreviewCanvasView& canvas = s.canvas();
  QAccessibleInterface* shape = partNamed(canvas, QStringLiteral("Rectangle"));
  ASSERT_NE(shape, nullptr) << "the canvas's shape is a part of it";
  EXPECT_TRUE(shape->state().selected);
  int sources = 0;
  const QRect canvasRect =
      canvas.canvasRect().translated(QPointF(canvas.mapToGlobal(QPoint(0, 0)))).toAlignedRect().adjusted(-1, -1, 1, 1);
  for (QAccessibleInterface* part : partsOf(canvas)) {
    if (!part->text(QAccessible::Name).startsWith(QStringLiteral("Source "))) continue;
    ++sources;
    EXPECT_EQ(part->role(), QAccessible::Graphic);
    EXPECT_TRUE(canvasRect.contains(part->rect())) << part->text(QAccessible::Name).toStdString();
    EXPECT_FALSE(part->rect().isEmpty());
  }
  EXPECT_GE(sources, 1) << "the source blocks on the canvas";
  const AccessibilityAudit after = auditAccessibleTree();
  std::cout << "workspace with a shape: " << after << "\n";
  EXPECT_TRUE(after.clean()) << after;
  EXPECT_GE(after.canvasParts, 5);
}

// A screen reader does to a part what the mouse does: a source block's framing moves a step a
// time, as a drag inside it does, and stops at the edge; a timeline part is selected, and the
// playhead moves to its start. What the selection is, and what a key does to it, it hears.
TEST_F(WorkspaceAccessibilityTest, ThePartsActionsDoWhatTheMouseDoes) {
  RecordingWorkspaceView& s = show(recordedModel(timelineOf({1.0, 1.5})));
  // Slot 1 shows the test server's display, zoomed.
  ASSERT_TRUE(bindTestDisplayToSlot1());
  model->direction().setZoom(ZoomLevel::twoHundred, SourceID::source1);
  QApplication::processEvents();
  PreviewCanvasView& canvas = s.canvas();
  test::saveGrabForReview(grab(), QStringLiteral("workspace-parts-zoomed-display"));
  QAccessibleInterface* block = nullptr;
  for (QAccessibleInterface* part : partsOf(canvas))
    if (part->text(QAccessible::Name).startsWith(QStringLiteral("Source 1: "))) block = part;
  ASSERT_NE(block, nullptr);
  const auto actionsAre = [&](const QStringList& names) {
    return QTest::qWaitFor(
        [&] { return block->actionInterface() != nullptr && block->actionInterface()->actionNames() == names; }, 3000);
  };
  // Fitted at 200%, the picture overflows its block sideways only, once the zoom's change of
  // layout has run; filled, it overflows it both ways.
  const QStringList sideways{QStringLiteral("Move framing left"), QStringLiteral("Move framing right")};
  EXPECT_TRUE(actionsAre(sideways));
  model->direction().setFraming({SourceFitMode::fill, SourceAnchor::center, {}}, SourceID::source1);
  ASSERT_TRUE(
      actionsAre(sideways + QStringList{QStringLiteral("Move framing up"), QStringLiteral("Move framing down")}))
      << "a zoomed block's framing can be dragged either way";
  const auto position = [&] { return canvas.inputs().composition.framing(SourceID::source1).position; };
  const SourceFramePosition start = position();
  const struct {
    const char* action;
    int times;
    double x, y;  // where the framing is then; NaN: beyond the start that way, short of the edge
  } steps[] = {{"Move framing right", 1, NAN, start.y}, {"Move framing left", 1, start.x, start.y},
               {"Move framing down", 1, start.x, NAN},  {"Move framing up", 1, start.x, start.y},
               {"Move framing left", 20, -1, start.y},  {"Move framing up", 20, -1, -1}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.times; ++i) {
      block->actionInterface()->doAction(QString::fromLatin1(step.action));
      QApplication::processEvents();
    }
    const SourceFramePosition now = position();
    const std::string what = std::string(step.action) + " x" + std::to_string(step.times);
    if (std::isnan(step.x)) {
      EXPECT_GT(now.x, start.x) << what;
      EXPECT_LT(now.x, 1) << what;
    } else {
      EXPECT_NEAR(now.x, step.x, 1e-9) << what;
    }
    if (std::isnan(step.y)) {
      EXPECT_GT(now.y, start.y) << what;
      EXPECT_LT(now.y, 1) << what;
    } else {
      EXPECT_NEAR(now.y, step.y, 1e-9) << what;
    }
  }

  TimelineArea& area = s.timeline().area();
  QAccessibleInterface* second = partNamed(area, QStringLiteral("Chunk 2"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->actionInterface(), nullptr);
  EXPECT_EQ(second->actionInterface()->actionNames(),
            QStringList({QAccessibleActionInterface::pressAction(), QStringLiteral("Move playhead here")}));
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QApplication::processEvents();
  EXPECT_TRUE(second->state().selected);
  EXPECT_EQ(model->editing().selectedSegmentIDs().size(), 1u);
  second->actionInterface()->doAction(QStringLiteral("Move playhead here"));
  QApplication::processEvents();
  EXPECT_NEAR(model->currentTime(), 1.0, 1e-6) << "the second chunk starts at 1 second";
  // What is selected, and what the keys then do to it, is a status a screen reader announces.
  auto* summary = s.timeline().toolbar().findChild<QWidget*>(QStringLiteral("selectionSummary"));
  ASSERT_NE(summary, nullptr);
  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(summary);
  EXPECT_EQ(status->role(), QAccessible::StatusBar);
  EXPECT_TRUE(status->text(QAccessible::Name).startsWith(QStringLiteral("Chunk 00:01 - 00:02")))
      << status->text(QAccessible::Name).toStdString();
  area.setFocus(Qt::TabFocusReason);
  key(Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("No range")) << "the chunk was deleted";
  EXPECT_EQ(partNamed(area, QStringLiteral("Chunk 2")), nullptr);

  QAccessibleInterface* layout = nullptr;
  for (QAccessibleInterface* part : partsOf(area))
    if (part->text(QAccessible::Name).startsWith(QStringLiteral("Layout"))) layout = part;
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(layout->actionInterface(), nullptr);
  layout->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QApplication::processEvents();
  EXPECT_TRUE(layout->state().selected) << layout->text(QAccessible::Name).toStdString();
  EXPECT_TRUE(model->editing().selectedActionBlockID().has_value());
  layout->actionInterface()->doAction(QStringLiteral("Not an action"));  // does nothing, and no harm
}

// A keyboard user opens each popover from its focused button with Space, and Escape brings the
// focus back to that button.
TEST_F(WorkspaceAccessibilityTest, ThePopoverGivesTheFocusBackToItsOpener) {
  RecordingWorkspaceView& s = show(makeExportModel());
  SourceControlsView* card = sourceCard(SourceID::source1);
  ASSERT_NE(card, nullptr);
  const struct {
    const char* what;
    QAbstractButton* anchor;
    std::function<Popover*()> popover;
  } popovers[] = {
      {"the source picker", card->pickerButton(), [&] { return card->pickerPopover(); }},
      {"the permissions", s.controlCenter().recordingRow()->permissionBadge(),
       [&] { return s.controlCenter().permissionPopover(); }},
  };
  for (const auto& p : popovers) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.anchor->isEnabled(); }, 10000)) << p.what;
    p.anchor->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(p.anchor->hasFocus()) << p.what;
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.popover() != nullptr && p.popover()->isVisible(); }, 5000)) << p.what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.popover()->isAncestorOf(QApplication::focusWidget()); }, 5000))
        << p.what << ": the focus moves into it";
    QTest::keyClick(p.popover()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.popover() == nullptr || !p.popover()->isVisible(); }, 5000)) << p.what;
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.anchor->hasFocus(); }, 5000))
        << p.what << ": the focus is on "
        << (QApplication::focusWidget()
                ? describeAccessible(QAccessible::queryAccessibleInterface(QApplication::focusWidget()))
                : std::string("nothing"));
  }
}

}  // namespace
}  // namespace vorna::test
