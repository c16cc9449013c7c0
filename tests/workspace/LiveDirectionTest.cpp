// The live controls and what each change does to the timeline by recording state: the
// composition changed in place, actions appended at the recording clock and normalised, the
// saves counted by the header's change signal (every save stamps it once) and read back
// from the package.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "SourcesTestSupport.hpp"

namespace vorna {
namespace {

using Model = RecordingWorkspaceModel;

// Drives a workspace model through its direction() controls and checks three things after each
// change: the live composition, the timeline's actions, and what was saved. enter() puts the model
// into a recording state on a 10 s timeline; the announced signals are then cleared, the control
// runs, and the signals counted since tell how often it saved. Before the package is read back,
// finishAutosaves() has to run. A table of controls is shared by the test for a running take and
// the one for the other states, so both hold each control to the same action and composition
// rules.
class LiveDirectionTest : public test::WorkspaceModelTest {
 protected:
  // A recorded timeline of 10 s, in `state`, the cursor and the clock at `time`.
  void enter(RecordingState state, double time = 1.0) {
    // Works on a copy of the current timeline and replaces only its duration and segments. Actions
    // already there stay, so a test that needs an empty list has to reset the timeline before
    // calling this.
    TimelineProject timeline = model->timeline();
    timeline.duration = 10;
    timeline.segments = {RecordingSegment{Uuid::random(), std::nullopt, 0, 10, 0}};
    model->setTimeline(timeline);
    model->setRecordingState(state);
    // Clock and cursor get the same time, so a test need not know which of the two a state goes
    // by.
    model->setElapsedTime(time);
    model->playback().setPlaybackTime(time);
  }

  // Counts from the last announced.clear(), or from the creation of the model if there was none.
  int saves() const { return announced.count("projectMetadata"); }

  // Has to be declared before the signal recorder: members are built in this order and destroyed
  // in reverse, so the model exists for as long as the recorder refers to it.
  std::unique_ptr<Model> model = makeModel();
  test::PropertySignals announced{*model};
};

struct Control {
  const char* what;
  std::function<void(Model&)> change;
  // The action the change hands over, from the composition after it.
  std::function<TimelineActionType(const CompositionState&)> recorded;
};

std::vector<Control> controls() {
  // Each row must change the default composition, because the tests start from it and expect a
  // difference. Rows whose action carries composition data build it from the state after the
  // change; visibility and zoom name their values outright.
  return {
      {"invert", [](Model& m) { m.direction().toggleInvertLayout(); },
       [](const CompositionState& c) { return TimelineActionType::layout(c); }},
      {"popup on", [](Model& m) { m.direction().togglePopup(); },
       [](const CompositionState& c) { return TimelineActionType::popup(c.popup); }},
      {"popup of source2", [](Model& m) { m.direction().setPopup(SourceID::source2); },
       [](const CompositionState& c) { return TimelineActionType::popup(c.popup); }},
      {"hide source1", [](Model& m) { m.direction().toggleSourceVisible(SourceID::source1); },
       [](const CompositionState&) { return TimelineActionType::visibility(SourceID::source1, false); }},
      {"split 50", [](Model& m) { m.direction().setSplit(SourceID::source2, SplitValue::fifty); },
       [](const CompositionState& c) { return TimelineActionType::layout(c); }},
      {"zoom 150", [](Model& m) { m.direction().setZoom(ZoomLevel::oneFifty, SourceID::source2); },
       [](const CompositionState&) { return TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty); }},
      {"framing fill",
       [](Model& m) {
         // Unlike the other controls, setFraming saves by itself in each state tested. Both table
         // tests recognise this row by its name "framing fill", so renaming it would break their
         // save counts.
         m.direction().setFraming({SourceFitMode::fill, SourceAnchor::bottomCenter, {}}, SourceID::source1);
       },
       [](const CompositionState& c) { return TimelineActionType::framing(SourceID::source1, c.source1Framing); }},
      {"framing dropped", [](Model& m) { m.direction().setFramingPosition(SourceID::source2, 0.5, -0.25, true); },
       [](const CompositionState& c) { return TimelineActionType::framing(SourceID::source2, c.source2Framing); }},
  };
}

TEST_F(LiveDirectionTest, WhileRecordingEachControlAppendsOneNormalisedActionAtTheClockAndSaves) {
  for (const Control& control : controls()) {
    SCOPED_TRACE(control.what);
    // The model is shared by all rows, so timeline and composition go back to their start values;
    // otherwise the actions of earlier rows would pile up and the count of one would fail.
    model->setTimeline(TimelineProject::empty());
    model->setCompositionState(CompositionState::defaultState());
    enter(RecordingState::recording, 2.3);
    // Setting up the state may signal too; only what the control itself causes is to be counted.
    announced.clear();

    control.change(*model);
    ASSERT_EQ(model->timeline().actions.size(), 1U);
    const TimelineAction& action = model->timeline().actions[0];
    EXPECT_EQ(action.timestamp, 2.3);
    EXPECT_EQ(action.type, control.recorded(model->compositionState()));
    // Ties the two records of a change together: applying the recorded action to the default state
    // must give exactly the composition shown live, or playback would differ from what was seen
    // while recording.
    EXPECT_EQ(model->compositionState(), CompositionState::defaultState().applying(action.type))
        << "the live composition is the timeline's at the clock";
    // Each control saves once for its appended action, and setFraming adds its own save, which
    // makes 2. The text is wrapped in a string because comparing two char pointers would compare
    // addresses.
    EXPECT_EQ(saves(), control.what == std::string("framing fill") ? 2 : 1);
    finishAutosaves();
    const auto saved = store->load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->timeline.actions, model->timeline().actions);
    // A save made during a take marks the project as needing recovery; the idle test at the end
    // expects the opposite.
    EXPECT_TRUE(saved->recovery.needsRecovery);
    EXPECT_TRUE(model->editing().undoStack().empty()) << "a take pushes no undo step";
  }
}

