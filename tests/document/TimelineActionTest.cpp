/*
 * These tests fix how an edit action changes a composition and how that action is written to and
 * read from JSON. The first group calls applying on a prepared composition and compares the
 * complete result with a copy edited by hand, so a change that leaks into another aspect also
 * fails. The next group runs the coder in both directions, then gives it documents it must accept
 * or refuse, with refusals arriving as DecodingError. The last test wraps an action type in an
 * action with an id and a timestamp.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/TimelineAction.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;

const PopupState kPopup{SourceID::source2, SourceID::source1, PopupPosition::topLeft, PopupSize::large,
                        PopupShape::circle};

// Sets split, inversion and popup together, so an action that should touch one of them can be seen
// to leave the others alone.
CompositionState invertedWithPopup() {
  CompositionState c;
  c.setPercent(SplitValue::fifty, SourceID::source1);
  c.isInverted = true;
  c.popup = kPopup;
  return c;
}

TEST(CompositionStateApplying, HidingThePopupKeepsInversionAndSplit) {
  const CompositionState before = invertedWithPopup();
  // The expected value differs from the input by the popup alone, so the equality below also
  // covers split, inversion and the per-source fields.
  CompositionState expected = before;
  expected.popup.reset();
  EXPECT_EQ(before.applying(TimelineActionType::popup(std::nullopt)), expected);
  // An action holding a default-built popup shows that popup; an action holding nullopt takes the
  // popup away. The two must not be mixed up.
  EXPECT_EQ(before.applying(TimelineActionType::popup(PopupState{})).popup, PopupState{});
}

TEST(CompositionStateApplying, LayoutReplacesEveryAspect) {
  CompositionState current = invertedWithPopup();
  // These fields are moved away from the values the tests start with, because a layout action
  // replaces the composition instead of merging into it. Anything left over from current would
  // break the equality.
  current.source1Zoom = ZoomLevel::twoHundred;
  current.source2Framing = {SourceFitMode::fit, SourceAnchor::bottomCenter, {0.5, -0.5}};
  current.source1Visible = false;
  EXPECT_EQ(current.applying(TimelineActionType::layout(CompositionState::defaultState())),
            CompositionState::defaultState());
}

TEST(CompositionStateApplying, PerSourceChangesTouchOnlyTheirSource) {
  // applying returns a new composition and leaves base as it was, so the three blocks can share
  // it. Each one edits one field of one source in a copy and expects the action to give the same.
  const CompositionState base = invertedWithPopup();
  const SourceFraming framing{SourceFitMode::fill, SourceAnchor::leftCenter, {-1, 0.25}};

  CompositionState zoomed = base;
  zoomed.source2Zoom = ZoomLevel::oneFifty;
  EXPECT_EQ(base.applying(TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty)), zoomed);

  CompositionState framed = base;
  framed.source1Framing = framing;
  EXPECT_EQ(base.applying(TimelineActionType::framing(SourceID::source1, framing)), framed);

  CompositionState hidden = base;
  hidden.source2Visible = false;
  EXPECT_EQ(base.applying(TimelineActionType::visibility(SourceID::source2, false)), hidden);
}

// The one-key form of every case, written and read back.
TEST(TimelineActionType, EveryCaseHasItsOneKeyForm) {
  // The composition is encoded by its own coder, so the layout row checks the wrapper around it
  // and not the composition's own keys.
  const Json defaultComposition = json::Coder<CompositionState>::encode(CompositionState::defaultState());
  struct Case {
    TimelineActionType type;
    Json json;
  };
  // Payloads with named parts use those names as keys, while the layout and popup payloads sit
  // under "_0". A popup action without a popup is written as an empty object, not as a null "_0".
  const Case cases[] = {
      {TimelineActionType::layout(CompositionState::defaultState()), Json{{"layout", {{"_0", defaultComposition}}}}},
      {TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneTwentyFive),
       Json::parse(R"({"zoom": {"source": "source2", "level": 125}})")},
      {TimelineActionType::framing(SourceID::source1, {SourceFitMode::fit, SourceAnchor::center, {0.5, -0.25}}),
       Json::parse(R"({"framing": {"source": "source1",
                      "framing": {"fitMode": "fit", "anchor": "center", "position": {"x": 0.5, "y": -0.25}}}})")},
      {TimelineActionType::popup(kPopup),
       Json::parse(R"({"popup": {"_0": {"primarySource": "source2", "popupSource": "source1",
                      "position": "topLeft", "size": "large", "shape": "circle"}}})")},
      {TimelineActionType::popup(std::nullopt), Json::parse(R"({"popup": {}})")},
      {TimelineActionType::visibility(SourceID::source1, false),
       Json::parse(R"({"visibility": {"source": "source1", "isVisible": false}})")},
  };
  for (const auto& c : cases) {
    // Both sides are compared as JSON values, so spacing and key order in the literals do not
    // matter.
    EXPECT_EQ(json::Coder<TimelineActionType>::encode(c.type), c.json) << c.json.dump();
    EXPECT_EQ(json::Coder<TimelineActionType>::decode(c.json), c.type) << c.json.dump();
  }
}

TEST(TimelineActionType, ReadsOneCaseKeyAndIgnoresOthers) {
  // A null "_0" reads the same as a missing one, which is the form the encoder writes. Unknown
  // keys are skipped both beside the case key and inside its payload.
  const auto hidden = json::decodeDocument<TimelineActionType>(R"({"popup": {"_0": null, "extra": 1}, "note": 2})");
  EXPECT_EQ(hidden, TimelineActionType::popup(std::nullopt));
  // Keys match by exact case: "Zoom" is just an unknown key here, so the count of case keys stays
  // at one.
  const auto zoom =
      json::decodeDocument<TimelineActionType>(R"({"Zoom": 1, "zoom": {"source": "source1", "level": 200}})");
  EXPECT_EQ(zoom, TimelineActionType::zoom(SourceID::source1, ZoomLevel::twoHundred));
}

TEST(TimelineActionType, RefusesAnythingButExactlyOneCaseKey) {
  // The rows hold zero, zero, two and two known case keys. In the last row the empty layout
  // payload would be refused by itself, yet the expected message is about the count, so the count
  // has to be judged before a payload is read.
  const char* cases[] = {
      R"({})",
      R"({"unknown": {}})",
      R"({"popup": {}, "zoom": {"source": "source1", "level": 100}})",
      R"({"layout": {}, "visibility": {}})",
  };
  for (const char* text : cases) {
    try {
      json::decodeDocument<TimelineActionType>(text);
      // Reached when decoding returns normally; without it, a wrongly accepted document would pass
      // the test in silence.
      ADD_FAILURE() << text;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch) << text;
      EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.") << text;
    }
  }
  // The exact text also survives inside an action and a list of actions.
  try {
    // The id and timestamp are readable, so the empty type is what fails. The list and action
    // decoders must pass its message on without adding to it.
    json::decodeDocument<std::vector<TimelineAction>>(
        R"([{"id": "7B0B2C4E-0D4A-4C8E-9E36-5F3B2A1C0D9E", "timestamp": 1, "type": {}}])");
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
  }
}

TEST(TimelineActionType, RefusesMissingOrIllTypedPayloads) {
  // Some rows lack a key, others hold a value of the wrong kind or outside the known set, such as
  // level 110 or "Source1" with a capital. A popup that is itself null is refused, although a null
  // "_0" inside it is accepted.
  const char* cases[] = {
      R"({"zoom": {"source": "source1"}})",
      R"({"zoom": {"level": 100}})",
      R"({"zoom": {"source": "source1", "level": 110}})",
      R"({"zoom": {"source": "Source1", "level": 100}})",
      R"({"framing": {"source": "source1"}})",
      R"({"visibility": {"source": "source2", "isVisible": 1}})",
      R"({"visibility": {"source": "source2"}})",
      R"({"layout": {}})",
      R"({"layout": {"_0": {"source1Percent": 75}}})",
      R"({"popup": null})",
      R"({"popup": {"_0": {"primarySource": "source1"}}})",
      R"(["popup"])",
  };
  for (const char* text : cases) EXPECT_THROW(json::decodeDocument<TimelineActionType>(text), DecodingError) << text;
}

TEST(TimelineActionType, EqualityGoesByCaseAndPayload) {
  EXPECT_EQ(TimelineActionType::popup(std::nullopt), TimelineActionType::popup(std::nullopt));
  EXPECT_NE(TimelineActionType::popup(std::nullopt), TimelineActionType::popup(PopupState{}));
  EXPECT_NE(TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneHundred),
            TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneHundred));
  EXPECT_NE(TimelineActionType::visibility(SourceID::source1, true),
            TimelineActionType::layout(CompositionState::defaultState()));
  EXPECT_EQ(TimelineActionType::framing(SourceID::source1, {}).kind(), TimelineActionType::Case::framing);
}

TEST(TimelineAction, RequiresAllThreeKeys) {
  // The good document and the refused ones are joined from the same two fragments, so a refusal
  // can be traced to the one member that is missing, null or unreadable.
  const std::string type = R"("type": {"visibility": {"source": "source1", "isVisible": true}})";
  const std::string id = R"("id": "7B0B2C4E-0D4A-4C8E-9E36-5F3B2A1C0D9E")";
  const auto action = json::decodeDocument<TimelineAction>("{" + id + R"(, "timestamp": 2.5, )" + type + "}");
  EXPECT_EQ(action.timestamp, 2.5);
  EXPECT_EQ(action.id.toString(), "7B0B2C4E-0D4A-4C8E-9E36-5F3B2A1C0D9E");
  EXPECT_EQ(action.type, TimelineActionType::visibility(SourceID::source1, true));

  const std::string refused[] = {
      "{" + id + ", " + type + "}",
      "{" + id + R"(, "timestamp": 1})",
      R"({"timestamp": 1, )" + type + "}",
      R"({"id": "not-a-uuid", "timestamp": 1, )" + type + "}",
      "{" + id + R"(, "timestamp": null, )" + type + "}",
  };
  for (const auto& text : refused) EXPECT_THROW(json::decodeDocument<TimelineAction>(text), DecodingError) << text;
}

}  // namespace
}  // namespace vorna
