/*
 * Checks how autosave snapshots, recovery records and recorded assets pass between C++ values and
 * JSON, and which differences make two playback clips unequal. One helper builds a fully set
 * snapshot that is encoded and read back; a fixture starts from the other end, with a hand-written
 * document that tests edit before decoding it. Between them they pin two levels of strictness: a
 * bad member fails the whole snapshot with a given error kind, while unreadable frame counts or
 * sound gaps are dropped and their asset still loads. The tests share no changeable state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DecodingErrorKind.hpp"
#include "document/JsonValueCoders.hpp"
#include "document/PlaybackClip.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;
using Kind = DecodingError::Kind;

// Meant for literals known to be valid: the parse result is dereferenced without a test, so a
// mistyped UUID must not be passed here.
Uuid id(const char* text) { return *Uuid::parse(text); }

// Ties the fixture together: the timeline's segment, the selected segment and the first raw and
// first audio asset carry this id.
const Uuid kSegment = id("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

using test::decodingErrorKind;

// Gives the member names in the order the object yields them. The lists they are compared with are
// alphabetical, so a test fails on an extra or missing member without looking at the values.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A snapshot with every optional member set and both asset lists holding an asset with and
// one without its optional members. Dates are whole seconds, as a document keeps them.
WorkspaceAutosaveSnapshot fullSnapshot() {
  // Starts from a default snapshot and overwrites members with values that are easy to tell apart,
  // so that a member lost or swapped on the way through JSON shows up in the comparison.
  WorkspaceAutosaveSnapshot s;
  s.metadata.id = id("6F9619FF-8B86-4011-B42D-00C04FC964FF");
  s.metadata.createdAt = Date(1767225600);
  s.metadata.updatedAt = Date(1767229200);
  s.metadata.projectName = "Tuesday demo";
  s.metadata.exportSettings = ExportSettings::defaultState();
  // The percent is set on the metadata's composition, while popup and zoom are set further down on
  // the snapshot's own one. The two are separate values, and a coder that wrote one in place of
  // the other would break the round trip.
  s.metadata.compositionState.setPercent(SplitValue::fifty, SourceID::source1);

  s.timeline.id = id("A0A0A0A0-0000-4000-8000-000000000001");
  s.timeline.createdAt = Date(1767225600);
  s.timeline.updatedAt = Date(1767229200);
  s.timeline.duration = 8.5;
  s.timeline.segments = {{kSegment, std::nullopt, 0, std::nullopt, 0}};

  s.recordingState = RecordingState::paused;
  s.elapsedTime = 8.5;
  s.playbackTime = 2.25;
  s.isSafeZonesVisible = false;
  s.isTransitionPreviewVisible = false;
  s.isRecordCountdownEnabled = false;
  s.selectedActionID = id("A0000000-0000-4000-8000-000000000001");
  // Names the segment put into the timeline above, so the selection points at something that
  // exists.
  s.selectedSegmentID = kSegment;
  s.editRangeStart = 1.5;
  s.editRangeEnd = 4;
  s.compositionState.popup = PopupState{};
  s.compositionState.source2Zoom = ZoomLevel::oneFifty;
  // The second asset leaves segment, duration and aspect ratio empty. Tests reach it by index 1 to
  // see which members are omitted, so the order of the two matters.
  s.rawAssets = {
      {id("B0000000-0000-4000-8000-000000000001"), SourceID::source2, kSegment, SourceKind::cameraCapture,
       "Assets/3F2504E0-source2-cameraCapture.mov", Date(1767225601), 8.5, 16.0 / 9},
      {id("B0000000-0000-4000-8000-000000000002"), SourceID::source1, std::nullopt, SourceKind::windowCapture,
       "Assets/unsegmented-source1-windowCapture.mp4", Date(1767225602), std::nullopt, std::nullopt},
  };
  // The second asset has empty strings for its input's id and name. Empty text is a value, unlike
  // the empty optionals beside it, and must still be written.
  s.audioAssets = {
      {id("C0000000-0000-4000-8000-000000000001"), kSegment, "alsa_input.usb-mic", "USB microphone",
       "Assets/audio-3F2504E0.m4a", Date(1767225601), 8.4},
      {id("C0000000-0000-4000-8000-000000000002"), std::nullopt, "", "", "Assets/audio-unsegmented.m4a",
       Date(1767225603), std::nullopt},
  };
  s.isAudioMuted = true;
  // The state here is `recording` while the snapshot itself is `paused`. The difference shows that
  // the two members are stored apart and neither is derived from the other.
  s.recovery = {s.metadata.id, "Tuesday demo", Date(1767229200), 8.5, RecordingState::recording, true};
  return s;
}

// Goes from value to text to value to text. Equal snapshots show that nothing compared was lost,
// and equal texts show that saving a document just read leaves it as it was.
TEST(WorkspaceAutosaveSnapshot, RoundTripsEveryMember) {
  const auto snapshot = fullSnapshot();
  const std::string text = json::encodeDocument(snapshot);
  const auto read = json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
  EXPECT_EQ(read, snapshot);
  // Also catches what the comparison above cannot: a member that decoding drops and equality
  // ignores would still change the text.
  EXPECT_EQ(json::encodeDocument(read), text);

  const Json written = Json::parse(text);
  // The 13 members written for a snapshot without selection or edit range, plus selectedActionID,
  // selectedSegmentID, editRangeStart and editRangeEnd, make 17. A new member of the snapshot has
  // to be counted here.
  EXPECT_EQ(keysOf(written).size(), 17u);
  EXPECT_EQ(written.at("recordingState"), "paused");
  EXPECT_EQ(written.at("selectedSegmentID"), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
  // Compares parsed values, so spacing and member order do not matter. The date is 1767229200
  // seconds after the epoch, one hour past 1767225600, which is midnight UTC on 1 January 2026.
  EXPECT_EQ(written.at("recovery"), Json::parse(R"({
    "projectID": "6F9619FF-8B86-4011-B42D-00C04FC964FF", "projectName": "Tuesday demo",
    "updatedAt": "2026-01-01T01:00:00Z", "timelineDuration": 8.5, "lastKnownRecordingState": "recording",
    "needsRecovery": true})"));
  // Optional members of an asset are omitted when empty, never written as null.
  EXPECT_EQ(keysOf(written.at("rawAssets").at(1)),
            (std::vector<std::string>{"createdAt", "id", "kind", "relativePath", "sourceID"}));
  // Five of the seven members set in the fixture remain: segmentID and duration are gone, but
  // inputID and inputName stay although their text is empty.
  EXPECT_EQ(keysOf(written.at("audioAssets").at(1)),
            (std::vector<std::string>{"createdAt", "id", "inputID", "inputName", "relativePath"}));
}

// The two ends of the range are independent: a start of 1.5 without an end is written as it is and
// read back as it is, neither refused nor completed.
TEST(WorkspaceAutosaveSnapshot, WritesOnlyTheSetPartOfAnEditRange) {
  auto snapshot = fullSnapshot();
  snapshot.selectedActionID.reset();
  snapshot.selectedSegmentID.reset();
  snapshot.editRangeEnd.reset();
  // Uses the coder directly, which gives a Json value instead of text, so the check on absent
  // members needs no parsing.
  const Json written = json::Coder<WorkspaceAutosaveSnapshot>::encode(snapshot);
  EXPECT_EQ(written.at("editRangeStart"), 1.5);
  for (const char* key : {"selectedActionID", "selectedSegmentID", "editRangeEnd"})
    EXPECT_FALSE(written.contains(key)) << key;
  EXPECT_EQ(json::Coder<WorkspaceAutosaveSnapshot>::decode(written), snapshot);
}

// JSON has no number for NaN or infinity. Encoding has to throw, whether the value sits in the
// snapshot itself or deep inside a list, so that no document is produced with the value lost.
TEST(WorkspaceAutosaveSnapshot, NonFiniteClockCannotBeWritten) {
  auto snapshot = fullSnapshot();
  snapshot.playbackTime = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(json::encodeDocument(snapshot), json::EncodingError);
  // Starts again from a clean snapshot. With the NaN still in playbackTime the second throw would
  // prove nothing about the aspect ratio.
  snapshot = fullSnapshot();
  snapshot.rawAssets[0].sourceAspectRatio = std::numeric_limits<double>::infinity();
  EXPECT_THROW(json::encodeDocument(snapshot), json::EncodingError);
}

// A snapshot written by hand with only the required members. Its metadata holds a 50/50
// composition, so the composition default is told apart from the built-in one.
class MinimalSnapshot : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so a test may change this document
  // freely. `windowLayout` is a member the reader does not know; it is there to show that unknown
  // members are passed over.
  Json minimal = Json::parse(R"({
    "metadata": {
      "id": "6F9619FF-8B86-4011-B42D-00C04FC964FF",
      "createdAt": "2026-03-01T09:30:00Z",
      "updatedAt": "2026-03-02T10:00:05Z",
      "projectName": "Morning stream",
      "exportSettings": {},
      "source1": {"id": "source1", "displayName": "Select Source", "isMuted": false, "isVisible": true},
      "source2": {"id": "source2", "displayName": "Select Source", "isMuted": false, "isVisible": true},
      "compositionState": {"source1Percent": 50, "source2Percent": 50, "isInverted": true, "source1Zoom": 100,
                           "source2Zoom": 125, "source1Visible": true, "source2Visible": false}
    },
    "timeline": {"id": "A0A0A0A0-0000-4000-8000-000000000001", "createdAt": "2026-03-01T09:30:00Z",
                 "updatedAt": "2026-03-01T09:30:00Z", "duration": 0, "actions": [], "highlights": [],
                 "segments": []},
    "recordingState": "idle",
    "elapsedTime": 0,
    "playbackTime": 0,
    "isSafeZonesVisible": false,
    "recovery": {"projectID": "6F9619FF-8B86-4011-B42D-00C04FC964FF", "projectName": "Morning stream",
                 "updatedAt": "2026-03-02T10:00:05Z", "timelineDuration": 0,
                 "lastKnownRecordingState": "idle", "needsRecovery": false},
    "windowLayout": "unknown to this reader"
  })");

  // Decodes the document as it stands at the moment of the call, so a test has to make its changes
  // first. A decoding error leaves as an exception and fails the test.
  WorkspaceAutosaveSnapshot read() const { return json::Coder<WorkspaceAutosaveSnapshot>::decode(minimal); }
};

// Two flags default to true and isAudioMuted to false, so a reader that filled absent flags with
// plain false would be caught.
TEST_F(MinimalSnapshot, FillsDefaultsExactlyAsListed) {
  const auto s = read();
  EXPECT_EQ(s.metadata.projectName, "Morning stream");
  EXPECT_EQ(s.recordingState, RecordingState::idle);
  EXPECT_FALSE(s.isSafeZonesVisible);
  EXPECT_TRUE(s.isTransitionPreviewVisible);
  EXPECT_TRUE(s.isRecordCountdownEnabled);
  EXPECT_FALSE(s.selectedActionID);
  EXPECT_FALSE(s.selectedSegmentID);
  EXPECT_FALSE(s.editRangeStart);
  EXPECT_FALSE(s.editRangeEnd);
  // An absent composition is taken from the metadata, not from the built-in default. The next line
  // makes sure the two differ; if they were equal, this one would pass for either source.
  EXPECT_EQ(s.compositionState, s.metadata.compositionState);
  EXPECT_NE(s.compositionState, CompositionState::defaultState());
  EXPECT_TRUE(s.rawAssets.empty());
  EXPECT_TRUE(s.audioAssets.empty());
  EXPECT_FALSE(s.isAudioMuted);
  EXPECT_EQ(s.recovery.projectID, s.metadata.id);
  EXPECT_EQ(s.recovery.lastKnownRecordingState, RecordingState::idle);
}

// For members that have a default or may be empty, null means the same as absent. Required members
// differ: the refusal table expects valueNotFound for a null isSafeZonesVisible.
TEST_F(MinimalSnapshot, NullMembersReadAsTheirDefaults) {
  for (const char* key : {"isTransitionPreviewVisible", "isRecordCountdownEnabled", "selectedActionID", "editRangeEnd",
                          "compositionState", "rawAssets", "audioAssets", "isAudioMuted"})
    minimal[key] = nullptr;
  const auto s = read();
  EXPECT_TRUE(s.isTransitionPreviewVisible);
  EXPECT_TRUE(s.isRecordCountdownEnabled);
  EXPECT_FALSE(s.selectedActionID);
  EXPECT_FALSE(s.editRangeEnd);
  EXPECT_EQ(s.compositionState, s.metadata.compositionState);
  EXPECT_TRUE(s.rawAssets.empty() && s.audioAssets.empty());
  EXPECT_FALSE(s.isAudioMuted);
}

// Reading and writing again makes the defaults explicit. The result has 13 members: the unknown
// windowLayout is gone, and the empty selection and edit range stay out.
TEST_F(MinimalSnapshot, WritesBackEveryDefaultedMember) {
  const Json written = json::Coder<WorkspaceAutosaveSnapshot>::encode(read());
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"audioAssets", "compositionState", "elapsedTime", "isAudioMuted",
                                                       "isRecordCountdownEnabled", "isSafeZonesVisible",
                                                       "isTransitionPreviewVisible", "metadata", "playbackTime",
                                                       "rawAssets", "recordingState", "recovery", "timeline"}));
  // The composition borrowed from the metadata is now written as the snapshot's own member. From
  // the next read on it stands by itself and no longer follows the metadata.
  EXPECT_EQ(written.at("compositionState"), written.at("metadata").at("compositionState"));
  EXPECT_EQ(written.at("compositionState").at("source2Zoom"), 125);
  // Empty lists are written as [] and not left out, unlike empty optionals.
  EXPECT_EQ(written.at("rawAssets"), Json::array());
  EXPECT_EQ(written.at("audioAssets"), Json::array());
  EXPECT_EQ(written.at("isAudioMuted"), false);
  EXPECT_EQ(written.at("isTransitionPreviewVisible"), true);
  EXPECT_EQ(written.at("isRecordCountdownEnabled"), true);
}

// Each row damages one place in a copy of the valid minimal document, so the error kind can come
// from that place alone.
TEST_F(MinimalSnapshot, RefusesTheWholeSnapshotWhenAnyPartFails) {
  struct Case {
    const char* pointer;  // member replaced (or removed when `value` is nullptr)
    // JSON text, parsed before use. The text "null" puts a JSON null in place and a required
    // member then gives valueNotFound, whereas a nullptr removes the member and gives keyNotFound.
    // A string value therefore needs its own quotes inside the literal.
    const char* value;
    Kind kind;
  };
  // A raw asset without its `createdAt`.
  const char* kUndatedAsset = R"([{"id": "B0000000-0000-4000-8000-000000000001", "sourceID": "source1",
      "kind": "displayCapture", "relativePath": "Assets/a.mp4"}])";
  // The kinds follow one pattern. A value of the wrong JSON type is a typeMismatch, such as 2 for
  // recordingState or 0 for a flag. A value of the right type that is not acceptable is
  // dataCorrupted, such as "Recording" with a capital R, or a zoom of 110.
  const Case cases[] = {
      // Required members have no default.
      {"/metadata", nullptr, Kind::keyNotFound},
      {"/timeline", nullptr, Kind::keyNotFound},
      {"/recordingState", nullptr, Kind::keyNotFound},
      {"/elapsedTime", nullptr, Kind::keyNotFound},
      {"/playbackTime", nullptr, Kind::keyNotFound},
      {"/isSafeZonesVisible", nullptr, Kind::keyNotFound},
      {"/recovery", nullptr, Kind::keyNotFound},
      {"/isSafeZonesVisible", "null", Kind::valueNotFound},
      {"/recovery", "null", Kind::valueNotFound},
      // Wrong types and foreign raw values.
      {"/recordingState", R"("Recording")", Kind::dataCorrupted},
      {"/recordingState", "2", Kind::typeMismatch},
      {"/elapsedTime", R"("0")", Kind::typeMismatch},
      {"/isAudioMuted", "0", Kind::typeMismatch},
      {"/isTransitionPreviewVisible", R"("true")", Kind::typeMismatch},
      {"/selectedActionID", R"("not-a-uuid")", Kind::dataCorrupted},
      {"/editRangeStart", "[]", Kind::typeMismatch},
      {"/rawAssets", "{}", Kind::typeMismatch},
      {"/compositionState", R"({"source1Percent": 50, "source2Percent": 50, "isInverted": false, "source1Zoom": 110,
          "source2Zoom": 100, "source1Visible": true, "source2Visible": true})",
       Kind::dataCorrupted},
      // A failure inside a nested document fails the snapshot.
      {"/metadata/exportSettings/preset", R"("SocialReady")", Kind::dataCorrupted},
      {"/timeline/segments", nullptr, Kind::keyNotFound},
      {"/recovery/lastKnownRecordingState", R"("interrupted")", Kind::dataCorrupted},
      {"/recovery/updatedAt", R"("2026-03-02 10:00")", Kind::dataCorrupted},
      {"/rawAssets", kUndatedAsset, Kind::keyNotFound},
      {"/audioAssets", R"([{"id": "C0000000-0000-4000-8000-000000000001"}])", Kind::keyNotFound},
  };
  for (const auto& c : cases) {
    // A fresh copy per row, so damage from one row cannot reach the next.
    Json doc = minimal;
    const Json::json_pointer pointer(c.pointer);
    if (c.value == nullptr) {
      // Erasing works on the containing object, so the path is split: "/timeline/segments" becomes
      // the object at "/timeline" and the key "segments". For "/metadata" the parent is the whole
      // document.
      doc.at(pointer.parent_pointer()).erase(pointer.back());
    } else {
      // Indexing by pointer creates a member that is absent, which rows such as "/rawAssets" and
      // "/metadata/exportSettings/preset" need, as the minimal document has neither. at() would
      // throw for them.
      doc[pointer] = Json::parse(c.value);
    }
    EXPECT_EQ(decodingErrorKind([&] { json::Coder<WorkspaceAutosaveSnapshot>::decode(doc); }), c.kind)
        << c.pointer << " = " << (c.value ? c.value : "(removed)");
  }
}

// Unlike the snapshot around it, this record has no defaults: taking out any one of its six
// members gives keyNotFound.
TEST(ProjectRecoveryMetadata, EveryMemberIsRequired) {
  const Json record = Json::parse(R"({"projectID": "6F9619FF-8B86-4011-B42D-00C04FC964FF",
    "projectName": "P", "updatedAt": "2026-03-02T10:00:05Z", "timelineDuration": 3.5,
    "lastKnownRecordingState": "countdown", "needsRecovery": true})");
  const auto read = json::Coder<ProjectRecoveryMetadata>::decode(record);
  EXPECT_EQ(read, (ProjectRecoveryMetadata{id("6F9619FF-8B86-4011-B42D-00C04FC964FF"), "P",
                                           *Date::parseIso8601("2026-03-02T10:00:05Z"), 3.5, RecordingState::countdown,
                                           true}));
  // Holds because the record has no optional or unknown members, so nothing is added or dropped on
  // the way back.
  EXPECT_EQ(json::Coder<ProjectRecoveryMetadata>::encode(read), record);
  for (const auto& [key, value] : record.items()) {
    // The member is erased from a copy, since the loop is still walking through `record`.
    Json missing = record;
    missing.erase(key);
    EXPECT_EQ(decodingErrorKind([&] { json::Coder<ProjectRecoveryMetadata>::decode(missing); }), Kind::keyNotFound)
        << key;
  }
}

// The reader checks types and known raw values but not ranges. Code that uses a duration or an
// aspect ratio has to be ready for negative numbers and zero.
TEST(RawRecordingAsset, OptionalMembersStayEmptyAndValuesAreNotChecked) {
  const Json asset = Json::parse(R"({"id": "B0000000-0000-4000-8000-000000000001", "sourceID": "source2",
      "kind": "cameraCapture", "relativePath": "Assets/x.mov", "createdAt": "2026-03-01T09:30:00Z",
      "segmentID": null, "comment": "ignored"})");
  const auto read = json::Coder<RawRecordingAsset>::decode(asset);
  EXPECT_FALSE(read.segmentID);
  EXPECT_FALSE(read.duration);
  EXPECT_FALSE(read.sourceAspectRatio);
  // The null segmentID and the unknown comment were both in the input and neither is written back,
  // so this asset does not encode to the JSON it came from.
  EXPECT_EQ(keysOf(json::Coder<RawRecordingAsset>::encode(read)),
            (std::vector<std::string>{"createdAt", "id", "kind", "relativePath", "sourceID"}));

  Json odd = asset;
  // Both come through unchanged: -2.5 stays negative, and the integer 0 is read as the number 0.0,
  // not as an empty optional.
  odd["duration"] = -2.5;
  odd["sourceAspectRatio"] = 0;
  const auto oddRead = json::Coder<RawRecordingAsset>::decode(odd);
  EXPECT_EQ(oddRead.duration, -2.5);
  EXPECT_EQ(oddRead.sourceAspectRatio, 0.0);

  for (const char* key : {"id", "sourceID", "kind", "relativePath", "createdAt"}) {
    Json missing = asset;
    missing.erase(key);
    EXPECT_THROW(json::Coder<RawRecordingAsset>::decode(missing), DecodingError) << key;
  }
  // The name resembles the known kinds, such as displayCapture, but is not one of them. It is
  // refused, with no fallback to a similar kind.
  Json foreignKind = asset;
  foreignKind["kind"] = "screenCapture";
  EXPECT_THROW(json::Coder<RawRecordingAsset>::decode(foreignKind), DecodingError);
}

// A take's frame counts go with its record; a record from before they were counted, or whose
// counts cannot be read, still loads (the counts are only a report).
TEST(RawRecordingAsset, FrameCountsRoundTripAndOlderOrDamagedCountsReadAsNone) {
  const Json asset = Json::parse(R"({"id": "B0000000-0000-4000-8000-000000000001", "sourceID": "source1",
      "kind": "displayCapture", "relativePath": "Assets/x.mp4", "createdAt": "2026-03-01T09:30:00Z"})");
  auto read = json::Coder<RawRecordingAsset>::decode(asset);
  EXPECT_FALSE(read.frameCounts);

  // Filled by position, so the order of the struct's members matters. The eight numbers all
  // differ, and the check on `merged` ties the fourth, 168, to its name in the JSON, which a round
  // trip alone would not do.
  read.frameCounts = RecordedFrameCounts{600, 412, 20, 168, 3, 150, 2, 11};
  const Json written = json::Coder<RawRecordingAsset>::encode(read);
  EXPECT_EQ(json::Coder<RawRecordingAsset>::decode(written), read);
  EXPECT_EQ(written["frameCounts"]["merged"], 168);

  struct Case {
    const char* what;
    Json counts;
    std::optional<RecordedFrameCounts> expected;
  };
  // There are two degrees of damage. Counts that are null, no object or hold a wrong type are
  // dropped as a whole. Counts that merely lack members are kept with zeros for the rest, so 90
  // and 80 are followed by six zeros.
  const Case cases[] = {
      {"null", Json(nullptr), std::nullopt},
      {"not an object", Json("many"), std::nullopt},
      {"a count of the wrong type", Json::parse(R"({"intervalsDue": "600"})"), std::nullopt},
      {"members missing", Json::parse(R"({"intervalsDue": 90, "newPictures": 80})"),
       RecordedFrameCounts{90, 80, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Json damaged = asset;
    damaged["frameCounts"] = c.counts;
    EXPECT_EQ(json::Coder<RawRecordingAsset>::decode(damaged).frameCounts, c.expected) << c.what;
  }
}

// A list of assets is a document of its own, with the array at the top level and no object around
// it.
TEST(RawRecordingAsset, BareArrayIsTheAssetListDocument) {
  const auto assets = fullSnapshot().rawAssets;
  const std::string text = json::encodeDocument(assets);
  EXPECT_TRUE(Json::parse(text).is_array());
  EXPECT_EQ(json::decodeDocument<std::vector<RawRecordingAsset>>(text), assets);

  // One bad element fails the whole list.
  Json list = Json::parse(text);
  // The first element is still valid, yet it is not returned: a bad asset is not skipped, which
  // would make a recording vanish from the list unnoticed.
  list[1]["sourceID"] = "source3";
  EXPECT_THROW(json::Coder<std::vector<RawRecordingAsset>>::decode(list), DecodingError);
}

TEST(AudioRecordingAsset, RequiresItsInputAndPath) {
  const Json asset = Json::parse(R"({"id": "C0000000-0000-4000-8000-000000000001", "inputID": "mic",
      "inputName": "Mic", "relativePath": "Assets/audio-unsegmented.m4a", "createdAt": "2026-03-01T09:30:00Z"})");
  const auto read = json::Coder<AudioRecordingAsset>::decode(asset);
  EXPECT_FALSE(read.segmentID);
  EXPECT_FALSE(read.duration);
  // The input has neither segment, duration nor gaps. Equality therefore also shows that an empty
  // soundGaps list is left out when written, unlike the snapshot's own empty lists.
  EXPECT_EQ(json::Coder<AudioRecordingAsset>::encode(read), asset);
  for (const char* key : {"id", "inputID", "inputName", "relativePath", "createdAt"}) {
    Json missing = asset;
    missing.erase(key);
    EXPECT_THROW(json::Coder<AudioRecordingAsset>::decode(missing), DecodingError) << key;
  }
}

// The stretches of a microphone's file without sound go with its record; a record from before
// they were kept, or whose stretches cannot be read, still loads without them (they are only a
// report).
TEST(AudioRecordingAsset, SoundGapsRoundTripAndOlderOrDamagedGapsReadAsNone) {
  const Json asset = Json::parse(R"({"id": "C0000000-0000-4000-8000-000000000001", "inputID": "mic",
      "inputName": "Mic", "relativePath": "Assets/audio-unsegmented.m4a", "createdAt": "2026-03-01T09:30:00Z"})");
  auto read = json::Coder<AudioRecordingAsset>::decode(asset);
  EXPECT_TRUE(read.soundGaps.empty());

  read.soundGaps = {{.start = 12.95, .duration = 2.37}, {.start = 17.52, .duration = 1.19}};
  const Json written = json::Coder<AudioRecordingAsset>::encode(read);
  EXPECT_EQ(json::Coder<AudioRecordingAsset>::decode(written), read);
  EXPECT_EQ(written["soundGaps"][1]["duration"], 1.19);
  // 2.37 + 1.19 = 3.56. The sum is compared with a tolerance of a few rounding steps, since these
  // decimals have no exact binary form.
  EXPECT_DOUBLE_EQ(soundMissing(read.soundGaps), 3.56);

  struct Case {
    const char* what;
    Json gaps;
    std::vector<SoundGap> expected;
  };
  // The list is kept whole or not at all. A stretch without its length empties it, where a missing
  // frame count would become zero, because a gap of unknown length cannot be added up.
  const Case cases[] = {
      {"null", Json(nullptr), {}},
      {"not a list", Json("2.4 s"), {}},
      {"a stretch without its length", Json::parse(R"([{"start": 1.5}])"), {}},
      {"a length of the wrong type", Json::parse(R"([{"start": 1.5, "duration": "long"}])"), {}},
      {"an empty list", Json::array(), {}},
  };
  for (const Case& c : cases) {
    Json damaged = asset;
    damaged["soundGaps"] = c.gaps;
    EXPECT_EQ(json::Coder<AudioRecordingAsset>::decode(damaged).soundGaps, c.expected) << c.what;
  }
}

// Each comparison changes one member of a copy, so a failure names the member that equality leaves
// out.
TEST(PlaybackClip, EqualityComparesCursorAndLocations) {
  const SourcePlaybackSegmentClip piece{kSegment, "/p/Assets/a.mov", 0, 4, 0.5};
  const SourcePlaybackClip clip{SourceID::source1, {piece}, 1.25, 0.5625};
  auto later = clip;
  // The cursor goes from 1.25 to 1.3 with the segments untouched; clips at different times have to
  // count as different.
  later.timelineTime = 1.3;
  EXPECT_NE(clip, later);
  auto moved = clip;
  moved.segments[0].url = "/q/Assets/a.mov";
  EXPECT_NE(clip, moved);
  EXPECT_EQ(clip, SourcePlaybackClip(clip));

  const AudioPlaybackClip audio{{{kSegment, kSegment, "/p/Assets/audio-3F2504E0.m4a", 0, 4, 0}}, {}, 2, false, {}};
  auto audioLater = audio;
  // A step of 0.01 is enough to make the clips unequal, so equality must not round the time to a
  // coarser grid.
  audioLater.timelineTime = 2.01;
  EXPECT_NE(audio, audioLater);
  auto muted = audio;
  muted.isMuted = true;
  EXPECT_NE(audio, muted);
}

}  // namespace
}  // namespace vorna