TEST_F(LiveDirectionTest, OutsideATakeTheCompositionChangesAndTheTimelineStays) {
  struct State {
    const char* what;
    RecordingState state;
    double cursor;
    bool playing;
    bool exporting;
    bool saved;  // besides setFraming's own save
  };
  // With the cursor at the end of the 10 s timeline, at 9.9 or 10, a change is saved but records
  // no action. While playing or exporting, and in the states without an open project timeline to
  // edit, it stays live only.
  const State states[] = {
      {"idle", RecordingState::idle, 1, false, false, false},
      {"countdown", RecordingState::countdown, 1, false, false, false},
      {"exporting", RecordingState::exporting, 1, false, true, false},
      {"recovery", RecordingState::recovery, 1, false, false, false},
      {"paused at the end", RecordingState::paused, 9.9, false, false, true},
      {"playback at the end", RecordingState::playback, 10, false, false, true},
      {"playing", RecordingState::playback, 4, true, false, false},
      {"paused while an export runs", RecordingState::paused, 4, false, true, false},
  };
  for (const State& s : states) {
    for (const Control& control : controls()) {
      SCOPED_TRACE(std::string(s.what) + ": " + control.what);
      model->setCompositionState(CompositionState::defaultState());
      enter(s.state, s.cursor);
      model->playback().setIsPlaybackPlaying(s.playing);
      model->exports().setIsExporting(s.exporting);
      // Taken after enter(), which gives the segment a new random id each time; an earlier copy
      // would never compare equal.
      const TimelineProject before = model->timeline();
      announced.clear();

      control.change(*model);
      EXPECT_EQ(announced.count("compositionState"), 1);
      EXPECT_NE(model->compositionState(), CompositionState::defaultState());
      EXPECT_EQ(model->timeline(), before);
      EXPECT_TRUE(model->editing().undoStack().empty());
      const bool savesItself = control.what == std::string("framing fill");
      // The two sources of saves add up: "framing fill" when paused at the end gives 1 + 1 = 2,
      // when idle 0 + 1 = 1, and a zoom when idle gives 0.
      EXPECT_EQ(saves(), (s.saved ? 1 : 0) + (savesItself ? 1 : 0));
    }
  }
  // The last row leaves the export flag set; both flags are put back before the model is torn
  // down.
  model->playback().setIsPlaybackPlaying(false);
  model->exports().setIsExporting(false);
}

