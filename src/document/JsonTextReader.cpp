/*
 * Recursive descent over the text in one pass, building each JSON value into the tree as it is
 * met. `readJsonText` runs a `Reader`, whose `document` calls `value`; that picks a method by the
 * first byte, and `object` and `array` call back into `value` for what they hold. They share one
 * cursor, `at_`, which only moves forward. Whatever the reader will not decide throws `NotPlain`
 * from any depth, and `readJsonText` turns that into an empty optional, so a half-built tree never
 * reaches the caller.
 */
#include "document/JsonTextReader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "document/Utf8Sequence.hpp"

namespace vorna::json {
namespace {

// Deeper nesting is left to nlohmann-json, whose parser keeps its own stack.
constexpr int kMaxDepth = 256;

// Thrown when the text is not plain enough for this reader; never escapes it.
class NotPlain {};

// Each parsing method is entered with `at_` on the first byte of its construct and leaves it just
// past the last. The reader keeps pointers into the caller's text, which must outlive it, and
// serves for one document.
class Reader {
 public:
  explicit Reader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  Json document() {
    skipWhitespace();
    Json j = value(0);
    skipWhitespace();
    // Only whitespace may follow the root value: `{} x` is refused here although `{}` was read
    // whole.
    if (at_ != end_) throw NotPlain();
    return j;
  }

 private:
  // `depth` counts the containers around this value, 0 at the root. Containers get one more, so
  // 256 nested levels are read and the 257th gives up before it recurses.
  Json value(int depth) {
    if (at_ == end_) throw NotPlain();
    switch (*at_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return Json(string());
      case 't':
        literal("true");
        return Json(true);
      case 'f':
        literal("false");
        return Json(false);
      case 'n':
        literal("null");
        return Json(nullptr);
      default:
        return number();
    }
  }

  Json object(int depth) {
    if (depth > kMaxDepth) throw NotPlain();
    ++at_;
    Json j = Json::object();
    auto& members = j.get_ref<Json::object_t&>();
    skipWhitespace();
    if (consume('}')) return j;
    while (true) {
      skipWhitespace();
      // Also refuses a trailing comma: after `{"a":1,` the loop comes back here and finds `}`
      // where a key must start.
      if (at_ == end_ || *at_ != '"') throw NotPlain();
      std::string key = string();
      skipWhitespace();
      if (!consume(':')) throw NotPlain();
      skipWhitespace();
      // Documents keep their keys sorted, so the hint is usually right; a repeated key keeps
      // its place and takes the later value, as in nlohmann-json.
      auto member = members.emplace_hint(members.end(), std::move(key), nullptr);
      // For a repeated key the emplacement above inserts nothing and returns the member already
      // there, so this assignment is what makes the later value win: `{"a":1,"a":2}` gives 2.
      member->second = value(depth);
      skipWhitespace();
      if (consume('}')) return j;
      if (!consume(',')) throw NotPlain();
    }
  }

  Json array(int depth) {
    if (depth > kMaxDepth) throw NotPlain();
    ++at_;
    Json j = Json::array();
    auto& elements = j.get_ref<Json::array_t&>();
    skipWhitespace();
    if (consume(']')) return j;
    while (true) {
      skipWhitespace();
      // After a comma a closing bracket is no value: in `[1,]` it falls through to `number`, which
      // refuses it.
      elements.push_back(value(depth));
      skipWhitespace();
      if (consume(']')) return j;
      if (!consume(',')) throw NotPlain();
    }
  }

