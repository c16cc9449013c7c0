/*
 * These tests cover the timeline document: its JSON form, which parts may be absent, what makes it
 * unreadable, and the small calculations on its segments and volume blocks. Many start from the
 * fullTimeline fixture, encode it, alter the JSON tree and decode it again, so the result can be
 * put down to the alteration. That works because the fixture gives an equal value on each call.
 * The remaining tests build short timelines by hand and check tables of inputs and expected
 * answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "PackageFixtures.hpp"
#include "document/JsonValueCoders.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;

// The parse result is used without a check, so the text has to be a well-formed UUID. The
// constants below call this before main runs, where a bad literal would not show up as a failed
// test.
Uuid id(const char* text) { return *Uuid::parse(text); }

const Uuid kSeg1 = id("11111111-1111-4111-8111-111111111111");
const Uuid kSeg2 = id("22222222-2222-4222-8222-222222222222");

using test::fullTimeline;

TEST(TimelineProject, FullTimelineRoundTrips) {
  const TimelineProject t = fullTimeline();
  const std::string text = json::encodeDocument(t);
  const auto back = json::decodeDocument<TimelineProject>(text);
  EXPECT_EQ(back, t);
  // Comparing the text as well shows that a second encoding gives the same characters, which value
  // equality alone would not prove.
  EXPECT_EQ(json::encodeDocument(back), text);
}

TEST(TimelineProject, WritesAllTenKeysAndOptionalSegmentKeysOnlyWhenPresent) {
  const Json j = json::Coder<TimelineProject>::encode(fullTimeline());
  std::vector<std::string> keys;
  // JSON objects here iterate in sorted key order, so the expected list is alphabetical whatever
  // order the encoder adds its keys in.
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"actions", "audioVolumeBlocks", "createdAt", "duration", "highlights", "id",
                                            "segmentGroups", "segments", "shapeClips", "updatedAt"}));
  EXPECT_EQ(j.at("id"), "A0A0A0A0-0000-4000-8000-000000000001");
  EXPECT_EQ(j.at("createdAt"), "2026-01-01T00:00:00Z");
  // This segment has no source segment, so that key is left out rather than written as null. The
  // next one is open and leaves out endTime in the same way.
  EXPECT_EQ(j.at("segments").at(0),
            Json::parse(R"({"id": "11111111-1111-4111-8111-111111111111", "startTime": 0, "endTime": 6,
                            "mediaStartTime": 0})"));
  EXPECT_EQ(j.at("segments").at(1),
            Json::parse(R"({"id": "22222222-2222-4222-8222-222222222222", "startTime": 6, "mediaStartTime": 3.5,
                            "sourceSegmentID": "11111111-1111-4111-8111-111111111111"})"));
  EXPECT_EQ(j.at("segmentGroups").at(0).at("segmentIDs"),
            Json::parse(R"(["11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222"])"));
  // The volume is written as stored. 250 is not cut to 200 here, although the decibel label
  // further down shows the same text for both.
  EXPECT_EQ(j.at("audioVolumeBlocks").at(0), Json::parse(R"({"id": "D0000000-0000-4000-8000-000000000001", "segmentID":
                            "22222222-2222-4222-8222-222222222222", "startTime": 7, "endTime": 9.5,
                            "volumePercent": 250})"));
  EXPECT_EQ(j.at("highlights").at(0),
            Json::parse(R"({"id": "B0000000-0000-4000-8000-000000000001", "timestamp": 2.5})"));
}

// Leaves out the three lists that may be absent and the segment's mediaStartTime, and gives null
// for the segment's two optional fields. What remains, including the empty actions and highlights,
// has to be present.
const char* kMinimal = R"({
  "id": "A0A0A0A0-0000-4000-8000-000000000001",
  "createdAt": "2026-01-01T00:00:00Z", "updatedAt": "2026-01-01T00:00:05Z",
  "duration": 4, "actions": [], "highlights": [],
  "segments": [{"id": "11111111-1111-4111-8111-111111111111", "startTime": 1, "endTime": null,
                "sourceSegmentID": null}]
})";

TEST(TimelineProject, OptionalListsAndSegmentFieldsTakeTheirDefaults) {
  // The first pass adds nothing and the second adds explicit nulls, so a missing list and a null
  // list are held to the same result.
  for (const char* extra : {"", R"(, "segmentGroups": null, "audioVolumeBlocks": null, "shapeClips": null)"}) {
    std::string text = kMinimal;
    // The last closing brace in the text is the one that ends the document, so the extra members
    // land at the top level. They bring their own leading comma.
    text.insert(text.rfind('}'), extra);
    const auto t = json::decodeDocument<TimelineProject>(text);
    EXPECT_TRUE(t.segmentGroups.empty());
    EXPECT_TRUE(t.audioVolumeBlocks.empty());
    EXPECT_TRUE(t.shapeClips.empty());
    ASSERT_EQ(t.segments.size(), 1U);
    EXPECT_TRUE(t.segments[0].isOpen());
    EXPECT_EQ(t.segments[0].sourceSegmentID, std::nullopt);
    EXPECT_EQ(t.segments[0].mediaStartTime, 0);

    const Json again = json::Coder<TimelineProject>::encode(t);
    // Encoding fills in what the input left out: ten keys, with the three lists as empty arrays.
    // The segment gains mediaStartTime 0 and loses its two null members.
    EXPECT_EQ(again.size(), 10U);
    for (const char* list : {"segmentGroups", "audioVolumeBlocks", "shapeClips"})
      EXPECT_EQ(again.at(list), Json::array());
    EXPECT_EQ(again.at("segments").at(0),
              Json::parse(R"({"id": "11111111-1111-4111-8111-111111111111", "startTime": 1, "mediaStartTime": 0})"));
  }
}

// Each case breaks one thing in an otherwise readable timeline; the whole document fails.
TEST(TimelineProject, RefusesADocumentWithAnyBadPart) {
  const Json good = json::Coder<TimelineProject>::encode(fullTimeline());
  struct Case {
    const char* what;
    Json::json_pointer pointer;
    std::optional<Json> value;  // none: remove the member
  };
  // nullopt removes the member, while Json() puts a null in its place; the segments rows try both.
  // Indexes count from zero and rely on the fixture's order, so the action at index 1 must stay a
  // zoom. Reordering the fixture could make a row break something other than what its label says.
  const Case cases[] = {
      {"no actions", Json::json_pointer("/actions"), std::nullopt},
      {"no highlights", Json::json_pointer("/highlights"), std::nullopt},
      {"no segments", Json::json_pointer("/segments"), std::nullopt},
      {"null segments", Json::json_pointer("/segments"), Json()},
      {"no id", Json::json_pointer("/id"), std::nullopt},
      {"no updatedAt", Json::json_pointer("/updatedAt"), std::nullopt},
      {"unreadable date", Json::json_pointer("/createdAt"), "yesterday"},
      {"duration as text", Json::json_pointer("/duration"), "12"},
      {"segment without startTime", Json::json_pointer("/segments/0/startTime"), std::nullopt},
      {"segment with a bad source id", Json::json_pointer("/segments/1/sourceSegmentID"), "nope"},
      {"group without segmentIDs", Json::json_pointer("/segmentGroups/0/segmentIDs"), std::nullopt},
      {"group with a bad segment id", Json::json_pointer("/segmentGroups/0/segmentIDs/1"), 7},
      {"volume block without volumePercent", Json::json_pointer("/audioVolumeBlocks/0/volumePercent"), std::nullopt},
      {"highlight without timestamp", Json::json_pointer("/highlights/0/timestamp"), std::nullopt},
      {"action without type", Json::json_pointer("/actions/2/type"), std::nullopt},
      {"zoom action without level", Json::json_pointer("/actions/1/type/zoom/level"), std::nullopt},
      {"shape without creationOrder", Json::json_pointer("/shapeClips/1/creationOrder"), std::nullopt},
      {"shape with a capitalised kind", Json::json_pointer("/shapeClips/0/kind"), "Rectangle"},
      {"shapeClips not a list", Json::json_pointer("/shapeClips"), Json::object()},
  };
  for (const auto& c : cases) {
    // Each row works on a fresh copy, so faults do not pile up from one row to the next.
    Json broken = good;
    if (c.value) {
      broken[c.pointer] = *c.value;
    } else {
      // Removal goes through the parent object: for /actions/1/type/zoom/level the parent is the
      // zoom payload and the erased key is level. This works for object members, not for list
      // elements, which cannot be erased by a text key.
      broken[c.pointer.parent_pointer()].erase(c.pointer.back());
    }
    EXPECT_THROW(json::Coder<TimelineProject>::decode(broken), DecodingError) << c.what;
  }
}

TEST(TimelineProject, IgnoresUnknownKeysAndDoesNotCheckReferences) {
  Json j = json::Coder<TimelineProject>::encode(fullTimeline());
  j["future"] = {{"a", 1}};
  j["segments"][0]["note"] = "x";
  // Points the volume block away from the second segment. Decoding reads the id as it stands,
  // without looking for a segment that has it.
  j["audioVolumeBlocks"][0]["segmentID"] = "99999999-9999-4999-8999-999999999999";
  j["audioVolumeBlocks"][0]["volumePercent"] = -40;  // read unclamped
  const auto t = json::Coder<TimelineProject>::decode(j);
  EXPECT_EQ(t.audioVolumeBlocks[0].volumePercent, -40);
  EXPECT_EQ(t.segments, fullTimeline().segments);
}

TEST(TimelineProject, EqualityComparesBothDates) {
  TimelineProject stamped = fullTimeline();
  // One second on one date is the whole difference, so equality that skipped updatedAt would fail
  // here.
  stamped.updatedAt = stamped.updatedAt.addingSeconds(1);
  EXPECT_NE(stamped, fullTimeline());

  // Fractions of a second do not survive the document's date form.
  TimelineProject fractional = fullTimeline();
  // The date is written in whole seconds, so the added 0.25 is lost and the timeline read back
  // equals the untouched fixture.
  fractional.createdAt = fractional.createdAt.addingSeconds(0.25);
  const auto back = json::decodeDocument<TimelineProject>(json::encodeDocument(fractional));
  EXPECT_NE(back, fractional);
  EXPECT_EQ(back, fullTimeline());

  TimelineProject notANumber = fullTimeline();
  notANumber.duration = std::nan("");
  // NaN is unequal to itself, so the timeline is too. A shortcut in the comparison that returned
  // true for the same object would break this.
  EXPECT_NE(notANumber, notANumber);
}

TEST(TimelineProject, EmptyIsOneValueForTheProcess) {
  // The vector has its final size before the threads start, so each thread writes to its own slot
  // and no slot moves.
  std::vector<const TimelineProject*> seen(8, nullptr);
  {
    // A jthread joins when destroyed, so the end of this block waits for the eight threads before
    // the slots are read.
    std::vector<std::jthread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &TimelineProject::empty(); });
  }
  for (const auto* value : seen) EXPECT_EQ(value, &TimelineProject::empty());

  // Copies of the shared value carry the same id and dates. A value made anew on each call could
  // differ in them.
  const TimelineProject first = TimelineProject::empty();
  const TimelineProject second = TimelineProject::empty();
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first.id.isNil());
  EXPECT_LE(first.createdAt, first.updatedAt);
  EXPECT_EQ(first.duration, 0);
  EXPECT_TRUE(first.actions.empty() && first.highlights.empty() && first.segments.empty() &&
              first.segmentGroups.empty() && first.audioVolumeBlocks.empty() && first.shapeClips.empty());
}

TEST(TimelineProject, HasRecordedContent) {
  const auto timeline = [](double duration, std::vector<RecordingSegment> segments) {
    TimelineProject t;
    t.duration = duration;
    t.segments = std::move(segments);
    return t;
  };
  const auto closed = [](double start, double end) { return RecordingSegment{Uuid::random(), {}, start, end, 0}; };
  const auto open = [](double start) { return RecordingSegment{Uuid::random(), {}, start, std::nullopt, 0}; };
  struct Case {
    const char* what;
    TimelineProject timeline;
    bool expected;
  };
  // An open segment runs to the timeline's duration. With duration 10, open(10) has no length and
  // open(12) would end before it starts, while open(9.5) leaves half a second. A zero or NaN
  // duration gives false even though closed(0, 5) has length.
  const Case cases[] = {
      {"the empty timeline", TimelineProject::empty(), false},
      {"zero duration with segments", timeline(0, {closed(0, 5), open(0)}), false},
      {"NaN duration", timeline(std::nan(""), {closed(0, 5)}), false},
      {"every segment empty or reversed", timeline(10, {closed(3, 3), closed(5, 2), open(10), open(12)}), false},
      {"an open segment before the end", timeline(10, {closed(4, 4), open(9.5)}), true},
      {"a closed segment with length", timeline(10, {closed(1, 2)}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.timeline.hasRecordedContent(), c.expected) << c.what;
}

TEST(RecordingSegment, MediaRules) {
  const RecordingSegment recorded{kSeg1, std::nullopt, 2, std::nullopt, 0};
  // An open segment has no end of its own and takes the time passed in. The closed piece below
  // keeps its 9 even when asked with 20.
  EXPECT_EQ(recorded.effectiveEnd(8), 8);
  EXPECT_EQ(recorded.mediaSegmentID(), kSeg1);
  // The piece starts at 6 on the timeline and at 3.5 in its media, so timeline time 7 is one
  // second in and maps to 4.5. It plays the media of kSeg1, whereas a segment without a source
  // counts as its own media.
  const RecordingSegment piece{kSeg2, kSeg1, 6, 9, 3.5};
  EXPECT_EQ(piece.effectiveEnd(20), 9);
  EXPECT_EQ(piece.mediaTime(7), 4.5);
  EXPECT_EQ(piece.mediaSegmentID(), kSeg1);
}

TEST(AudioVolumeBlock, DecibelLabel) {
  struct Case {
    double percent;
    const char* label;
  };
  // The label follows 20 * log10(percent / 100): 50 gives -6.02, shown as -6.0, and 150 gives
  // 3.52, shown as +3.5. From 99.5 to 100.5 inclusive it reads 0 dB, above 200 it stays at the
  // text for 200, and zero, negative or NaN input shares one label. Small positive values have no
  // such floor, as 0.001 gives -100.0.
  const Case cases[] = {
      {0, "-\xE2\x88\x9E dB"},
      {-20, "-\xE2\x88\x9E dB"},
      {std::nan(""), "-\xE2\x88\x9E dB"},
      {100, "0 dB"},
      {99.5, "0 dB"},
      {100.5, "0 dB"},
      {200, "+6.0 dB"},
      {250, "+6.0 dB"},
      {300, "+6.0 dB"},
      {INFINITY, "+6.0 dB"},
      {150, "+3.5 dB"},
      {50, "-6.0 dB"},
      {99.4, "-0.1 dB"},
      {100.6, "+0.1 dB"},
      {1, "-40.0 dB"},
      {0.001, "-100.0 dB"},
  };
  for (const auto& c : cases) EXPECT_EQ(AudioVolumeBlock::decibelLabel(c.percent), c.label) << c.percent;
}

}  // namespace
}  // namespace vorna
