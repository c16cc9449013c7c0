// What assistive technology meets on the workspace screen: the audit of the accessible tree
// (AccessibilityAudit.hpp) on each state of the screen, a popover's content in the tree while
// it is open, and the names, roles and states a screen reader reads of the main controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <functional>
#include <iostream>

#include "WorkspaceScreenTestSupport.hpp"
#include "support/AccessibilityAudit.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "workspace/EditingTestSupport.hpp"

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
  model->addShape();
  expectClean("a selected shape and its tools");
  model->undo();

  model->presentExportForm();
  ASSERT_NE(screen->exportForm(), nullptr);
  QTRY_VERIFY(screen->exportForm()->isVisible());
  expectClean("the export form");
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(screen->exportForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->role(), QAccessible::Dialog);
  EXPECT_FALSE(form->text(QAccessible::Name).isEmpty()) << "the sheet is named by its title";
  model->setIsExportFormPresented(false);
  QTRY_VERIFY(screen->exportForm() == nullptr);

  model->setIsExporting(true);
  expectClean("the running export");
  model->setIsExporting(false);
  model->setIsExportResultPresented(true);
  expectClean("the export's result");
  model->setIsExportResultPresented(false);

  model->setRecoveryDialogTitle("Recovered");
  model->setRecoveryDialogMessage("The take was restored.");
  model->setIsRecoveryDialogPresented(true);
  expectClean("the recovery dialog");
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
