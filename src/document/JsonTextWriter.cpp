#include "document/JsonTextWriter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "document/Utf8Sequence.hpp"

namespace vorna::json {
namespace {

// The text being written. It grows fourfold: a large document's pages are touched about
// once on their way to the file, where doubling (and zero-filling) touched each several
// times, and a fresh page costs a fault.
class TextBuffer {
 public:
  // Takes over `text` (appending to it) with the capacity it has.
  explicit TextBuffer(std::string& text) : text_(std::move(text)) {}

  void append(const char* bytes, std::size_t count) {
    makeRoom(count);
    text_.append(bytes, count);
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void append(char c) {
    makeRoom(1);
    text_.push_back(c);
  }
  void newLine(std::size_t indent) {
    makeRoom(indent + 1);
    text_.push_back('\n');
    text_.append(indent, ' ');
  }

  std::string take() { return std::move(text_); }

 private:
  void makeRoom(std::size_t count) {
    if (text_.size() + count > text_.capacity()) text_.reserve(std::max(text_.capacity() * 4, text_.size() + count));
  }

  std::string text_;
};

class InvalidUtf8 {};

class Writer {
 public:
  explicit Writer(TextBuffer& out) : out_(out) {}

  // Elements [begin, end) of an array `indent` spaces deep, each as it reads inside that
  // array (the comma before every element but the first, a new line, the element), their
  // trees built one at a time.
  void arrayElements(std::size_t begin, std::size_t end, std::size_t indent,
                     const std::function<Json(std::size_t)>& element) {
    for (std::size_t i = begin; i < end; ++i) {
      if (i > 0) out_.append(',');
      out_.newLine(indent + 2);
      value(element(i), indent + 2);
    }
  }

  void value(const Json& j, std::size_t indent) {
    switch (j.type()) {
      case Json::value_t::object:
        object(j, indent);
        return;
      case Json::value_t::array:
        array(j, indent);
        return;
      case Json::value_t::string:
        string(j.get_ref<const Json::string_t&>());
        return;
      case Json::value_t::boolean:
        out_.append(j.get<bool>() ? std::string_view("true") : std::string_view("false"));
        return;
      case Json::value_t::number_integer:
        integer(j.get<Json::number_integer_t>());
        return;
      case Json::value_t::number_unsigned:
        integer(j.get<Json::number_unsigned_t>());
        return;
      case Json::value_t::number_float:
        floating(j.get<double>());
        return;
      default:  // null, and the binary and discarded values no document holds
        out_.append(std::string_view("null"));
        return;
    }
  }

 private:
  void object(const Json& j, std::size_t indent) {
    const auto& members = j.get_ref<const Json::object_t&>();
    if (members.empty()) {
      out_.append(std::string_view("{}"));
      return;
    }
    out_.append('{');
    bool first = true;
    for (const auto& [key, member] : members) {
      if (!first) out_.append(',');
      first = false;
      out_.newLine(indent + 2);
      string(key);
      out_.append(std::string_view(": "));
      value(member, indent + 2);
    }
    out_.newLine(indent);
    out_.append('}');
  }

  void array(const Json& j, std::size_t indent) {
    const auto& elements = j.get_ref<const Json::array_t&>();
    if (elements.empty()) {
      out_.append(std::string_view("[]"));
      return;
    }
    out_.append('[');
    bool first = true;
    for (const auto& element : elements) {
      if (!first) out_.append(',');
      first = false;
      out_.newLine(indent + 2);
      value(element, indent + 2);
    }
    out_.newLine(indent);
    out_.append(']');
  }

  template <class Integer>
  void integer(Integer v) {
    char digits[24];
    out_.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
  }

  void floating(double v) {
    if (!std::isfinite(v)) throw EncodingError("Unable to encode a non-finite number.");
    // nlohmann's own shortest round-trip form, so that the text stays exactly as it was.
    char digits[64];
    out_.append(digits,
                static_cast<std::size_t>(nlohmann::detail::to_chars(digits, digits + sizeof digits, v) - digits));
  }

  // Quoted, escaping what JSON requires and nothing else (UTF-8 is written as it is).
  void string(const std::string& s) {
    out_.append('"');
    const auto* at = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = at + s.size();
    while (at < end) {
      const auto* run = at;
      while (at < end && *at >= 0x20 && *at < 0x80 && *at != '"' && *at != '\\') ++at;
      out_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
      if (at == end) break;
      if (*at >= 0x80) {
        const std::size_t length = utf8SequenceLength(at, end);
        if (length == 0) throw InvalidUtf8();
        out_.append(reinterpret_cast<const char*>(at), length);
        at += length;
        continue;
      }
      escape(*at++);
    }
    out_.append('"');
  }

  void escape(unsigned char c) {
    switch (c) {
      case '"':
        out_.append(std::string_view("\\\""));
        return;
      case '\\':
        out_.append(std::string_view("\\\\"));
        return;
      case '\b':
        out_.append(std::string_view("\\b"));
        return;
      case '\f':
        out_.append(std::string_view("\\f"));
        return;
      case '\n':
        out_.append(std::string_view("\\n"));
        return;
      case '\r':
        out_.append(std::string_view("\\r"));
        return;
      case '\t':
        out_.append(std::string_view("\\t"));
        return;
      default: {
        constexpr std::string_view kHex = "0123456789abcdef";
        const char form[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out_.append(form, sizeof form);
        return;
      }
    }
  }

  TextBuffer& out_;
};

}  // namespace

std::optional<std::string> writeJsonText(const Json& j) {
  std::string text;
  text.reserve(256 * 1024);
  if (!appendJsonText(text, j)) return std::nullopt;
  return text;
}

bool appendJsonText(std::string& out, const Json& j) {
  TextBuffer buffer(out);
  bool written = true;
  try {
    Writer(buffer).value(j, 0);
  } catch (const InvalidUtf8&) {
    written = false;
  }
  out = buffer.take();
  return written;
}

bool appendJsonArrayElementsText(std::string& out, std::size_t begin, std::size_t end, std::size_t indent,
                                 const std::function<Json(std::size_t)>& element) {
  TextBuffer buffer(out);
  bool written = true;
  try {
    Writer(buffer).arrayElements(begin, end, indent, element);
  } catch (const InvalidUtf8&) {
    written = false;
  }
  out = buffer.take();
  return written;
}

}  // namespace vorna::json
