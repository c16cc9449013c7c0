// The control center's pickers on a real screen: the real workspace model with the test
// capture services, the panel under Xvfb (1920 x 1080), many real X windows to choose from,
// QTest clicks and wheel turns, grabs probed. A picker fits the screen and scrolls its list,
// and opening a picker never scrolls the panel.
#include <gtest/gtest.h>

#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "ControlsTestSupport.hpp"
#include "ui/controls/AudioInputPickerContent.hpp"
#include "ui/controls/AudioInputPickerOptionRow.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/PopoverScrollList.hpp"
#include "ui/style/StyledButton.hpp"
#include "workspace/SourcesTestSupport.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;
using test::runToEnd;

class PickersOnScreen : public test::WorkspaceModelTest {
 protected:
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  std::unique_ptr<ControlCenterView> view;

  void SetUp() override {
    test::useVornaStyle();
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->setGeometry(40, 40, 420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(view.get(), 2000));
  }
  void TearDown() override {
    if (model) {
      EXPECT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
    }
    view.reset();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  SourceControlsView& card(SourceID slot) {
    for (SourceControlsView* candidate : view->findChildren<SourceControlsView*>())
      if (candidate->sourceID() == slot) return *candidate;
    throw std::runtime_error("no card");
  }
  AudioInputSectionView& audio() { return *view->findChild<AudioInputSectionView*>(); }
  QRect available() const { return view->screen()->availableGeometry(); }
  static QRect globalRect(const QWidget& widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

  // Turns the mouse wheel over the list until it reaches its end; false when the list went
  // meanwhile.
  static bool wheelToTheEnd(QPointer<PopoverScrollList> list) {
    for (int turn = 0; turn < 200 && list && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum();
         ++turn) {
      const QPointF at = QRectF(list->viewport()->rect()).center();
      QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(list->viewport(), &wheel);
    }
    return !list.isNull();
  }

  // Runs `scenario` until it gets through: a window of another test on the shared X server
  // may take the activation, which closes an open popover (as any activation change closes
  // popups), and the scenario then says so by returning false.
  static void untilUninterrupted(const std::function<bool()>& scenario) {
    for (int attempt = 0; attempt < 10; ++attempt)
      if (scenario()) return;
    ADD_FAILURE() << "the popover was closed from outside on every attempt";
  }
};

// One display and 18 windows (and whatever other tests have open on the same server): the
// picker stays inside the screen's available area, its list scrolls, and both the last
// window and "Clear Source" are reached by the mouse.
TEST_F(PickersOnScreen, TheSourcePickerFitsTheScreenAndScrollsItsList) {
  ASSERT_TRUE(windows.connected());
  std::vector<xcb_window_t> made;
  for (int i = 0; i < 18; ++i)
    made.push_back(windows.create(test::uniqueTitle("Window " + std::to_string(i + 1)), std::int16_t(1500 + 4 * i),
                                  std::int16_t(800 + 4 * i), 320, 180));
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display 1";
  model->setSource1(display);
  settle();

  SourceControlsView& first = card(SourceID::source1);
  untilUninterrupted([&] {
    first.setSourcePickerPresented(false);
    view->activateWindow();
    settle();
    QTest::mouseClick(first.pickerButton(), Qt::LeftButton);
    if (!runEventsUntil([&] { return first.pickerContent() != nullptr; })) return false;
    settle();
    QPointer<SourcePickerContent> picker = first.pickerContent();
    QPointer<Popover> popover = first.pickerPopover();
    if (!picker || !QTest::qWaitForWindowExposed(popover.data())) return false;
    EXPECT_GE(picker->optionRows().size(), 19u);
    EXPECT_LT(picker->list()->height(), picker->list()->sizeHint().height()) << "the list is taller than the screen";

    const QRect screen = available();
    EXPECT_TRUE(screen.contains(globalRect(*popover))) << "the popover stays on the screen";
    EXPECT_EQ(popover->placement(), Popover::Placement::below);
    EXPECT_TRUE(screen.contains(globalRect(*picker->clearButton())));
    EXPECT_TRUE(picker->clearButton()->isVisible());
    EXPECT_TRUE(picker->list()->verticalScrollBar()->isVisible());
    test::saveGrabForReview(test::grabOf(*popover), "source-picker-18-windows");

    // The wheel brings the last window into view, inside the list and on the screen.
    if (!wheelToTheEnd(picker->list())) return false;
    settle();
    if (!picker) return false;
    SourcePickerOptionRow* last = nullptr;
    for (SourcePickerOptionRow* row : picker->optionRows())
      if (row->option().windowID == made.back()) last = row;
    EXPECT_NE(last, nullptr);
    if (last == nullptr) return true;
    const QRect lastRow = globalRect(*last);
    EXPECT_TRUE(globalRect(*picker->list()->viewport()).contains(lastRow)) << "the last window is in view";
    EXPECT_TRUE(screen.contains(lastRow));

    // The popover's own grab shows the last window's row where the list shows it.
    const QImage grab = test::grabOf(*popover);
    test::saveGrabForReview(grab, "source-picker-18-windows-scrolled");
    const QRect rowInPopover(last->mapTo(popover.data(), QPoint(0, 0)), last->size());
    int brightText = 0;
    for (int y = rowInPopover.top(); y <= rowInPopover.bottom(); ++y)
      for (int x = rowInPopover.left(); x <= rowInPopover.right(); ++x)
        if (qGray(grab.pixel(x, y)) > 180) ++brightText;
    EXPECT_GT(brightText, 20) << "the row's title is drawn";

    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(model->source1().windowID, made.back());
    return true;
  });
  settle();

  // "Clear Source" is in reach without scrolling.
  untilUninterrupted([&] {
    first.setSourcePickerPresented(false);
    view->activateWindow();
    settle();
    QTest::mouseClick(first.pickerButton(), Qt::LeftButton);
    if (!runEventsUntil([&] { return first.pickerContent() != nullptr; })) return false;
    settle();
    QPointer<StyledButton> clear = first.pickerContent() ? first.pickerContent()->clearButton() : nullptr;
    if (!clear) return false;
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_TRUE(available().contains(globalRect(*clear)));
    QTest::mouseClick(clear.data(), Qt::LeftButton);
    EXPECT_FALSE(model->source1().kind.has_value());
    return true;
  });
}

// Many microphones: the audio picker fits the screen the same way, "No Audio" in reach.
TEST_F(PickersOnScreen, TheAudioPickerFitsTheScreenAndScrollsItsList) {
  std::vector<AudioInputDefinition> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back({"input-" + std::to_string(i), "Microphone " + std::to_string(i + 1)});
  model->sources().setAudioInputOptions(inputs);
  model->setSelectedAudioInput(inputs.front());
  // The section sits low in the panel: scroll it into the panel's view.
  view->scrollArea()->ensureWidgetVisible(&audio(), 0, 0);
  settle();

  AudioInputSectionView& section = audio();
  untilUninterrupted([&] {
    section.setPickerPresented(false);
    view->activateWindow();
    settle();
    section.setPickerPresented(true);
    settle();
    QPointer<AudioInputPickerContent> picker = section.pickerContent();
    QPointer<Popover> popover = section.pickerPopover();
    if (!picker || !QTest::qWaitForWindowExposed(popover.data())) return false;
    EXPECT_TRUE(available().contains(globalRect(*popover)));
    EXPECT_TRUE(available().contains(globalRect(*picker->noAudioButton())));
    EXPECT_LT(picker->list()->height(), picker->list()->sizeHint().height());
    test::saveGrabForReview(test::grabOf(*popover), "audio-picker-40-inputs");

    if (!wheelToTheEnd(picker->list())) return false;
    settle();
    if (!picker) return false;
    AudioInputPickerOptionRow& last = *picker->optionRows().back();
    EXPECT_TRUE(globalRect(*picker->list()->viewport()).contains(globalRect(last)));
    QTest::mouseClick(&last, Qt::LeftButton);
    EXPECT_TRUE(model->selectedAudioInput().has_value());
    if (model->selectedAudioInput()) {
      EXPECT_EQ(model->selectedAudioInput()->id, inputs.back().id);
    }
    return true;
  });
}

// A picker opens with the keyboard on an option, not on the buttons of its header: on the
// chosen one, else on the first, so that the arrows and Space choose at once and a screen
// reader says the option.
TEST_F(PickersOnScreen, APickerOpensOnItsChosenOptionElseOnItsFirst) {
  ASSERT_TRUE(windows.connected());
  // The test's own window: the shared X server lists other tests' windows too, which may go
  // before the picker opens again.
  const xcb_window_t own = windows.create(test::uniqueTitle("Window to choose"), 1500, 800, 320, 180);
  SourceControlsView& first = card(SourceID::source1);
  ASSERT_FALSE(model->source1().kind.has_value());
  std::optional<CaptureSourceOption> chosen;
  // Opens the picker afresh by a click on its button; none when the window lost its turn.
  const auto openPicker = [&]() -> QPointer<SourcePickerContent> {
    first.setSourcePickerPresented(false);
    view->activateWindow();
    settle();
    QTest::mouseClick(first.pickerButton(), Qt::LeftButton);
    if (!runEventsUntil([&] { return first.pickerContent() != nullptr; })) return nullptr;
    settle();
    QPointer<SourcePickerContent> picker = first.pickerContent();
    if (!picker || !QTest::qWaitForWindowExposed(first.pickerPopover())) return nullptr;
    return picker;
  };
  untilUninterrupted([&] {
    const QPointer<SourcePickerContent> picker = openPicker();
    if (!picker) return false;
    EXPECT_GE(picker->optionRows().size(), 2u);
    if (picker->optionRows().size() < 2) return true;
    EXPECT_EQ(QApplication::focusWidget(), picker->optionRows().front()) << "nothing chosen: the first option";
    // The test's window, not the first option, is chosen; the picker opens on it next time.
    const auto rows = picker->optionRows();
    const auto ownRow = std::find_if(rows.begin(), rows.end(),
                                     [own](SourcePickerOptionRow* row) { return row->option().windowID == own; });
    EXPECT_NE(ownRow, rows.end()) << "the test's window is listed";
    if (ownRow == rows.end()) return true;
    EXPECT_NE(*ownRow, rows.front());
    chosen = (*ownRow)->option();
    QTest::mouseClick(*ownRow, Qt::LeftButton);
    return true;
  });
  ASSERT_TRUE(chosen.has_value());
  settle();
  untilUninterrupted([&] {
    if (!openPicker()) return false;
    auto* focused = qobject_cast<SourcePickerOptionRow*>(QApplication::focusWidget());
    EXPECT_NE(focused, nullptr) << "the chosen option has the focus";
    if (focused != nullptr) {
      EXPECT_TRUE(focused->isChecked());
      EXPECT_EQ(focused->option().id, chosen->id);
    }
    first.setSourcePickerPresented(false);
    return true;
  });
}

// Opening a picker by its button leaves the panel where the user scrolled it, for the audio
// picker as for the source pickers and the permission popover.
TEST_F(PickersOnScreen, OpeningAPickerNeverScrollsThePanel) {
  model->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  settle();
  QScrollBar& panel = *view->scrollArea()->verticalScrollBar();
  ASSERT_GT(panel.maximum(), 0) << "the panel's sections are taller than its view";

  struct Case {
    const char* what;
    std::function<QAbstractButton*()> button;
    std::function<bool()> isOpen;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"audio input", [&] { return audio().pickerButton(); }, [&] { return audio().pickerPopover() != nullptr; },
       [&] { audio().setPickerPresented(false); }},
      {"source 1", [&] { return card(SourceID::source1).pickerButton(); },
       [&] { return card(SourceID::source1).pickerPopover() != nullptr; },
       [&] { card(SourceID::source1).setSourcePickerPresented(false); }},
      {"source 2", [&] { return card(SourceID::source2).pickerButton(); },
       [&] { return card(SourceID::source2).pickerPopover() != nullptr; },
       [&] { card(SourceID::source2).setSourcePickerPresented(false); }},
      {"permissions", [&] { return view->recordingRow()->permissionBadge(); },
       [&] { return view->permissionPopover() != nullptr; }, [&] { view->setPermissionPopoverPresented(false); }},
  };
  for (const Case& c : cases) {
    int opened = 0;
    for (const int start : {0, panel.maximum() / 3}) {
      panel.setValue(start);
      settle();
      QAbstractButton* button = c.button();
      const QRect viewport = globalRect(*view->scrollArea()->viewport());
      const bool inPanel = view->scrollArea()->isAncestorOf(button);     // the badge is in the header
      if (inPanel && !viewport.contains(globalRect(*button))) continue;  // out of view at this offset
      QTest::mouseClick(button, Qt::LeftButton);
      ASSERT_TRUE(runEventsUntil(c.isOpen)) << c.what;
      ++opened;
      settle();
      EXPECT_EQ(panel.value(), start) << c.what << " from " << start;
      if (inPanel) {
        EXPECT_TRUE(viewport.contains(globalRect(*button))) << c.what << ": its button stays in view";
      }
      if (c.what == std::string("audio input") && start == 0)
        test::saveGrabForReview(test::grabOf(*view), "panel-with-audio-picker-open");
      c.close();
      settle();
    }
    EXPECT_GT(opened, 0) << c.what << ": its button was never in view";
  }
}

}  // namespace
}  // namespace vorna
