/*
 * Checks the stored descriptions of picture and sound sources: what their JSON must contain, which
 * defaults they start from, and when a source on offer counts as the one a definition is bound to.
 * Values go through roundTrip to show that nothing is lost, while literal documents pin key names
 * and refusals. The matching table pairs options with definitions that differ in one chosen
 * respect.
 */
#include <gtest/gtest.h>

#include "document/AudioInputDefinition.hpp"
#include "document/CaptureSourceOption.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;

// Compares nothing itself: the caller checks the result against the input. It shows that writing
// and reading agree with each other, not that the key names are right.
template <class T>
T roundTrip(const T& value) {
  return json::decodeDocument<T>(json::encodeDocument(value));
}

// A field left at its default could survive a round trip without being written, so the flags are
// the reverse of the placeholder's. The window ID is the largest 32-bit unsigned value, which a
// signed type of that width could not hold; the process ID is negative, and the name holds a
// non-ASCII dash.
SourceDefinition fullDefinition() {
  SourceDefinition d;
  d.id = SourceID::source2;
  d.kind = SourceKind::windowCapture;
  d.displayName = "Editor — main.cpp";
  d.deviceID = "cam-1";
  d.windowID = 4294967295U;
  d.displayID = 7;
  d.processID = -12;
  d.bundleIdentifier = "org.example.Editor";
  d.applicationName = "Editor";
  d.windowFrame = Rect{10, 20, 800.5, 600};
  d.rawFilePath = "Assets/raw.mp4";
  d.isMuted = true;
  d.isVisible = false;
  return d;
}

TEST(SourceDefinition, RoundTripsWithEveryField) { EXPECT_EQ(roundTrip(fullDefinition()), fullDefinition()); }

TEST(SourceDefinition, PlaceholderWritesOnlyTheRequiredKeys) {
  const auto placeholder = SourceDefinition::placeholder(SourceID::source1);
  EXPECT_EQ(placeholder.displayName, "Select Source");
  EXPECT_FALSE(placeholder.kind.has_value());
  EXPECT_FALSE(placeholder.isMuted);
  EXPECT_TRUE(placeholder.isVisible);
  // Absent optionals are left out altogether; writing them as null would break this comparison,
  // although null is accepted on reading.
  const Json j = json::Coder<SourceDefinition>::encode(placeholder);
  EXPECT_EQ(j,
            Json::parse(R"({"id": "source1", "displayName": "Select Source", "isMuted": false, "isVisible": true})"));
  EXPECT_EQ(roundTrip(placeholder), placeholder);
}

TEST(SourceDefinition, NullOptionalsReadAsAbsent) {
  const auto d = json::decodeDocument<SourceDefinition>(
      R"({"id": "source1", "displayName": "x", "isMuted": false, "isVisible": true, "kind": null,
          "windowFrame": null, "unknownKey": 3})");
  EXPECT_EQ(d, [] {
    auto p = SourceDefinition::placeholder(SourceID::source1);
    p.displayName = "x";
    return p;
  }());
}

// An optional field may be absent, but once present its value has to be valid: an unknown kind is
// refused, not dropped. The window ID cannot be negative, and 3000000000 exceeds 2147483647, the
// largest signed 32-bit process ID.
TEST(SourceDefinition, RefusesIncompleteOrMalformedDocuments) {
  const char* cases[] = {
      R"({"id": "source1", "displayName": "x", "isVisible": true})",                    // no isMuted
      R"({"id": "source1", "displayName": "x", "isMuted": false})",                     // no isVisible
      R"({"id": "source1", "displayName": "x", "isMuted": 0, "isVisible": true})",      // 0 is no boolean
      R"({"id": "source3", "displayName": "x", "isMuted": false, "isVisible": true})",  // unknown slot
      R"({"id": "Source1", "displayName": "x", "isMuted": false, "isVisible": true})",  // case-sensitive
      R"({"id": "source1", "kind": "screen", "displayName": "x", "isMuted": false, "isVisible": true})",
      R"({"id": "source1", "displayName": "x", "isMuted": false, "isVisible": true, "windowID": -1})",
      R"({"id": "source1", "displayName": "x", "isMuted": false, "isVisible": true, "processID": 3000000000})",
      R"({"id": "source1", "displayName": null, "isMuted": false, "isVisible": true})",
  };
  for (const char* text : cases) EXPECT_THROW(json::decodeDocument<SourceDefinition>(text), DecodingError) << text;
}

TEST(SourceDefinition, WindowFrameComparesAsARectangle) {
  auto a = fullDefinition();
  auto b = fullDefinition();
  // Adding the negative sizes gives the opposite corner, 810.5 - 800.5 = 10 and 620 - 600 = 20, so
  // both forms cover the same area.
  b.windowFrame = Rect{810.5, 620, -800.5, -600};  // the same area, drawn from the other corner
  EXPECT_EQ(a, b);
  b.windowFrame = Rect{10, 20, 800, 600};
  EXPECT_NE(a, b);
}