TEST_F(LiveDirectionTest, ChangesThatChangeNothingDoNothing) {
  enter(RecordingState::recording, 1);
  // Gives source1 a known position for the "where it stands" row to repeat. The last argument is
  // false, so this step records nothing and the list of actions is still empty for the checks
  // below.
  model->direction().setFramingPosition(SourceID::source1, 0.5, 0.5, false);
  announced.clear();
  // The rows run one after another on the same model without a reset, which works only because
  // none of them may change it. In the last two, one coordinate is finite and the drag ends, yet
  // the step must be refused as a whole.
  const std::vector<std::pair<const char*, std::function<void()>>> noOps = {
      {"zoom at its level", [&] { model->direction().setZoom(ZoomLevel::oneHundred, SourceID::source1); }},
      {"popup position without a popup", [&] { model->direction().setPopupPosition(PopupPosition::topLeft); }},
      {"popup size without a popup", [&] { model->direction().setPopupSize(PopupSize::large); }},
      {"popup shape without a popup", [&] { model->direction().setPopupShape(PopupShape::circle); }},
      {"framing as it is",
       [&] { model->direction().setFraming(model->compositionState().source1Framing, SourceID::source1); }},
      {"drag step where it stands", [&] { model->direction().setFramingPosition(SourceID::source1, 0.5, 0.5, false); }},
      {"drag step to nowhere",
       [&] { model->direction().setFramingPosition(SourceID::source1, std::nan(""), 0.2, true); }},
      {"drag step to infinity",
       [&] {
         model->direction().setFramingPosition(SourceID::source1, 0.1, std::numeric_limits<double>::infinity(), true);
       }},
  };
  for (const auto& [what, change] : noOps) {
    SCOPED_TRACE(what);
    change();
    // Stricter than counting saves: no property may signal at all, so an unchanged value must not
    // be announced again either.
    EXPECT_TRUE(announced.signalled().empty());
    EXPECT_TRUE(model->timeline().actions.empty());
  }
  // Toggling with no popup brings up the default one, and that already has source1 as its primary,
  // so asking for source1 again has nothing to change.
  model->direction().togglePopup();
  announced.clear();
  model->direction().setPopup(SourceID::source1);
  EXPECT_TRUE(announced.signalled().empty()) << "source1 is the popup's primary already";
}

TEST_F(LiveDirectionTest, PopupsAndSplitsFollowTheirRules) {
  enter(RecordingState::recording, 1);
  // With no popup yet, the named source becomes the primary, the other one the secondary, and the
  // remaining values are the defaults.
  model->direction().setPopup(SourceID::source2);
  EXPECT_EQ(model->compositionState().popup,
            (PopupState{SourceID::source2, SourceID::source1, PopupPosition::bottomRight, PopupSize::medium,
                        PopupShape::roundedRectangle}));
  // The clock moves between steps because two changes of one lane at the same instant leave only
  // the later one, which would upset the action count checked at the end.
  model->setElapsedTime(2);
  model->direction().setPopupPosition(PopupPosition::topLeft);
  model->direction().setPopupSize(PopupSize::large);
  model->direction().setPopupShape(PopupShape::circle);
  model->setElapsedTime(3);
  model->direction().setPopup(SourceID::source1);
  EXPECT_EQ(model->compositionState().popup, (PopupState{SourceID::source1, SourceID::source2, PopupPosition::topLeft,
                                                         PopupSize::large, PopupShape::circle}))
      << "a new primary keeps where, how large and which shape";

  // Off and on again: the default popup, nothing remembered.
  model->setElapsedTime(4);
  model->direction().togglePopup();
  model->setElapsedTime(5);
  model->direction().togglePopup();
  EXPECT_EQ(model->compositionState().popup, PopupState{});

  // A split removes the popup and records both in one layout action; the same split again
  // still records.
  model->setElapsedTime(6);
  model->direction().setSplit(SourceID::source1, SplitValue::seventyFive);
  const TimelineAction& split = model->timeline().actions.back();
  EXPECT_EQ(split.timestamp, 6);
  // as<Layout>() gives a null pointer when the action is of another type, hence the check before
  // it is read.
  const auto* layout = split.type.as<TimelineActionType::Layout>();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->composition.popup, std::nullopt);
  EXPECT_EQ(layout->composition.source1Percent, SplitValue::seventyFive);
  const std::size_t count = model->timeline().actions.size();
  model->setElapsedTime(7);
  // The composition is already at this split, yet one more action is expected, unlike a zoom set
  // to its present level, which does nothing.
  model->direction().setSplit(SourceID::source1, SplitValue::seventyFive);
  EXPECT_EQ(model->timeline().actions.size(), count + 1);
}

