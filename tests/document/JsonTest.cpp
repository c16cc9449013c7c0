/*
 * Checks the JSON layer from the bottom up: writing and parsing text, the strict scalar coders,
 * the object reader and writer, the one-key rule, and last the coders for rectangles, UUIDs and
 * dates. Much of it is about errors, whose kind tells callers what went wrong and whose text gains
 * a key path as it passes through enclosing readers. Two small coders defined midway throw on
 * purpose to show when that path is added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/Json.hpp"
#include "document/JsonValueCoders.hpp"

namespace vorna::json {
namespace {

TEST(Json, DumpSortsKeysAndPrettyPrints) {
  // The keys go in against their alphabetical order, so the positions found below show sorting at
  // both levels and not the order of insertion.
  Json j = Json::object();
  j["zeta"] = 1;
  j["alpha"] = Json::object({{"b", true}, {"a", false}});
  const std::string text = dump(j);
  EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
  EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
  EXPECT_NE(text.find('\n'), std::string::npos);
}

// Left to itself, nlohmann-json writes NaN and the infinities as null, which would lose the value
// without a word; both the coder and `dump` have to throw instead.
TEST(Json, NonFiniteNumbersCannotBeWritten) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(Coder<double>::encode(bad), EncodingError);
    Json j = Json::object();
    j["value"] = bad;  // bypassing the coder still cannot reach the file
    EXPECT_THROW(dump(j), EncodingError);
  }
}

// No scalar is converted to another type: 1 is no bool, "1.5" and true are no numbers. Only the
// two number forms mix, and only without loss: 2.0 reads as the int 2, while 1.5 is refused.
TEST(Json, StrictScalarTypes) {
  EXPECT_THROW(Coder<bool>::decode(Json(1)), DecodingError);
  EXPECT_THROW(Coder<bool>::decode(Json(0)), DecodingError);
  EXPECT_THROW(Coder<std::string>::decode(Json(5)), DecodingError);
  EXPECT_THROW(Coder<double>::decode(Json("1.5")), DecodingError);
  EXPECT_THROW(Coder<double>::decode(Json(true)), DecodingError);
  EXPECT_THROW(Coder<int>::decode(Json(1.5)), DecodingError);
  EXPECT_EQ(Coder<int>::decode(Json(2.0)), 2);
  EXPECT_EQ(Coder<double>::decode(Json(3)), 3.0);
}

// Each limit is tried together with the value just past it. The -1 must be refused rather than
// wrap round to 4294967295.
TEST(Json, IntegersAreRangeChecked) {
  EXPECT_EQ(Coder<std::uint32_t>::decode(Json(4294967295ULL)), 4294967295U);
  EXPECT_THROW(Coder<std::uint32_t>::decode(Json(4294967296ULL)), DecodingError);
  EXPECT_THROW(Coder<std::uint32_t>::decode(Json(-1)), DecodingError);
  EXPECT_EQ(Coder<std::int32_t>::decode(Json(-2147483648LL)), std::numeric_limits<std::int32_t>::min());
  EXPECT_THROW(Coder<std::int32_t>::decode(Json(2147483648LL)), DecodingError);
}

// The largest int64, 2^63 - 1, becomes 2^63 as a double, so a plain "not above the maximum" test
// would let 2^63 through to a cast whose result is undefined. The lower end differs: -2^63 is
// exact and fits, and the next double below it, 2048 further down, does not. 1e19 lies between
// 2^63 and 2^64 and so fits only the unsigned type.
TEST(Json, IntegralDoublesAreRangeCheckedAtBothEnds) {
  // A double next to a type's limit is a power of two that the limit itself rounds to.
  const struct {
    const char* text;
    bool fitsInt64;
    bool fitsUInt64;
    bool fitsInt32;
  } cases[] = {
      {"9223372036854775808.0", false, true, false},
      {"-9223372036854775808.0", true, false, false},
      {"-9223372036854777856.0", false, false, false},
      {"18446744073709551616.0", false, false, false},
      {"2147483648.0", true, true, false},
      {"-2147483648.0", true, false, true},
      {"1e19", false, true, false},
      {"2.5", false, false, false},
  };
  for (const auto& c : cases) {
    const Json j = parse(c.text);
    // The ".0" or the exponent is what makes the parser keep a double; without it the case would
    // test the integer path instead.
    ASSERT_TRUE(j.is_number_float()) << c.text;
    if (c.fitsInt64)
      EXPECT_EQ(static_cast<double>(Coder<std::int64_t>::decode(j)), j.get<double>()) << c.text;
    else
      EXPECT_THROW(Coder<std::int64_t>::decode(j), DecodingError) << c.text;
    if (c.fitsUInt64)
      EXPECT_EQ(static_cast<double>(Coder<std::uint64_t>::decode(j)), j.get<double>()) << c.text;
    else
      EXPECT_THROW(Coder<std::uint64_t>::decode(j), DecodingError) << c.text;
    if (c.fitsInt32)
      EXPECT_EQ(static_cast<double>(Coder<std::int32_t>::decode(j)), j.get<double>()) << c.text;
    else
      EXPECT_THROW(Coder<std::int32_t>::decode(j), DecodingError) << c.text;
  }
}

// A missing key and a null are the same to `optional`, which gives nothing for either, but
// `required` tells them apart by error kind: keyNotFound for the first, valueNotFound for the
// second. The "extra" member is never asked for and causes no error.
TEST(Json, ObjectReaderDistinguishesMissingNullAndOptional) {
  const Json j = Json::parse(R"({"a": 1, "n": null, "extra": "ignored"})");
  const ObjectReader r(j, "Thing");
  EXPECT_EQ(r.required<int>("a"), 1);
  EXPECT_FALSE(r.optional<int>("n").has_value());
  EXPECT_FALSE(r.optional<int>("missing").has_value());
  EXPECT_EQ(r.value<int>("n", 7), 7);
  try {
    r.required<int>("missing");
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
  }
  try {
    r.required<int>("n");
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::valueNotFound);
  }
  // A value that is not an object is refused when the reader is built, before any member is asked
  // for.
  EXPECT_THROW(ObjectReader(Json::array(), "Thing"), DecodingError);
}

TEST(Json, ObjectWriterOmitsEmptyOptionals) {
  // The empty "b" is left out altogether, not written as null.
  const Json j = ObjectWriter().required("a", 1).optional<int>("b", std::nullopt).optional<int>("c", 3).take();
  EXPECT_EQ(j, Json::parse(R"({"a": 1, "c": 3})"));
}

// A case is an object whose single key is its name and whose value holds the payload, here under
// "_0". No key leaves the case unknown and two make it ambiguous, so both are refused with the
// same text.
TEST(Json, SingleCaseRequiresExactlyOneKey) {
  const Json zoom = Json::parse(R"({"zoom": {"_0": 1}})");
  const auto one = singleCase(zoom);
  EXPECT_EQ(one.name, "zoom");
  ASSERT_TRUE(one.payload.isObject());
  EXPECT_EQ(one.payload.size(), 1U);
  EXPECT_EQ(Coder<int>::decode(*one.payload.find("_0")), 1);
  for (const char* bad : {R"({})", R"({"a": {}, "b": {}})"}) {
    try {
      const Json j = Json::parse(bad);
      singleCase(j);
      FAIL() << bad;
    } catch (const DecodingError& e) {
      EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
  }
  // The exact text survives being read as a member of an enclosing object.
  const Json outer = Json::parse(R"({"type": {}})");
  try {
    const ObjectReader r(outer, "Outer");
    singleCase(*r.find("type"));
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
  }
}

TEST(Json, UnreadableTextIsDataCorrupted) {
  const struct {
    const char* what;
    // 1e400 is beyond the largest double, about 1.8e308, and must not turn into infinity. The byte
    // 0xFF never occurs in valid UTF-8.
    const char* text;
  } cases[] = {
      {"a syntax error", "{not json"},
      {"a number beyond the range of a double", R"({"a": 1e400})"},
      {"a negative one", R"([-1e400])"},
      {"an invalid UTF-8 sequence", "\"\xff\""},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << c.what;
    } catch (const DecodingError& e) {
      // An exception of another type ends in the handler below and fails the case: callers need to
      // catch only DecodingError for unreadable text.
      EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted) << c.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
  EXPECT_THROW(decodeDocument<double>("1e400"), DecodingError);
}

// A member whose decoder throws the one-key rule's text in the form the JSON asks for (true:
// fixed), and an object holding it, to see what enclosing readers make of the error.
struct Throwing {};
struct Holder {};

}  // namespace

// The specialisations stand outside the unnamed namespace because C++ wants them in a namespace
// that encloses the primary template, which is vorna::json.
template <>
struct Coder<Throwing> {
  static Throwing decode(JsonValue j) {
    const auto form = j.boolean() ? DecodingError::MessageForm::fixed : DecodingError::MessageForm::keyPath;
    throw DecodingError(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.", form);
  }
};

template <>
struct Coder<Holder> {
  static Holder decode(JsonValue j) {
    ObjectReader(j, "Inner").required<Throwing>("member");
    return {};
  }
};

namespace {

// Whether enclosing readers add their key path is decided by the error's message form, not
// by its text: the same text passes on unchanged only when it was thrown as fixed.
TEST(Json, EnclosingReadersPrefixTheKeyPathUnlessTheMessageIsFixed) {
  struct Case {
    bool fixed;
    const char* expected;
  };
  // The unfixed text is built from the inside out: the reader in Holder's coder adds
  // "Inner.member: ", then the outer one puts "Outer.inner: " in front. The fixed text passes both
  // unchanged, and the kind survives in either form.
  for (const Case& c : {Case{true, "Invalid number of keys found, expected one."},
                        Case{false, "Outer.inner: Inner.member: Invalid number of keys found, expected one."}}) {
    const Json outer = {{"inner", {{"member", c.fixed}}}};
    try {
      ObjectReader(outer, "Outer").required<Holder>("inner");
      FAIL() << c.expected;
    } catch (const DecodingError& e) {
      EXPECT_STREQ(e.what(), c.expected);
      EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    }
  }
}

// The form is [[x, y], [width, height]]. Four numbers in a flat array, a missing size, an object
// and a number given as a string are all refused.
TEST(JsonValueCoders, RectIsOriginThenSize) {
  const Rect r{1.5, -2, 300, 200};
  EXPECT_EQ(Coder<Rect>::encode(r), Json::parse("[[1.5, -2], [300, 200]]"));
  EXPECT_EQ(Coder<Rect>::decode(Json::parse("[[1.5, -2], [300, 200]]")), r);
  for (const char* bad : {"[1, 2, 3, 4]", "[[1, 2]]", R"({"x": 1})", R"([[1, "2"], [3, 4]])"})
    EXPECT_THROW(Coder<Rect>::decode(Json::parse(bad)), DecodingError) << bad;
}

// Reading ignores case but insists on the dashes in their places and on hexadecimal digits, so
// equal ids compare equal however they were typed.
TEST(JsonValueCoders, UuidUpperCaseOutAnyCaseIn) {
  const auto id = Coder<Uuid>::decode(Json("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
  EXPECT_EQ(Coder<Uuid>::encode(id), Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  EXPECT_EQ(Coder<Uuid>::decode(Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")), id);
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                          "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"})
    EXPECT_THROW(Coder<Uuid>::decode(Json(bad)), DecodingError) << bad;
  const Uuid a = Uuid::random();
  const Uuid b = Uuid::random();
  EXPECT_NE(a, b);
  // Index 14 is the first digit of the third group (8 digits, a dash, 4 digits, a dash), which
  // holds the UUID version: 4 for random ones.
  EXPECT_EQ(a.toString()[14], '4');
}

// The fraction is dropped, not rounded: .75 still gives second 00. An offset is converted to UTC,
// so 01:30 at +01:30 is midnight. Reading is strict: a date needs a time and a zone, has to exist
// in the calendar (30 February does not) and may not carry a fraction.
TEST(JsonValueCoders, DatesAreIsoUtcWholeSeconds) {
  const Date d(1767225600.75);  // 2026-01-01T00:00:00.75Z
  EXPECT_EQ(Coder<Date>::encode(d), Json("2026-01-01T00:00:00Z"));
  EXPECT_EQ(Coder<Date>::decode(Json("2026-01-01T00:00:00Z")), Date(1767225600));
  EXPECT_EQ(Coder<Date>::decode(Json("2026-01-01T01:30:00+01:30")), Date(1767225600));
  EXPECT_EQ(Date(-1).iso8601(), "1969-12-31T23:59:59Z");
  for (const char* bad :
       {"2026-01-01", "2026-02-30T00:00:00Z", "2026-01-01T00:00:00", "2026-01-01T00:00:00.5Z", "yesterday"})
    EXPECT_THROW(Coder<Date>::decode(Json(bad)), DecodingError) << bad;
}

}  // namespace
}  // namespace vorna::json