  std::string string() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      const char* run = at_;
      // Plain ASCII is scanned as a run and copied with one append. The casts matter where `char`
      // is signed: a byte such as 0xC3 would be negative there and pass for a control character.
      while (at_ < end_ && static_cast<unsigned char>(*at_) >= 0x20 && static_cast<unsigned char>(*at_) < 0x80 &&
             *at_ != '"' && *at_ != '\\')
        ++at_;
      out.append(run, static_cast<std::size_t>(at_ - run));
      if (at_ == end_) throw NotPlain();
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c == '\\') {
        escaped(out);
        continue;
      }
      if (c < 0x20) throw NotPlain();  // a raw control character: nlohmann-json refuses it
      // Non-ASCII bytes are copied unchanged, one whole sequence at a time; a length of 0 means
      // that no sequence was recognised at this place.
      const std::size_t length =
          utf8SequenceLength(reinterpret_cast<const unsigned char*>(at_), reinterpret_cast<const unsigned char*>(end_));
      if (length == 0) throw NotPlain();
      out.append(at_, length);
      at_ += length;
    }
  }

  void escaped(std::string& out) {
    ++at_;  // the backslash
    if (at_ == end_) throw NotPlain();
    const char c = *at_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return;
      case 'b':
        out.push_back('\b');
        return;
      case 'f':
        out.push_back('\f');
        return;
      case 'n':
        out.push_back('\n');
        return;
      case 'r':
        out.push_back('\r');
        return;
      case 't':
        out.push_back('\t');
        return;
      case 'u':
        codePoint(out);
        return;
      default:
        throw NotPlain();
    }
  }

  // \uXXXX outside the surrogates (the writer's form of control characters), as UTF-8;
  // surrogate pairs are left to nlohmann-json.
  void codePoint(std::string& out) {
    // This one check covers all four digits, so the loop reads them without testing for the end.
    if (end_ - at_ < 4) throw NotPlain();
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        throw NotPlain();
      }
      // Each digit shifts the earlier ones up by four bits: `00e9` runs through 0, 0, 0xE and ends
      // at 0xE9.
      value = value << 4 | digit;
    }
    if (value >= 0xD800 && value <= 0xDFFF) throw NotPlain();
    if (value < 0x80) {
      out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
      // Two bytes, the upper five bits and the lower six: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | value >> 6));
      out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
      // Three bytes, holding four, six and six bits: 0x20AC becomes 0xE2 0x82 0xAC.
      out.push_back(static_cast<char>(0xE0 | value >> 12));
      out.push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, as JSON has it.
  Json number() {
    const char* start = at_;
    const bool negative = consume('-');
    if (at_ == end_ || !isDigit(*at_)) throw NotPlain();
    // Nothing more is taken after a leading zero, so `01` is read as 0 and the leftover `1` makes
    // the caller refuse the text.
    if (*at_ == '0') {
      ++at_;
    } else {
      skipDigits();
    }
    // The spelling decides the kind, not the value: `1.0` and `1e2` become doubles although they
    // are whole.
    bool integral = true;
    if (consume('.')) {
      integral = false;
      if (at_ == end_ || !isDigit(*at_)) throw NotPlain();
      skipDigits();
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integral = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !isDigit(*at_)) throw NotPlain();
      skipDigits();
    }
    // nlohmann-json reads integers as unsigned, or signed when negative; one out of range
    // becomes a double there, which is left to it.
    if (integral && negative) return Json(parsed<std::int64_t>(start));
    // Holds up to 18446744073709551615; for anything larger `from_chars` reports a range error and
    // `parsed` gives up.
    if (integral) return Json(parsed<std::uint64_t>(start));
    return Json(parsed<double>(start));
  }

  // Converts the bytes from `start` to the cursor, which `number` has already checked against the
  // grammar. `from_chars` ignores the locale, so the decimal point is always a dot.
  template <class T>
  T parsed(const char* start) const {
    T v{};
    const auto result = std::from_chars(start, at_, v);
    // Over- and underflow alike are left to nlohmann-json (it reads an underflow as zero).
    if (result.ec != std::errc() || result.ptr != at_) throw NotPlain();
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(v)) throw NotPlain();
    }
    return v;
  }

  // The length is tested first because the comparison would otherwise look past the end of the
  // text. What follows the word is left to the caller: `truex` passes here and fails on the `x`.
  void literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
      throw NotPlain();
    at_ += word.size();
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  void skipDigits() {
    while (at_ != end_ && isDigit(*at_)) ++at_;
  }
  void skipWhitespace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  bool consume(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // The next unread byte. It equals `end_` once the text is used up and must not be dereferenced
  // then, hence the test before each read.
  const char* at_;
  const char* end_;
};

}  // namespace

// The text is needed only during the call, as the tree holds its own copies of the strings. Just
// `NotPlain` is caught; another exception, such as a failed allocation, passes through.
std::optional<Json> readJsonText(std::string_view text) {
  try {
    return Reader(text).document();
  } catch (const NotPlain&) {
    return std::nullopt;
  }
}

}  // namespace vorna::json
