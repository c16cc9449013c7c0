#include "document/Json.hpp"

#include "document/JsonTextReader.hpp"
#include "document/JsonTextWriter.hpp"

namespace vorna::json {

const char* typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "a dictionary";
    default:
      return "an unsupported value";
  }
}

void throwTypeMismatch(std::string_view expected, const Json& found) {
  throw DecodingError(DecodingError::Kind::typeMismatch,
                      "Expected to decode " + std::string(expected) + " but found " + typeName(found) + " instead.");
}

void throwDataCorrupted(const std::string& message) {
  throw DecodingError(DecodingError::Kind::dataCorrupted, message);
}

ObjectReader::ObjectReader(const Json& object, std::string_view typeName) : object_(object), typeName_(typeName) {
  if (!object_.is_object()) throwTypeMismatch("Dictionary", object_);
}

const Json* ObjectReader::find(std::string_view key) const {
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

void ObjectReader::missing(std::string_view key) const {
  throw DecodingError(DecodingError::Kind::keyNotFound,
                      "No value associated with key \"" + std::string(key) + "\" in " + std::string(typeName_) + ".");
}

void ObjectReader::nullValue(std::string_view key) const {
  throw DecodingError(DecodingError::Kind::valueNotFound, "Expected a value for key \"" + std::string(key) + "\" in " +
                                                              std::string(typeName_) + " but found null instead.");
}

void ObjectReader::rethrowWithKey(std::string_view key, const DecodingError& e) const {
  if (e.messageForm() == DecodingError::MessageForm::fixed) throw e;
  throw DecodingError(e.kind(), std::string(typeName_) + "." + std::string(key) + ": " + e.what());
}

namespace {

[[noreturn]] void throwCaseCount() {
  // Callers check this text exactly, so enclosing readers pass it on unchanged.
  throw DecodingError(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.",
                      DecodingError::MessageForm::fixed);
}

}  // namespace

SingleCase singleCase(const Json& j) {
  if (!j.is_object()) throwTypeMismatch("Dictionary", j);
  if (j.size() != 1) throwCaseCount();
  const auto it = j.begin();
  return SingleCase{it.key(), it.value()};
}

SingleCase singleCase(const Json& j, std::initializer_list<std::string_view> caseNames) {
  if (!j.is_object()) throwTypeMismatch("Dictionary", j);
  const Json* payload = nullptr;
  std::string_view name;
  for (const auto caseName : caseNames) {
    const auto it = j.find(caseName);
    if (it == j.end()) continue;
    if (payload != nullptr) throwCaseCount();
    payload = &*it;
    name = caseName;
  }
  if (payload == nullptr) throwCaseCount();
  return SingleCase{std::string(name), *payload};
}

Json makeSingleCase(std::string_view name, Json payload) {
  Json object = Json::object();
  object[std::string(name)] = std::move(payload);
  return object;
}

namespace {

// nlohmann writes a non-finite double as null; a document must never hold one.
void ensureFinite(const Json& j) {
  if (j.is_number_float()) {
    if (!std::isfinite(j.get<double>())) throw EncodingError("Unable to encode a non-finite number.");
  } else if (j.is_structured()) {
    for (const auto& element : j) ensureFinite(element);
  }
}

}  // namespace

std::string dump(const Json& j) {
  if (auto text = writeJsonText(j)) return std::move(*text);
  // A string that is not UTF-8: nlohmann-json reports it (after the non-finite check).
  ensureFinite(j);
  // nlohmann's object is an ordered std::map, so keys come out ascending.
  return j.dump(2, ' ', false, Json::error_handler_t::strict);
}

Json parse(std::string_view text) {
  if (auto tree = readJsonText(text)) return std::move(*tree);
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // a syntax error, or a number no double can hold
    throwDataCorrupted(std::string("The given data was not valid JSON. ") + e.what());
  }
}

}  // namespace vorna::json
