/*
 * Checks how project settings pass between JSON and C++ values: which members may be left out,
 * what fills them, what is written back and which input ends in a DecodingError. decodeDocument
 * and encodeDocument work on text, while json::Coder works on a Json value that is already parsed,
 * so both ways in are used. Export and watermark settings are tested by themselves first and then
 * as parts of a project header, where their defaults and refusals have to come through unchanged.
 * Tables of cases carry much of the work, and the text or label of a failing case goes into its
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "DecodingErrorKind.hpp"
#include "document/ExportSettings.hpp"
#include "document/JsonValueCoders.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/WatermarkSettings.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;
using Kind = DecodingError::Kind;

// The braced return fills ExportSettings by position, so the parameters have to stay in the order
// of its members. Width, height and frame rate share one integer type, so swapping them would
// still compile.
ExportSettings exportSettings(ExportPreset preset, std::int64_t width, std::int64_t height, std::int64_t fps,
                              std::string codec, std::optional<std::string> lastName = std::nullopt) {
  return {preset, width, height, fps, std::move(codec), std::move(lastName)};
}

using test::decodingErrorKind;

// The preset is settled first, and a missing size is then taken from it. With proQuality and a
// width of 1000, the width stays 1000 and the height becomes 2560, not the 1920 that goes with
// socialReady. A null member counts as a missing one.
TEST(ExportSettings, MissingMembersTakeDefaultsInPresetOrder) {
  struct Case {
    const char* json;
    ExportSettings expected;
  };
  const Case cases[] = {
      {"{}", exportSettings(ExportPreset::socialReady, 1080, 1920, 30, "H.264")},
      {R"({"preset": null, "codec": null})", exportSettings(ExportPreset::socialReady, 1080, 1920, 30, "H.264")},
      {R"({"preset": "maxQuality"})", exportSettings(ExportPreset::maxQuality, 2160, 3840, 30, "H.264")},
      {R"({"preset": "proQuality", "resolutionWidth": 1000})",
       exportSettings(ExportPreset::proQuality, 1000, 2560, 30, "H.264")},
      {R"({"preset": "proQuality", "resolutionHeight": 99})",
       exportSettings(ExportPreset::proQuality, 1440, 99, 30, "H.264")},
      // Present values are kept as they are: no size check against the preset, no frame-rate range.
      {R"({"preset": "socialReady", "resolutionWidth": 2160, "resolutionHeight": 3840, "framesPerSecond": 0,
           "codec": "HEVC", "lastExportBaseName": "Launch teaser"})",
       exportSettings(ExportPreset::socialReady, 2160, 3840, 0, "HEVC", "Launch teaser")},
  };
  for (const auto& c : cases) EXPECT_EQ(json::decodeDocument<ExportSettings>(c.json), c.expected) << c.json;
  // The project header test further down relies on this equality when it reads an empty
  // exportSettings object.
  EXPECT_EQ(json::decodeDocument<ExportSettings>("{}"), ExportSettings::defaultState());
}

TEST(ExportSettings, DefaultIsWrittenWithoutLastExportName) {
  // Two parsed values are compared, so spacing and member order do not matter, but an extra
  // "lastExportBaseName": null would fail the test.
  EXPECT_EQ(json::Coder<ExportSettings>::encode(ExportSettings::defaultState()), Json::parse(R"({
    "codec": "H.264", "framesPerSecond": 30, "preset": "socialReady", "resolutionHeight": 1920,
    "resolutionWidth": 1080})"));
  // Equal addresses show that defaultState hands out one shared object and does not build a new
  // one for each call.
  EXPECT_EQ(&ExportSettings::defaultState(), &ExportSettings::defaultState());

  const auto named = exportSettings(ExportPreset::maxQuality, 2160, 3840, 60, "H.264", "Final cut");
  EXPECT_EQ(json::decodeDocument<ExportSettings>(json::encodeDocument(named)), named);
}

// The kind tells two failures apart. A value of the wrong JSON type is a typeMismatch, such as the
// text "1080" for a width; a value of the right type that does not fit is dataCorrupted, such as
// the number 1920.5 for an integer or a preset name in the wrong case.
TEST(ExportSettings, RefusesForeignRawValuesAndWrongTypes) {
  struct Case {
    const char* json;
    Kind kind;
  };
  const Case cases[] = {
      {R"({"preset": "ultra"})", Kind::dataCorrupted},
      {R"({"preset": "SocialReady"})", Kind::dataCorrupted},
      {R"({"preset": 0})", Kind::typeMismatch},
      {R"({"resolutionWidth": "1080"})", Kind::typeMismatch},
      {R"({"resolutionHeight": 1920.5})", Kind::dataCorrupted},
      {R"({"framesPerSecond": true})", Kind::typeMismatch},
      {R"({"codec": 264})", Kind::typeMismatch},
      {R"({"lastExportBaseName": ["a"]})", Kind::typeMismatch},
      {R"([])", Kind::typeMismatch},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodingErrorKind([&] { json::decodeDocument<ExportSettings>(c.json); }), c.kind) << c.json;
}

TEST(ExportSettings, EnumerationsHaveExactRawValuesAndSizes) {
  // Comparing arrays fixes the order of the presets as well as their set. The parentheses are
  // needed because the preprocessor would otherwise split the macro arguments at the commas inside
  // the braces.
  EXPECT_EQ(allCases<ExportPreset>(),
            (std::array{ExportPreset::socialReady, ExportPreset::proQuality, ExportPreset::maxQuality}));
  struct Case {
    ExportPreset preset;
    std::string_view raw;
    std::int64_t width;
    std::int64_t height;
  };
  const Case cases[] = {
      {ExportPreset::socialReady, "socialReady", 1080, 1920},
      {ExportPreset::proQuality, "proQuality", 1440, 2560},
      {ExportPreset::maxQuality, "maxQuality", 2160, 3840},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rawValue(c.preset), c.raw);
    EXPECT_EQ(fromRawValue<ExportPreset>(c.raw), c.preset);
    EXPECT_EQ(defaultWidth(c.preset), c.width);
    EXPECT_EQ(defaultHeight(c.preset), c.height);
    // Multiplying crosswise checks the 9:16 shape in whole numbers, without rounding: 1440 * 16
    // and 2560 * 9 are both 23040.
    EXPECT_EQ(defaultWidth(c.preset) * 16, defaultHeight(c.preset) * 9);
  }
  EXPECT_FALSE(fromRawValue<ExportPreset>(std::string_view("MaxQuality")));
  EXPECT_EQ(allCases<ExportMode>(), (std::array{ExportMode::full, ExportMode::chunks}));
  EXPECT_EQ(json::Coder<ExportMode>::encode(ExportMode::chunks), Json("chunks"));
  EXPECT_EQ(json::Coder<ExportMode>::decode(Json("full")), ExportMode::full);
  EXPECT_FALSE(fromRawValue<ExportMode>(std::string_view("Full")));
}

// A missing or null size becomes 15, and the size is held between 10 and 35: 50 and 35.0001 read
// as 35, -40 and 5 read as 10, and 10.0001 stays as it is because it lies inside the range.
TEST(WatermarkSettings, SizeIsDefaultedThenClampedOnRead) {
  struct Case {
    const char* size;  // the member's JSON text, or nullptr for no member
    double expected;
  };
  const Case cases[] = {
      {"50", 35},   {"5", 10},       {"10", 10},           {"35", 35},  {"22.5", 22.5}, {nullptr, 15},
      {"null", 15}, {"35.0001", 35}, {"10.0001", 10.0001}, {"-40", 10}, {"0", 10},
  };
  for (const auto& c : cases) {
    // The literal leaves its object open so that the size member can be appended before the
    // closing brace. A nullptr adds no member at all, which is a different input from the text
    // "null".
    std::string text = R"({"isVisible": false, "placement": "topCenter")";
    if (c.size != nullptr) text += std::string(R"(, "sizePercent": )") + c.size;
    text += "}";
    const auto settings = json::decodeDocument<WatermarkSettings>(text);
    // Exact comparison of doubles fits here, because the result is a bound, the default or the
    // number as it was parsed.
    EXPECT_EQ(settings.sizePercent, c.expected) << text;
    EXPECT_FALSE(settings.isVisible);
    EXPECT_EQ(settings.placement, WatermarkPlacement::topCenter);
  }
}

TEST(WatermarkSettings, WritesWithoutClampingAndOmitsMissingImage) {
  WatermarkSettings settings;
  settings.sizePercent = 50;  // only reading clamps
  EXPECT_EQ(json::Coder<WatermarkSettings>::encode(settings),
            Json::parse(R"({"isVisible": true, "placement": "bottomLeft", "sizePercent": 50})"));

  // 27.25 lies between 10 and 35, so reading leaves it alone and the round trip can be exact. The
  // 50 from above would come back as 35.
  settings.sizePercent = 27.25;
  settings.placement = WatermarkPlacement::bottomCenter;
  settings.customImageRelativePath = "Assets/Watermarks/custom-watermark-0F4D5E4A-7C1B-4B57-9A9E-3B0B2E1C9D11.png";
  EXPECT_EQ(json::decodeDocument<WatermarkSettings>(json::encodeDocument(settings)), settings);
}

// Visibility and placement have no default, unlike the size, so null is refused just as a missing
// member is. The number 1 does not pass for true. The kind of the error is left open here.
TEST(WatermarkSettings, RefusesMissingVisibilityOrPlacement) {
  const char* cases[] = {
      R"({"placement": "bottomLeft"})",
      R"({"isVisible": true})",
      R"({"isVisible": null, "placement": "bottomLeft"})",
      R"({"isVisible": 1, "placement": "bottomLeft"})",
      R"({"isVisible": true, "placement": "BottomLeft"})",
      R"({"isVisible": true, "placement": "bottom"})",
      R"({"isVisible": true, "placement": "topLeft", "sizePercent": "15"})",
  };
  for (const auto* text : cases) EXPECT_THROW(json::decodeDocument<WatermarkSettings>(text), DecodingError) << text;
  EXPECT_EQ(
      allCases<WatermarkPlacement>(),
      (std::array{WatermarkPlacement::topLeft, WatermarkPlacement::topCenter, WatermarkPlacement::topRight,
                  WatermarkPlacement::bottomLeft, WatermarkPlacement::bottomCenter, WatermarkPlacement::bottomRight}));
}

// A project header written by hand with only the required members.
class MinimalProjectMetadata : public ::testing::Test {
 protected:
  // watermarkSettings and audioInput are absent, exportSettings is present but empty, and
  // futureSetting is a member that the decoder does not know and has to pass over.
  Json minimal = Json::parse(R"({
    "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
    "createdAt": "2026-03-01T09:30:00Z",
    "updatedAt": "2026-03-02T10:00:05Z",
    "projectName": "Morning stream",
    "exportSettings": {},
    "source1": {"id": "source1", "displayName": "Select Source", "isMuted": false, "isVisible": true},
    "source2": {"id": "source2", "displayName": "Select Source", "isMuted": false, "isVisible": true},
    "compositionState": {"source1Percent": 75, "source2Percent": 25, "isInverted": false, "source1Zoom": 100,
                         "source2Zoom": 100, "source1Visible": true, "source2Visible": true},
    "futureSetting": {"enabled": true}
  })");

  ProjectMetadata read() const { return json::Coder<ProjectMetadata>::decode(minimal); }
};

TEST_F(MinimalProjectMetadata, FillsDefaultsExactlyAsListed) {
  const ProjectMetadata m = read();
  EXPECT_EQ(m.id.toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  // parseIso8601 returns an optional, and the star relies on the literal being a valid date.
  EXPECT_EQ(m.createdAt, *Date::parseIso8601("2026-03-01T09:30:00Z"));
  EXPECT_EQ(m.updatedAt, *Date::parseIso8601("2026-03-02T10:00:05Z"));
  EXPECT_EQ(m.projectName, "Morning stream");
  EXPECT_EQ(m.exportSettings, ExportSettings::defaultState());
  EXPECT_TRUE(m.watermarkSettings.isVisible);
  EXPECT_EQ(m.watermarkSettings.placement, WatermarkPlacement::bottomLeft);
  EXPECT_FALSE(m.watermarkSettings.customImageRelativePath);
  EXPECT_EQ(m.watermarkSettings.sizePercent, 15);
  // The source entries and the composition in the JSON above spell out the built-in values, so
  // they can be compared with placeholder and defaultState.
  EXPECT_EQ(m.source1, SourceDefinition::placeholder(SourceID::source1));
  EXPECT_EQ(m.source2, SourceDefinition::placeholder(SourceID::source2));
  EXPECT_FALSE(m.audioInput);
  EXPECT_EQ(m.compositionState, CompositionState::defaultState());
}

TEST_F(MinimalProjectMetadata, WritesBackTheDefaultWatermarkAndDropsUnknownMembers) {
  const Json written = json::Coder<ProjectMetadata>::encode(read());
  // The header that was read had no watermark member. Reading filled in the default and writing
  // does not leave defaults out, so the header gains the member on its first rewrite.
  EXPECT_EQ(written.at("watermarkSettings"),
            Json::parse(R"({"isVisible": true, "placement": "bottomLeft", "sizePercent": 15})"));
  EXPECT_EQ(written.at("exportSettings"), json::Coder<ExportSettings>::encode(ExportSettings::defaultState()));
  EXPECT_FALSE(written.contains("audioInput"));
  EXPECT_FALSE(written.contains("futureSetting"));
  EXPECT_EQ(written.at("createdAt"), "2026-03-01T09:30:00Z");
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // The list is alphabetical because the Json object iterates in key order. Comparing the whole
  // list also catches a member nobody expected.
  EXPECT_EQ(keys, (std::vector<std::string>{"compositionState", "createdAt", "exportSettings", "id", "projectName",
                                            "source1", "source2", "updatedAt", "watermarkSettings"}));
}

TEST_F(MinimalProjectMetadata, RefusesTheWholeHeaderWhenAnyPartFails) {
  struct Case {
    const char* what;
    const char* pointer;  // member replaced (or removed when `value` is nullptr)
    const char* value;
  };
  const Case cases[] = {
      {"no source2", "/source2", nullptr},
      {"no compositionState", "/compositionState", nullptr},
      {"no exportSettings", "/exportSettings", nullptr},
      {"no projectName", "/projectName", nullptr},
      {"null updatedAt", "/updatedAt", "null"},
      {"unreadable composition", "/compositionState/source1Zoom", "110"},
      {"capitalised preset", "/exportSettings/preset", R"("SocialReady")"},
      {"watermark without placement", "/watermarkSettings", R"({"isVisible": true})"},
      {"microphone without name", "/audioInput", R"({"id": "mic-1"})"},
      {"bad UUID", "/id", R"("not-a-uuid")"},
      {"bad date", "/createdAt", R"("yesterday")"},
      {"date as number", "/createdAt", "0"},
      {"name as number", "/projectName", "7"},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy. Damage left over from an earlier case would make the later
    // ones pass for the wrong reason.
    Json doc = minimal;
    const Json::json_pointer pointer(c.pointer);
    if (c.value == nullptr) {
      // For "/source2" the parent pointer is the document root and back() is the key "source2", so
      // the member itself disappears and is not set to null.
      doc.at(pointer.parent_pointer()).erase(pointer.back());
    } else {
      // Indexing with a pointer creates a last member that is not there yet, which is how the
      // watermark and microphone cases add theirs. The value is parsed, so "null" becomes a JSON
      // null and "110" a number.
      doc[pointer] = Json::parse(c.value);
    }
    EXPECT_THROW(json::Coder<ProjectMetadata>::decode(doc), DecodingError) << c.what;
  }
}

TEST(ProjectMetadata, RoundTripsEveryField) {
  ProjectMetadata m;
  m.id = Uuid::random();
  // Dates are written in whole seconds, so a fraction kept here would be lost in the text and the
  // equality below would fail.
  m.createdAt = Date::now().wholeSeconds();
  m.updatedAt = m.createdAt.addingSeconds(3600);
  m.projectName = "Ünïcode \"quoted\" name";
  m.exportSettings = exportSettings(ExportPreset::proQuality, 1440, 2560, 60, "H.264", "episode-3");
  m.watermarkSettings = {false, WatermarkPlacement::topRight,
                         "Assets/Watermarks/custom-watermark-6F9619FF-8B86-D011-B42D-00C04FC964FF.jpeg", 33.5};
  m.source1.kind = SourceKind::displayCapture;
  m.source1.displayName = "Built-in display";
  m.source1.displayID = 1;
  m.source2.kind = SourceKind::cameraCapture;
  m.source2.displayName = "USB camera";
  m.source2.deviceID = "usb-046d:0825";
  m.audioInput = AudioInputDefinition{"alsa_input.usb-mic", "USB microphone"};
  m.compositionState.setPercent(SplitValue::fifty, SourceID::source1);
  m.compositionState.popup = PopupState{};

  const std::string text = json::encodeDocument(m);
  EXPECT_EQ(json::decodeDocument<ProjectMetadata>(text), m);
  // A round trip alone would not notice a member misspelled in the same way by reading and
  // writing, so some members are looked up by name in the text.
  const Json written = Json::parse(text);
  EXPECT_EQ(written.at("audioInput"), Json::parse(R"({"id": "alsa_input.usb-mic", "displayName": "USB microphone"})"));
  EXPECT_EQ(written.at("exportSettings").at("lastExportBaseName"), "episode-3");
  EXPECT_EQ(written.at("id"), m.id.toString());
}

}  // namespace
}  // namespace vorna
