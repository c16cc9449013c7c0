#pragma once

// One value of a document being decoded, seen in place: a node of a nlohmann-json tree, or of
// a document text parsed by simdjson (how documents are read, see `json::readDocumentText`),
// which spares the read the building and freeing of a tree. Cheap to copy; it refers to the
// tree or the parsed document, which must outlive it.
//
// Both kinds read alike, as nlohmann-json's parser would have built the tree: a non-negative
// integer is unsigned, a negative one signed, any number with a fraction or an exponent a
// double; an object's repeated key reads as its last value and counts once.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace vorna::json {

using Json = nlohmann::json;

class JsonValue {
 public:
  enum class Type { null, boolean, signedInteger, unsignedInteger, floating, string, array, object, other };

  // Implicit, so that a tree decodes wherever a value does.
  JsonValue(const Json& tree) : tree_(&tree) {}  // NOLINT(google-explicit-constructor)
  explicit JsonValue(const simdjson::dom::element& parsed);

  Type type() const;
  bool isNull() const { return type() == Type::null; }
  bool isNumber() const;
  bool isString() const { return type() == Type::string; }
  bool isArray() const { return type() == Type::array; }
  bool isObject() const { return type() == Type::object; }

  // The scalar, when the value is of that type (the caller checks).
  bool boolean() const;
  std::int64_t signedInteger() const;
  std::uint64_t unsignedInteger() const;
  // Any number, integers converted.
  double number() const;
  std::string_view string() const;
  // A number as the document text writes it (for messages).
  std::string numberText() const;

  // Arrays: the elements in order; `size` is their count (members of an object count once
  // per key); scalars have none.
  std::size_t size() const;
  std::vector<JsonValue> elements() const;
  JsonValue operator[](std::size_t index) const;

  // Objects: the member with this key (the last of repeated ones), or none.
  std::optional<JsonValue> find(std::string_view key) const;
  // Objects: the members, each key once (with its last value), in no particular order.
  std::vector<std::pair<std::string_view, JsonValue>> members() const;

 private:
  simdjson::dom::element parsed() const;

  const Json* tree_ = nullptr;
  // The simdjson element when `tree_` is null: a plain document pointer and tape index.
  alignas(8) unsigned char parsed_[16] = {};
};

}  // namespace vorna::json
