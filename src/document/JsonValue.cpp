/*
 * Gives decoders one read-only view of a JSON value over two backings: a node of an nlohmann-json
 * tree when `tree_` is set, otherwise a simdjson element kept as bytes in `parsed_`. A caller asks
 * `type` first and then the accessor that matches it. Children come back as further views over the
 * same backing, so the tree or the simdjson document has to outlive them all. Where the two
 * libraries differ, as on integer kinds and repeated keys, the simdjson side is adjusted to answer
 * as the tree does.
 */
#include "document/JsonValue.hpp"

#include "document/Json.hpp"

// GCC 12 reports false dangling pointers inside simdjson's inlined parsing code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include <simdjson.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace vorna::json {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The element is moved in and out of `parsed_` with `memcpy`, which is defined only for trivially
// copyable types. A simdjson whose element outgrew these limits stops the build here.
static_assert(sizeof(element) <= 16 && alignof(element) <= 8 && std::is_trivially_copyable_v<element>);

// The element as `T`, whose type the caller has checked.
template <class T>
T as(const element& e) {
  T value{};
  // Reached with an error when an accessor does not fit the value, such as `string` on an array.
  if (e.get(value) != simdjson::SUCCESS) throwDataCorrupted("The given data was not valid JSON.");
  return value;
}

}  // namespace

JsonValue::JsonValue(const element& parsed) { std::memcpy(parsed_, &parsed, sizeof parsed); }

// Meaningful only without a tree, so each caller here tests `tree_` before it calls this.
element JsonValue::parsed() const {
  element e;
  std::memcpy(&e, parsed_, sizeof e);
  return e;
}

JsonValue::Type JsonValue::type() const {
  if (tree_ != nullptr) {
    switch (tree_->type()) {
      case Json::value_t::null:
        return Type::null;
      case Json::value_t::boolean:
        return Type::boolean;
      case Json::value_t::number_integer:
        return Type::signedInteger;
      case Json::value_t::number_unsigned:
        return Type::unsignedInteger;
      case Json::value_t::number_float:
        return Type::floating;
      case Json::value_t::string:
        return Type::string;
      case Json::value_t::array:
        return Type::array;
      case Json::value_t::object:
        return Type::object;
      // Binary and discarded values, which JSON text cannot express.
      default:
        return Type::other;
    }
  }
  const element e = parsed();
  switch (e.type()) {
    case element_type::NULL_VALUE:
      return Type::null;
    case element_type::BOOL:
      return Type::boolean;
    // simdjson reports each integer that fits as INT64, whereas nlohmann-json reads one without a
    // minus sign as unsigned. Splitting by sign makes both backings agree: 5 is unsigned, -5
    // signed.
    case element_type::INT64:
      // simdjson does not keep the sign of "-0", which nlohmann-json reads as a signed 0:
      // both are 0 to every decoder.
      return as<std::int64_t>(e) < 0 ? Type::signedInteger : Type::unsignedInteger;
    // Only integers above 9223372036854775807 arrive as this type.
    case element_type::UINT64:
      return Type::unsignedInteger;
    case element_type::DOUBLE:
      return Type::floating;
    case element_type::STRING:
      return Type::string;
    case element_type::ARRAY:
      return Type::array;
    case element_type::OBJECT:
      return Type::object;
  }
  return Type::other;
}

bool JsonValue::isNumber() const {
  const Type t = type();
  return t == Type::signedInteger || t == Type::unsignedInteger || t == Type::floating;
}

bool JsonValue::boolean() const { return tree_ != nullptr ? tree_->get<bool>() : as<bool>(parsed()); }

std::int64_t JsonValue::signedInteger() const {
  return tree_ != nullptr ? tree_->get<std::int64_t>() : as<std::int64_t>(parsed());
}

std::uint64_t JsonValue::unsignedInteger() const {
  if (tree_ != nullptr) return tree_->get<std::uint64_t>();
  const element e = parsed();
  // `type` calls a non-negative INT64 unsigned, so a value such as 5 comes here still stored as
  // signed and is converted; the cast keeps it because it is not negative.
  if (e.type() == element_type::INT64) return static_cast<std::uint64_t>(as<std::int64_t>(e));
  return as<std::uint64_t>(e);
}

