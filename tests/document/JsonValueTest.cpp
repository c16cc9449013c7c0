/*
 * Checks that decoding a document straight from its text gives the same result as letting
 * nlohmann-json parse the text and decoding the tree. outcomeOf turns either read into a value or
 * an error string, and expectReadAlike compares the two, so most rows state no expected value:
 * agreement is the requirement, for failures too. The remaining tests cover text that cannot be
 * parsed, where the message must match nlohmann-json's, and text that only nlohmann-json reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/Json.hpp"
#include "document/JsonValueCoders.hpp"
#include "document/PopupState.hpp"
#include "document/TimelineAction.hpp"

namespace vorna::json {
namespace {

// What reading `text` as a `T` gives: the value, or the error's kind and message.
template <class T>
struct Outcome {
  // Empty after a failed read, when error holds the kind and message; after a successful read
  // error is the empty string.
  std::optional<T> value;
  std::string error;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// T cannot be deduced from the callable, so callers name it. Only DecodingError becomes an
// outcome; any other exception leaves the function and fails the test.
template <class T, class Read>
Outcome<T> outcomeOf(Read read) {
  try {
    return {read(), ""};
  } catch (const DecodingError& e) {
    // The kind goes in front of the message so that two errors with equal wording but different
    // kinds still compare unequal.
    return {std::nullopt, std::to_string(static_cast<int>(e.kind())) + " " + e.what()};
  }
}

// Documents are read from simdjson's parse; a tree must decode to the same value or error.
template <class T>
void expectReadAlike(const char* what, const std::string& text) {
  // The text must be something Json::parse accepts. A parse failure in the second read throws
  // nlohmann-json's own exception, which outcomeOf does not catch.
  const auto fromText = outcomeOf<T>([&] { return decodeDocument<T>(text); });
  const auto fromTree = outcomeOf<T>([&] { return decodeValue<T>(Json::parse(text)); });
  EXPECT_EQ(fromText.value, fromTree.value) << what;
  // Two failed reads both have an empty value and pass the check above, so this comparison is what
  // tells their errors apart.
  EXPECT_EQ(fromText.error, fromTree.error) << what;
}

// The members come without their braces so that a test can nest them in a popup action or append a
// repeated key before closing the object.
constexpr const char* kPopup =
    R"("primarySource": "source1", "popupSource": "source2", "position": "topLeft", "size": "small", "shape": "circle")";

TEST(JsonValue, DocumentsReadAsTheirTreesDecode) {
  const struct {
    const char* what;
    std::string text;
  } actions[] = {
      {"a zoom", R"({"zoom": {"source": "source1", "level": 150}})"},
      {"a repeated case key: the last wins",
       R"({"zoom": {"source": "source1", "level": 125}, "zoom": {"source": "source2", "level": 150}})"},
      {"a repeated member key: the last wins", R"({"zoom": {"source": "source1", "level": 125, "source": "source2"}})"},
      {"two cases",
       R"({"zoom": {"source": "source1", "level": 150}, "visibility": {"source": "source1", "isVisible": true}})"},
      {"no case", R"({"unknown": {}})"},
      {"a missing key", R"({"zoom": {"source": "source1"}})"},
      {"a null value", R"({"zoom": {"source": null, "level": 150}})"},
      {"a wrong type", R"({"zoom": {"source": 1, "level": 150}})"},
      {"an unknown raw value", R"({"zoom": {"source": "source3", "level": 150}})"},
      {"an unknown zoom level", R"({"zoom": {"source": "source1", "level": 151}})"},
      {"an integral double as a level", R"({"zoom": {"source": "source1", "level": 150.0}})"},
      {"a boolean as 0/1", R"({"visibility": {"source": "source1", "isVisible": 1}})"},
      {"an empty popup", R"({"popup": {}})"},
      {"a null popup", R"({"popup": {"_0": null}})"},
      {"a popup", std::string(R"({"popup": {"_0": {)") + kPopup + "}}}"},
      {"an array instead of an object", R"([1, 2])"},
  };
  for (const auto& c : actions) expectReadAlike<TimelineActionType>(c.what, c.text);

  // These rows are read as 32-bit signed and as 64-bit unsigned numbers, so one text probes
  // different limits: 2147483648 is one too large for the first and fits the second, while -2 fits
  // only the first.
  const struct {
    const char* what;
    std::string text;
  } integers[] = {
      {"integers", "[1, -2, 3.0, -0, 2147483647, -2147483648]"},
      {"one too large", "[2147483648]"},
      {"one too small", "[-2147483649]"},
      {"a fraction", "[1.5]"},
      {"beyond 64 bits", "[18446744073709551616]"},
      {"a string", R"(["1"])"},
      {"a boolean", "[true]"},
      {"not an array", R"({"a": 1})"},
  };
  for (const auto& c : integers) expectReadAlike<std::vector<std::int32_t>>(c.what, c.text);
  for (const auto& c : integers) expectReadAlike<std::vector<std::uint64_t>>(c.what, c.text);

  // Integers are read into doubles here, including 18446744073709551615, which no double holds
  // exactly, so both routes must also round alike.
  const struct {
    const char* what;
    std::string text;
  } doubles[] = {
      {"numbers of every kind", "[0, -0.0, 1e-300, 5e-324, 0.1, 18446744073709551615, -9223372036854775808]"},
      {"beyond 64 bits", "[18446744073709551616, -9223372036854775809]"},
      {"an underflow", "[1e-400]"},
      {"null", "[null]"},
  };
  for (const auto& c : doubles) expectReadAlike<std::vector<double>>(c.what, c.text);

  expectReadAlike<Rect>("a rectangle", "[[0.25, 0.5], [1, 2]]");
  expectReadAlike<Rect>("a short rectangle", "[[0.25, 0.5], [1]]");
  expectReadAlike<PopupState>("a repeated key", std::string("{") + kPopup + R"(, "size": "large"})");
  expectReadAlike<std::vector<Uuid>>(
      "UUIDs in either case", R"(["6F9619FF-8B86-D011-B42D-00C04FC964FF", "6f9619ff-8b86-d011-b42d-00c04fc964ff"])");
  expectReadAlike<std::string>("unicode and escapes", R"("Caf\u00e9 \ud83c\udfac \"q\" \\ \/ \t")");
}

TEST(JsonValue, UnreadableTextFailsWithNlohmannsMessage) {
  for (const std::string text :
       {"", "{not json", "[1, 2,]", "[01]", "[1e999]", "[\"\xC0\xAF\"]", "[\"a\x01\"]", R"(["\ud800"])", "{} x"}) {
    std::string expected;
    try {
      const Json read = Json::parse(text);
      ADD_FAILURE() << "nlohmann-json reads " << text << ": " << read.dump();
    } catch (const Json::exception& e) {
      expected = std::string("The given data was not valid JSON. ") + e.what();
    }
    // Some texts hold a string where an int is wanted, such as the one with the lone surrogate.
    // The expected error is still the parser's, so bad syntax has to be reported ahead of a type
    // mismatch.
    const auto outcome = outcomeOf<std::vector<int>>([&] { return decodeDocument<std::vector<int>>(text); });
    EXPECT_EQ(outcome.error, std::to_string(static_cast<int>(DecodingError::Kind::dataCorrupted)) + " " + expected)
        << text;
  }
}

TEST(JsonValue, TextNlohmannReadsIsReadWhereSimdjsonStops) {
  // A byte-order mark, a NUL byte after the document and nesting beyond simdjson's depth.
  EXPECT_EQ(decodeDocument<std::vector<int>>("\xEF\xBB\xBF[1, 2]"), (std::vector<int>{1, 2}));
  // The length is passed because a string built from the literal alone would end at the nul and
  // leave nothing after it to ignore.
  EXPECT_EQ(decodeDocument<std::vector<int>>(std::string("[3]\0 ignored", 11)), std::vector<int>{3});
  // The brackets balance, so the text is valid JSON; the depth of 2000 is above simdjson's default
  // limit of 1024. Decoding then finds an array where the first int should be.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  EXPECT_THROW(decodeDocument<std::vector<int>>(deep), DecodingError);  // a type mismatch, not a crash
}

}  // namespace
}  // namespace vorna::json
