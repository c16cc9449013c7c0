/*
 * Holds the project's JSON writing and reading to nlohmann-json's behaviour, computing each
 * expected text, tree or error message with that library inside the test. For writing,
 * writeJsonText and dump must give the same bytes as nlohmannText. For reading,
 * decodeDocument<Tree> runs treeOf over the JsonValue view to rebuild a Json, and sameTree
 * compares it with Json::parse of the same text. trickyTree supplies awkward values to both
 * directions, and the last test sends whole snapshots through both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "PackageFixtures.hpp"
#include "document/Json.hpp"
#include "document/JsonTextWriter.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna::json {
namespace {

// The document text as nlohmann-json writes it, the form every stored file has.
std::string nlohmannText(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::strict); }

// Equal trees with equal number kinds: nlohmann's == takes 1, 1u and 1.0 for one value,
// but the integer decoders tell them apart.
::testing::AssertionResult sameTree(const Json& a, const Json& b) {
  // For numbers, type() separates signed, unsigned and floating, so 1 and 1.0 already fail here.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << a.type_name() << " " << a.dump() << " vs " << b.type_name() << " "
                                         << b.dump();
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "member counts of " << a.dump();
    // The sizes are equal by now, so ib cannot run past its end while ia is still going. Members
    // are paired by iteration order and their keys checked at each step.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) return ::testing::AssertionFailure() << ia.key() << " vs " << ib.key();
      if (auto same = sameTree(*ia, *ib); !same) return same;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "element counts of " << a.dump();
    for (std::size_t i = 0; i < a.size(); ++i)
      if (auto same = sameTree(a[i], b[i]); !same) return same;
    return ::testing::AssertionSuccess();
  }
  // -0.0 == 0.0 is true, so the comparison below would miss a lost sign. Both sides are floating
  // here because the types were compared first.
  if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>()))
    return ::testing::AssertionFailure() << "signs of " << a.dump();
  if (a != b) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
  return ::testing::AssertionSuccess();
}

// A document's value as a tree again, built from what the decoders see of it.
struct Tree {
  // A type of its own lets Coder be specialised for it, so decodeDocument<Tree> takes the same
  // route as a real document type.
  Json json;
};

Json treeOf(JsonValue v) {
  switch (v.type()) {
    case JsonValue::Type::boolean:
      return v.boolean();
    case JsonValue::Type::signedInteger:
      return v.signedInteger();
    case JsonValue::Type::unsignedInteger:
      return v.unsignedInteger();
    case JsonValue::Type::floating:
      return v.number();
    case JsonValue::Type::string:
      return std::string(v.string());
    case JsonValue::Type::array: {
      // Starting from an explicit empty array keeps [] an array; a default Json would stay null
      // when there are no elements. The object case below starts the same way.
      Json array = Json::array();
      for (const JsonValue element : v.elements()) array.push_back(treeOf(element));
      return array;
    }
    case JsonValue::Type::object: {
      Json object = Json::object();
      // Assignment through operator[] lets a later member replace an earlier one with the same
      // key, which is also how Json::parse treats repeated keys.
      for (const auto& [key, member] : v.members()) object[std::string(key)] = treeOf(member);
      return object;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// The specialisation has to stand in the namespace that holds Coder, so the unnamed namespace is
// closed before it and opened again after it.
template <>
struct Coder<Tree> {
  static Tree decode(JsonValue j) { return {treeOf(j)}; }
};

namespace {

Json trickyTree() {
  Json j = Json::object();
  // The string with a nul inside needs its length spelled out: 6 characters, the nul and 7 more
  // make 14. Without the length, construction from the literal would stop at the nul.
  j["names"] = {"plain",
                "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC",
                "quote \" backslash \\ slash / tab \t newline \n return \r",
                std::string("controls \x01\x08\x0C\x1F and delete \x7F", 27),
                std::string("a nul \0 inside", 14),
                ""};
  // The values range from 0.1, where one digit is enough, to 0.30000000000000004, which needs 17
  // significant digits to read back as the same double. 5e-324 is the smallest positive double.
  j["doubles"] = {0.0,         -0.0,    0.1,    0.30000000000000004,
                  1.0 / 3,     2.5,     1e21,   1e-7,
                  1e300,       -1e-300, 5e-324, std::numeric_limits<double>::max(),
                  123456789.0, 1e15,    1e16,   -42.0};
  j["integers"] = {0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                   std::numeric_limits<std::uint64_t>::max()};
  j["literals"] = {true, false, nullptr};
  // nlohmann-json turns a braced list into an object when each entry is a pair starting with a
  // string, so this is an object with two members, not an array of arrays.
  j["empty"] = {{"object", Json::object()}, {"array", Json::array()}};
  j["nested"] = Json::array({Json::array({Json::array({1, Json::object({{"k", "v"}})})})});
  j["key with \"quotes\" and \xC3\xA9"] = "value";
  return j;
}

TEST(JsonTextWriter, WritesExactlyWhatNlohmannWrites) {
  const struct {
    const char* what;
    Json tree;
  } cases[] = {
      {"tricky values", trickyTree()},
      {"a stored workspace document", encodeValue(test::recordedSnapshot("Caf\xC3\xA9 \"take\"", Date(1767225600)))},
      {"a bare string", Json("one\ttwo")},
      {"a bare number", Json(0.1)},
      {"an empty object", Json::object()},
  };
  for (const auto& c : cases) {
    const auto text = writeJsonText(c.tree);
    // The fatal check leaves the test before an empty result could be dereferenced below.
    ASSERT_TRUE(text) << c.what;
    EXPECT_EQ(*text, nlohmannText(c.tree)) << c.what;
    EXPECT_EQ(dump(c.tree), nlohmannText(c.tree)) << c.what;
  }
}

TEST(JsonTextWriter, RefusesWhatNlohmannRefuses) {
  // Text that is not UTF-8 is left to nlohmann-json, whose error the caller sees as before.
  for (const std::string bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "cut \xE6\x97"}) {
    // The bad bytes are tried as a value and then as a key, since both are written as strings. The
    // sequences are a byte UTF-8 does not use, an overlong slash, the surrogate U+D800, the value
    // 0x110000 and a three-byte character cut after two bytes.
    Json j = Json::object();
    j["name"] = bad;
    EXPECT_FALSE(writeJsonText(j)) << bad;
    EXPECT_THROW(dump(j), Json::type_error) << bad;
    Json key = Json::object();
    key[bad] = 1;
    EXPECT_FALSE(writeJsonText(key)) << bad;
  }
  // A non-finite number is refused whatever else the tree holds, as before.
  Json both = Json::array({"\xFF", std::nan("")});
  // The bad string comes before the NaN in the array, yet the error must be the one for the
  // number, so the outcome does not depend on which is met first.
  EXPECT_THROW(dump(both), EncodingError);
  EXPECT_THROW(writeJsonText(Json::array({1, std::numeric_limits<double>::infinity()})), EncodingError);
}

// Documents are read by simdjson; what the decoders see must be the tree nlohmann-json builds.
TEST(JsonText, ReadingSeesNlohmannsTree) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"written tricky values", nlohmannText(trickyTree())},
      {"unicode escapes", R"(["\u00e9\u00E9", "\u0000", "\u001f", "\u20ac", "\uffff"])"},
      {"a written workspace document",
       nlohmannText(encodeValue(test::recordedSnapshot("R\xC3\xA9sum\xC3\xA9", Date(1767225600))))},
      {"compact text with every separator", "{\"b\":[1,2.5,-3,true,false,null],\"a\":{}}\r\n\t "},
      {"repeated keys: the last wins", R"({"a": 1, "b": 2, "a": 3})"},
      {"escapes", R"(["\" \\ \/ \b \f \n \r \t"])"},
      // "-0" is left out: simdjson reads it as 0, nlohmann-json as a signed 0, which every
      // decoder reads alike.
      {"number forms", "[-0.0, 1E5, 1e+2, 2.5e-3, 0.5, 10, 18446744073709551615, -9223372036854775808]"},
      {"integers beyond 64 bits become doubles", "[18446744073709551616, -9223372036854775809]"},
      {"an underflow reads as zero", "[1e-400]"},
      {"a surrogate pair", R"(["\ud83c\udfac"])"},
      {"a nul byte, where nlohmann-json stops reading", std::string("[1]\0 trailing", 12)},
      {"a byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
      {"nesting as deep as a document may",
       std::string(kMaximumDocumentDepth, '[') + std::string(kMaximumDocumentDepth, ']')},
  };
  for (const auto& c : cases) {
    // The expected tree comes from parsing the text, not from the tree that was written, because
    // number kinds can change on the way. trickyTree stores 0 as a signed integer, while
    // Json::parse reads the text 0 as unsigned.
    const Json expected = Json::parse(c.text);
    EXPECT_TRUE(sameTree(decodeDocument<Tree>(c.text).json, expected)) << c.what;
  }
}

TEST(JsonText, ReadingRefusesWhatNlohmannRefusesWithItsMessage) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an empty text", ""},
      {"only whitespace", "  \n"},
      {"a trailing comma", "[1, 2,]"},
      {"a missing colon", R"({"a" 1})"},
      {"trailing text", "{} x"},
      {"two values", "1 2"},
      {"a leading zero", "[01]"},
      {"a bare point", "[1.]"},
      {"a point first", "[.5]"},
      {"a lone minus", "[-]"},
      {"a plus sign", "[+1]"},
      {"an empty exponent", "[1e]"},
      {"a cut literal", "[tru]"},
      {"an unterminated string", R"(["abc)"},
      {"a raw control character", std::string("[\"a\x01\"]")},
      {"a raw line break", "[\"a\nb\"]"},
      {"an unknown escape", R"(["\x"])"},
      {"a lone surrogate escape", R"(["\ud800"])"},
      {"an overlong sequence", "[\"\xC0\xAF\"]"},
      {"an encoded surrogate", "[\"\xED\xA0\x80\"]"},
      {"a code point beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
      {"a cut sequence", "[\"\xE6\x97\"]"},
      {"a number beyond a double", "[1e999]"},
      {"a single quote", "['a']"},
      {"a comment", "[1] // note"},
      {"a nul byte inside a value", std::string("[\"a\0\"]", 6)},
  };
  for (const auto& c : cases) {
    std::string expected;
    try {
      // Reaching the next line means the row is not invalid for nlohmann-json at all. ADD_FAILURE
      // records that and lets the remaining rows run.
      const Json read = Json::parse(c.text);
      ADD_FAILURE() << "nlohmann-json reads " << c.what << ": " << read.dump();
    } catch (const Json::exception& e) {
      // The base class is caught because the library reports syntax errors as parse_error but a
      // number like 1e999 as out_of_range.
      expected = std::string("The given data was not valid JSON. ") + e.what();
    }
    try {
      (void)decodeDocument<Tree>(c.text);
      ADD_FAILURE() << c.what;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted) << c.what;
      EXPECT_EQ(e.what(), expected) << c.what;
    }
  }
}

TEST(JsonText, SnapshotsWithTrickyValuesSurviveTheRoundTrip) {
  for (const std::string name : {"Caf\xC3\xA9 \xF0\x9F\x8E\xAC", "\"quoted\" \\ back", "tab\tand\nline", ""}) {
    auto snapshot = test::recordedSnapshot(name, Date(1767225600));
    snapshot.playbackTime = 1e-300;
    // The literal has more digits than a double holds and is rounded at compile time. The round
    // trip has to return that rounded double exactly, as the snapshots are compared without a
    // tolerance here.
    snapshot.elapsedTime = 123456789.123456789;
    snapshot.timeline.duration = 0.30000000000000004;
    const std::string text = encodeDocument(snapshot);
    EXPECT_EQ(decodeDocument<WorkspaceAutosaveSnapshot>(text), snapshot) << name;
    // The round trip alone would still pass if writer and reader shared the same mistake;
    // comparing the text with nlohmann-json's rules that out.
    EXPECT_EQ(text, nlohmannText(encodeValue(snapshot))) << name;
  }
}

}  // namespace
}  // namespace vorna::json