TEST_F(LiveDirectionTest, DragsClampAndRecordOnceAtTheirEnd) {
  enter(RecordingState::recording, 1);
  // Each axis is limited to the range -1 to 1 on its own: 3 becomes 1 and -7 becomes -1.
  model->direction().setFramingPosition(SourceID::source1, 3, -7, false);
  EXPECT_EQ(model->compositionState().source1Framing.position, (SourceFramePosition{1, -1}));
  EXPECT_TRUE(model->timeline().actions.empty()) << "drag steps record nothing";

  model->direction().setFramingPosition(SourceID::source1, 0.2, 0.3, false);
  // The position equals that of the step before, but the last argument now ends the drag. It must
  // not be skipped as unchanged, since the earlier steps recorded nothing and the drag would be
  // lost from the timeline.
  model->direction().setFramingPosition(SourceID::source1, 0.2, 0.3, true);
  ASSERT_EQ(model->timeline().actions.size(), 1U) << "the drag ended where it stood, and records once";
  // A drag sets only the position; fit mode and anchor keep the values they had before it.
  EXPECT_EQ(model->timeline().actions[0].type,
            TimelineActionType::framing(
                SourceID::source1, {SourceFitMode::smart, SourceAnchor::topCenter, SourceFramePosition{0.2, 0.3}}));
}

TEST_F(LiveDirectionTest, TwoChangesOfOneLaneInOneInstantLeaveTheLaterOne) {
  enter(RecordingState::recording, 1.5);
  // Both zooms fall on 1.5 s and concern the same source, so the second replaces the first instead
  // of standing beside it.
  model->direction().setZoom(ZoomLevel::oneTwentyFive, SourceID::source1);
  model->direction().setZoom(ZoomLevel::twoHundred, SourceID::source1);
  ASSERT_EQ(model->timeline().actions.size(), 1U);
  EXPECT_EQ(model->timeline().actions[0].type, TimelineActionType::zoom(SourceID::source1, ZoomLevel::twoHundred));
  finishAutosaves();
  // The package must hold the list after that replacement, not the superseded zoom.
  EXPECT_EQ(store->load()->timeline.actions, model->timeline().actions);
}

TEST_F(LiveDirectionTest, IdleChangesStayLiveAndOnlyFramingIsSaved) {
  // enter() is not called here, so the model is still in the state it was created in, with no
  // recorded segment.
  model->direction().setZoom(ZoomLevel::oneFifty, SourceID::source1);
  EXPECT_EQ(model->compositionState().source1Zoom, ZoomLevel::oneFifty);
  EXPECT_EQ(saves(), 0);
  finishAutosaves();
  // An empty result from load() shows that no package was written, a stronger check than the
  // signal count alone.
  EXPECT_FALSE(store->load()) << "nothing reached the disk";

  // The same idle state, but framing is kept for the project: it is saved in the composition while
  // the timeline gets no action.
  model->direction().setFraming({SourceFitMode::fit, SourceAnchor::center, {}}, SourceID::source2);
  EXPECT_EQ(saves(), 1);
  finishAutosaves();
  const auto saved = store->load();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->compositionState.source2Framing, (SourceFraming{SourceFitMode::fit, SourceAnchor::center, {}}));
  EXPECT_TRUE(saved->timeline.actions.empty());
  EXPECT_FALSE(saved->recovery.needsRecovery);
}

}  // namespace
}  // namespace vorna
