#pragma once

// The strict JSON layer every project document is coded with.
//
// Rules shared by all documents:
// - Required members must be present, non-null and of the right JSON type (a boolean is
//   never 0/1; integers are range-checked); optional members are omitted when empty and
//   read as empty when missing or null; unknown members are ignored.
// - Enumerations are coded by raw value, case-sensitively (see JsonEnum.hpp).
// - Output is pretty-printed with keys in ascending order; a non-finite number cannot be
//   written and fails the encoding.
// - Number formatting and parsing never depend on the process locale.
//
// Each document type specialises `Coder<T>` with `encode` and `decode`.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/JsonValue.hpp"

namespace vorna::json {

// A document could not be read. `kind` tells why; the message says where and what.
class DecodingError : public std::runtime_error {
 public:
  enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
  // What the readers of the enclosing objects do with the message as the error passes out
  // through them: put the key path in front of it (`keyPath`), or hand it on unchanged
  // (`fixed`, for a text that callers compare exactly, such as the one-key rule's).
  enum class MessageForm { keyPath, fixed };

  DecodingError(Kind kind, const std::string& message, MessageForm form = MessageForm::keyPath)
      : std::runtime_error(message), kind_(kind), form_(form) {}
  Kind kind() const { return kind_; }
  MessageForm messageForm() const { return form_; }

 private:
  Kind kind_;
  MessageForm form_;
};

// A value could not be written (for example a non-finite number).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T, class Enable = void>
struct Coder;

const char* typeName(JsonValue value);
[[noreturn]] void throwTypeMismatch(std::string_view expected, JsonValue found);
[[noreturn]] void throwDataCorrupted(const std::string& message);

// Booleans: JSON true/false only.
template <>
struct Coder<bool> {
  static Json encode(bool value) { return value; }
  static bool decode(JsonValue j) {
    if (j.type() != JsonValue::Type::boolean) throwTypeMismatch("Bool", j);
    return j.boolean();
  }
};

// Integers: JSON integers, or numbers with an integral value, within the type's range.
template <std::integral T>
requires(!std::same_as<T, bool>) struct Coder<T> {
  static Json encode(T value) { return value; }
  static T decode(JsonValue j) {
    const JsonValue::Type type = j.type();
    if (type == JsonValue::Type::unsignedInteger) {
      const auto v = j.unsignedInteger();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) outOfRange(j);
      return static_cast<T>(v);
    }
    if (type == JsonValue::Type::signedInteger) {
      const auto v = j.signedInteger();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) outOfRange(j);
      } else {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) outOfRange(j);
      }
      return static_cast<T>(v);
    }
    if (type == JsonValue::Type::floating) {
      // The type holds [min, 2^digits) exactly; its max itself is no double and rounds up to
      // 2^digits, which must not pass.
      const double v = j.number();
      const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
      if (!(std::trunc(v) == v) || v < static_cast<double>(std::numeric_limits<T>::min()) || !(v < end)) outOfRange(j);
      return static_cast<T>(v);
    }
    throwTypeMismatch("Int", j);
  }

 private:
  [[noreturn]] static void outOfRange(JsonValue j) {
    throwDataCorrupted("Parsed JSON number <" + j.numberText() + "> does not fit in the expected integer type.");
  }
};

// Doubles: any JSON number; non-finite values cannot be written.
template <>
struct Coder<double> {
  static Json encode(double value) {
    if (!std::isfinite(value)) throw EncodingError("Unable to encode a non-finite number (" + describe(value) + ").");
    return value;
  }
  static double decode(JsonValue j) {
    if (!j.isNumber()) throwTypeMismatch("Double", j);
    return j.number();
  }

 private:
  static std::string describe(double value) {
    if (std::isnan(value)) return "nan";
    return value > 0 ? "inf" : "-inf";
  }
};

template <>
struct Coder<std::string> {
  static Json encode(const std::string& value) { return value; }
  static std::string decode(JsonValue j) {
    if (!j.isString()) throwTypeMismatch("String", j);
    return std::string(j.string());
  }
};

template <class T>
struct Coder<std::vector<T>> {
  static Json encode(const std::vector<T>& values) {
    Json array = Json::array();
    for (const auto& v : values) array.push_back(Coder<T>::encode(v));
    return array;
  }
  static std::vector<T> decode(JsonValue j) {
    if (!j.isArray()) throwTypeMismatch("Array", j);
    const std::vector<JsonValue> elements = j.elements();
    std::vector<T> out;
    out.reserve(elements.size());
    for (const JsonValue element : elements) out.push_back(Coder<T>::decode(element));
    return out;
  }
};

template <class T>
Json encodeValue(const T& value) {
  return Coder<T>::encode(value);
}

template <class T>
T decodeValue(JsonValue j) {
  return Coder<T>::decode(j);
}