// Integers are read in their own kind and then converted, so beyond 2^53 they may round:
// 9007199254740993 gives 9007199254740992.
double JsonValue::number() const {
  switch (type()) {
    case Type::signedInteger:
      return static_cast<double>(signedInteger());
    case Type::unsignedInteger:
      return static_cast<double>(unsignedInteger());
    default:
      return tree_ != nullptr ? tree_->get<double>() : as<double>(parsed());
  }
}

// No copy is made: the view points into the tree or the simdjson document and is valid only as
// long as that is.
std::string_view JsonValue::string() const {
  return tree_ != nullptr ? std::string_view(tree_->get_ref<const Json::string_t&>()) : as<std::string_view>(parsed());
}

// Both backings print through nlohmann-json, so the same number gives the same text whichever
// parser read it.
std::string JsonValue::numberText() const {
  switch (type()) {
    case Type::signedInteger:
      return Json(signedInteger()).dump();
    case Type::unsignedInteger:
      return Json(unsignedInteger()).dump();
    case Type::floating:
      return Json(number()).dump();
    default:
      return tree_ != nullptr ? tree_->dump() : std::string();
  }
}

std::size_t JsonValue::size() const {
  // The test is needed because nlohmann-json gives a scalar the size 1, where this method answers
  // 0.
  if (tree_ != nullptr) return tree_->is_structured() ? tree_->size() : 0;
  const element e = parsed();
  if (e.type() == element_type::ARRAY) return as<simdjson::dom::array>(e).size();
  // Counted through `members` so that a repeated key counts once, as in a tree: `{"a":1,"a":2}`
  // has size 1.
  if (e.type() == element_type::OBJECT) return members().size();
  return 0;
}

std::vector<JsonValue> JsonValue::elements() const {
  std::vector<JsonValue> out;
  if (tree_ != nullptr) {
    if (!tree_->is_array()) return out;
    out.reserve(tree_->size());
    for (const Json& element : *tree_) out.emplace_back(element);
    return out;
  }
  const element e = parsed();
  if (e.type() != element_type::ARRAY) return out;
  const auto array = as<simdjson::dom::array>(e);
  out.reserve(array.size());
  for (const element item : array) out.emplace_back(item);
  return out;
}

JsonValue JsonValue::operator[](std::size_t index) const {
  if (tree_ != nullptr) return JsonValue(tree_->at(index));
  element item;
  // simdjson steps to the index from the front of the array, so `elements` is the better way to
  // visit them all. An index past the end throws on both backings, over a tree as nlohmann-json's
  // own exception type.
  if (as<simdjson::dom::array>(parsed()).at(index).get(item) != simdjson::SUCCESS)
    throw std::out_of_range("No element " + std::to_string(index) + " in the array.");
  return JsonValue(item);
}

std::optional<JsonValue> JsonValue::find(std::string_view key) const {
  if (tree_ != nullptr) {
    if (!tree_->is_object()) return std::nullopt;
    const auto it = tree_->find(key);
    if (it == tree_->end()) return std::nullopt;
    return JsonValue(*it);
  }
  const element e = parsed();
  if (e.type() != element_type::OBJECT) return std::nullopt;
  std::optional<JsonValue> found;
  // The loop does not stop at the first match: the last of repeated keys must win, as it does in a
  // tree.
  for (const simdjson::dom::key_value_pair member : as<simdjson::dom::object>(e))
    if (member.key == key) found = JsonValue(member.value);
  return found;
}

// Keys are views into the backing, not copies. The order depends on it: a tree gives sorted keys,
// simdjson the order of first appearance, so `{"b":1,"a":2,"b":3}` lists b as 3 and then a as 2
// here, but a before b from a tree.
std::vector<std::pair<std::string_view, JsonValue>> JsonValue::members() const {
  std::vector<std::pair<std::string_view, JsonValue>> out;
  if (tree_ != nullptr) {
    if (!tree_->is_object()) return out;
    for (auto it = tree_->begin(); it != tree_->end(); ++it) out.emplace_back(it.key(), JsonValue(*it));
    return out;
  }
  const element e = parsed();
  if (e.type() != element_type::OBJECT) return out;
  for (const simdjson::dom::key_value_pair member : as<simdjson::dom::object>(e)) {
    // A repeated key replaces the earlier value in place, which keeps the keys unique for `size`
    // and for callers that walk the list.
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& m) { return m.first == member.key; });
    if (same != out.end())
      same->second = JsonValue(member.value);
    else
      out.emplace_back(member.key, JsonValue(member.value));
  }
  return out;
}

}  // namespace vorna::json
