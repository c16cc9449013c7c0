#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>

#include "ControlsTestSupport.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "support/TempDir.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

// The panel over the real workspace model with the test capture services and a package in
// a temporary folder.
class ControlCenterOnModel : public test::WorkspaceModelTest {
 protected:
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  std::unique_ptr<ControlCenterView> view;

  void SetUp() override {
    test::useVornaStyle();
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override { view.reset(); }

  std::filesystem::path workspaceJSON() const { return store->paths().workspaceJSON; }
  bool savedCountdown() const {
    return json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(workspaceJSON())).isRecordCountdownEnabled;
  }
};

TEST_F(ControlCenterOnModel, CountdownSwitchChangesTheModelAndWritesThePackage) {
  SwitchToggle& toggle = *view->recordingRow()->countdownSwitch();
  ASSERT_TRUE(model->isRecordCountdownEnabled());
  EXPECT_TRUE(toggle.isChecked());
  EXPECT_FALSE(std::filesystem::exists(workspaceJSON()));

  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_FALSE(model->isRecordCountdownEnabled());
  ASSERT_TRUE(std::filesystem::exists(workspaceJSON()));
  EXPECT_FALSE(savedCountdown());
  EXPECT_EQ(model->autosaveStatus(), "Autosaved");

  // The model already holds true when the click arrives, before the panel refreshed: the
  // same value is neither stored again nor saved.
  std::filesystem::remove(workspaceJSON());
  model->setIsRecordCountdownEnabled(true);
  ASSERT_FALSE(toggle.isChecked());
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_TRUE(model->isRecordCountdownEnabled());
  EXPECT_FALSE(std::filesystem::exists(workspaceJSON()));
  EXPECT_TRUE(toggle.isChecked());
}

TEST_F(ControlCenterOnModel, ModelChangesRefreshThePanelOncePerTurn) {
  CompositionState inverted = model->compositionState();
  inverted.isInverted = true;
  model->setCompositionState(inverted);
  model->setElapsedTime(75.9);
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "75 / 25") << "not before the event loop turns";
  QCoreApplication::processEvents();
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "25 / 75");
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "01:15");

  model->setElapsedTime(3600);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "60:00");
}

TEST_F(ControlCenterOnModel, ThePanelOutlivingTheModelReadsNothingAndDoesNothing) {
  model.reset();
  view->refreshNow();
  QTest::mouseClick(view->recordingRow()->countdownSwitch(), Qt::LeftButton);
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "00:00");
}

}  // namespace
}  // namespace vorna