TEST(Enumerations, RawValuesAreCaseNamesInOrder) {
  EXPECT_EQ(allCases<SourceID>().size(), 2u);
  EXPECT_EQ(rawValue(SourceKind::cameraCapture), "cameraCapture");
  const auto states = allCases<RecordingState>();
  // ASSERT_EQ ends the test on a wrong size, before states[6] could read past the end.
  ASSERT_EQ(states.size(), 7u);
  EXPECT_EQ(rawValue(states[6]), "recovery");
  EXPECT_EQ(json::decodeValue<RecordingState>(Json("exporting")), RecordingState::exporting);
  EXPECT_THROW(json::decodeValue<RecordingState>(Json("stopped")), DecodingError);
  EXPECT_THROW(json::decodeValue<SourceID>(Json("source3")), DecodingError);
  EXPECT_THROW(json::decodeValue<SourceID>(Json(1)), DecodingError);
}

struct MatchCase {
  const char* name;
  CaptureSourceOption option;
  SourceDefinition definition;
  bool matches;
};

// Fills the four required fields and leaves the identifying ones absent, so each test sets just
// the ID it is about.
CaptureSourceOption option(SourceKind kind) {
  CaptureSourceOption o;
  o.id = "option";
  o.kind = kind;
  o.displayName = "Option";
  o.detail = "detail";
  return o;
}

SourceDefinition bound(SourceKind kind) {
  auto d = SourceDefinition::placeholder(SourceID::source1);
  d.kind = kind;
  return d;
}

// Kind is compared first, then one field that depends on it: displayID, windowID or deviceID.
// Frames and names are ignored, so a moved window or renamed camera still matches. Two absent
// display IDs count as equal, which is why the unbound row matters: there the missing kind alone
// prevents a match. In the last row both sides hold 7, but as IDs of different kinds.
TEST(CaptureSourceOption, MatchesByKindAndIdentifyingField) {
  auto display7 = option(SourceKind::displayCapture);
  display7.displayID = 7;
  auto displayNone = option(SourceKind::displayCapture);
  auto window9 = option(SourceKind::windowCapture);
  window9.windowID = 9;
  window9.windowFrame = Rect{0, 0, 100, 100};
  auto cameraA = option(SourceKind::cameraCapture);
  cameraA.deviceID = "A";

  auto defDisplay7 = bound(SourceKind::displayCapture);
  defDisplay7.displayID = 7;
  auto defDisplayNone = bound(SourceKind::displayCapture);
  auto defWindow9Moved = bound(SourceKind::windowCapture);
  defWindow9Moved.windowID = 9;
  defWindow9Moved.windowFrame = Rect{50, 50, 300, 300};
  auto defCameraARenamed = bound(SourceKind::cameraCapture);
  defCameraARenamed.deviceID = "A";
  defCameraARenamed.displayName = "Renamed";
  auto unbound = SourceDefinition::placeholder(SourceID::source1);
  auto defWindow7 = bound(SourceKind::windowCapture);
  defWindow7.windowID = 7;

  const MatchCase cases[] = {
      {"same display", display7, defDisplay7, true},
      {"display absent both", displayNone, defDisplayNone, true},
      {"display absent in definition only", display7, defDisplayNone, false},
      {"display absent in option only", displayNone, defDisplay7, false},
      {"moved window", window9, defWindow9Moved, true},
      {"renamed camera", cameraA, defCameraARenamed, true},
      {"unbound never matches", displayNone, unbound, false},
      {"kind differs", display7, defWindow7, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.option.matches(c.definition), c.matches) << c.name;
}

TEST(CaptureSourceOption, RoundTripsAndRequiresItsFourFields) {
  auto o = option(SourceKind::windowCapture);
  o.windowID = 3;
  o.processID = 100;
  o.windowFrame = Rect{1, 2, 3, 4};
  EXPECT_EQ(roundTrip(o), o);
  // The document lacks detail, the one required field that could be mistaken for optional text.
  EXPECT_THROW(
      json::decodeDocument<CaptureSourceOption>(R"({"id": "a", "kind": "displayCapture", "displayName": "x"})"),
      DecodingError);
}

TEST(AudioInputDefinition, RoundTripsAndRequiresBothFields) {
  const AudioInputDefinition mic{"alsa_input.usb", "USB Microphone"};
  EXPECT_EQ(roundTrip(mic), mic);
  EXPECT_THROW(json::decodeDocument<AudioInputDefinition>(R"({"id": "a"})"), DecodingError);
}

}  // namespace
}  // namespace vorna