// Reads the members of one JSON object. Errors name the key they concern.
class ObjectReader {
 public:
  ObjectReader(JsonValue object, std::string_view typeName);

  // A member that must be present and non-null.
  template <class T>
  T required(std::string_view key) const {
    const auto member = find(key);
    if (!member) missing(key);
    if (member->isNull()) nullValue(key);
    return decodeMember<T>(key, *member);
  }

  // A member that may be missing or null (both read as none).
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const auto member = find(key);
    if (!member || member->isNull()) return std::nullopt;
    return decodeMember<T>(key, *member);
  }

  // A member that reads as `fallback` when missing or null.
  template <class T>
  T value(std::string_view key, T fallback) const {
    auto read = optional<T>(key);
    return read ? std::move(*read) : std::move(fallback);
  }

  // The raw member, or none when it is missing.
  std::optional<JsonValue> find(std::string_view key) const;
  JsonValue object() const { return object_; }

 private:
  template <class T>
  T decodeMember(std::string_view key, JsonValue member) const {
    try {
      return Coder<T>::decode(member);
    } catch (const DecodingError& e) {
      rethrowWithKey(key, e);
    }
  }
  [[noreturn]] void missing(std::string_view key) const;
  [[noreturn]] void nullValue(std::string_view key) const;
  [[noreturn]] void rethrowWithKey(std::string_view key, const DecodingError& e) const;

  JsonValue object_;
  std::string_view typeName_;
};

// Builds one JSON object. Keys come out sorted when the document is written.
class ObjectWriter {
 public:
  template <class T>
  ObjectWriter& required(std::string_view key, const T& value) {
    object_[std::string(key)] = Coder<T>::encode(value);
    return *this;
  }

  // Omitted when empty.
  template <class T>
  ObjectWriter& optional(std::string_view key, const std::optional<T>& value) {
    if (value) object_[std::string(key)] = Coder<T>::encode(*value);
    return *this;
  }

  ObjectWriter& raw(std::string_view key, Json value) {
    object_[std::string(key)] = std::move(value);
    return *this;
  }

  Json take() { return std::move(object_); }

 private:
  Json object_ = Json::object();
};

// The one-key form of enumerations with payloads: {"caseName": {...}}.
struct SingleCase {
  std::string name;
  JsonValue payload;
};
// Throws "Invalid number of keys found, expected one." unless `j` is an object with one key.
SingleCase singleCase(JsonValue j);
SingleCase singleCase(Json&&) = delete;  // the payload would refer to a destroyed value
// As above, but only members whose key is one of `caseNames` count; other members are
// ignored. Fails with the same text (a type mismatch) unless exactly one case key is present.
SingleCase singleCase(JsonValue j, std::initializer_list<std::string_view> caseNames);
SingleCase singleCase(Json&&, std::initializer_list<std::string_view>) = delete;
Json makeSingleCase(std::string_view name, Json payload);

// Document text: pretty-printed, keys sorted ascending, UTF-8.
std::string dump(const Json& j);
// The same text written into `out`, replacing its content and keeping its capacity.
void dump(const Json& j, std::string& out);
// Parses document text; a syntax error or a number out of the range of a double is a
// data-corrupted decoding error.
Json parse(std::string_view text);

// The deepest nesting of arrays and objects a document may have. The app's documents are under
// ten levels deep; text nested deeper is no document of ours, and building its values would
// take memory and time out of all proportion to its size (25 million nested arrays in 50 MB).
inline constexpr std::size_t kMaximumDocumentDepth = 64;

// Throws a data-corrupted decoding error when `text` nests arrays and objects deeper than
// `kMaximumDocumentDepth`, before any value of it is built. Looks at brackets outside strings
// only: whether the text is JSON is for the parser to say.
void checkDocumentDepth(std::string_view text);

// The error of a document that could not be read for want of memory: a decoding error, so that
// it fails that one document (and its package) like any other that cannot be read. Its text:
inline constexpr const char* kOutOfMemoryText = "There is not enough memory to read the document.";
[[noreturn]] void throwOutOfMemory();

template <class T>
std::string encodeDocument(const T& value) {
  return dump(Coder<T>::encode(value));
}

// Reads document text and hands its root to `decode`; the values live only during the call.
// A syntax error or a number out of the range of a double is a data-corrupted decoding
// error, with the text `parse` gives it; so are nesting beyond `kMaximumDocumentDepth`
// (checked first) and a lack of memory to read the text or decode it.
void readDocumentText(std::string_view text, const std::function<void(JsonValue)>& decode);

// Every failure to read the document, nlohmann's own included, is a DecodingError.
template <class T>
T decodeDocument(std::string_view text) {
  std::optional<T> value;
  readDocumentText(text, [&value](JsonValue root) { value.emplace(Coder<T>::decode(root)); });
  return std::move(*value);
}

}  // namespace vorna::json
