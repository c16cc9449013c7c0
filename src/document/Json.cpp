#include "document/Json.hpp"

#include <new>

// GCC 12 reports false dangling pointers inside simdjson's inlined parsing code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include <simdjson.h>
#pragma GCC diagnostic pop

#include "document/JsonTextWriter.hpp"

namespace vorna::json {

const char* typeName(JsonValue value) {
  switch (value.type()) {
    case JsonValue::Type::null:
      return "null";
    case JsonValue::Type::boolean:
      return "a boolean";
    case JsonValue::Type::signedInteger:
    case JsonValue::Type::unsignedInteger:
    case JsonValue::Type::floating:
      return "a number";
    case JsonValue::Type::string:
      return "a string";
    case JsonValue::Type::array:
      return "an array";
    case JsonValue::Type::object:
      return "a dictionary";
    default:
      return "an unsupported value";
  }
}

void throwTypeMismatch(std::string_view expected, JsonValue found) {
  throw DecodingError(DecodingError::Kind::typeMismatch,
                      "Expected to decode " + std::string(expected) + " but found " + typeName(found) + " instead.");
}

void throwDataCorrupted(const std::string& message) {
  throw DecodingError(DecodingError::Kind::dataCorrupted, message);
}

ObjectReader::ObjectReader(JsonValue object, std::string_view typeName) : object_(object), typeName_(typeName) {
  if (!object_.isObject()) throwTypeMismatch("Dictionary", object_);
}

std::optional<JsonValue> ObjectReader::find(std::string_view key) const { return object_.find(key); }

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

SingleCase singleCase(JsonValue j) {
  if (!j.isObject()) throwTypeMismatch("Dictionary", j);
  const auto members = j.members();
  if (members.size() != 1) throwCaseCount();
  return SingleCase{std::string(members.front().first), members.front().second};
}

SingleCase singleCase(JsonValue j, std::initializer_list<std::string_view> caseNames) {
  if (!j.isObject()) throwTypeMismatch("Dictionary", j);
  std::optional<JsonValue> payload;
  std::string_view name;
  for (const auto caseName : caseNames) {
    auto found = j.find(caseName);
    if (!found) continue;
    if (payload) throwCaseCount();
    payload = found;
    name = caseName;
  }
  if (!payload) throwCaseCount();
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
  std::string text;
  dump(j, text);
  return text;
}

void dump(const Json& j, std::string& out) {
  out.clear();
  if (appendJsonText(out, j)) return;
  // A string that is not UTF-8: nlohmann-json reports it (after the non-finite check).
  ensureFinite(j);
  // nlohmann's object is an ordered std::map, so keys come out ascending.
  out = j.dump(2, ' ', false, Json::error_handler_t::strict);
}

void checkDocumentDepth(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  const char* at = text.data();
  const char* const end = at + text.size();
  for (; at < end; ++at) {
    const char c = *at;
    if (inString) {
      if (c == '\\') {
        ++at;  // the escaped character, whatever it is
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaximumDocumentDepth)
        throwDataCorrupted("The data nests values more than " + std::to_string(kMaximumDocumentDepth) +
                           " levels deep, deeper than any project document.");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

void throwOutOfMemory() { throwDataCorrupted(kOutOfMemoryText); }

Json parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // a syntax error, or a number no double can hold
    throwDataCorrupted(std::string("The given data was not valid JSON. ") + e.what());
  }
}

void readDocumentText(std::string_view text, const std::function<void(JsonValue)>& decode) {
  checkDocumentDepth(text);
  try {
    // simdjson reads the text into one flat buffer, which spares the building and freeing of
    // a tree. Text it refuses (not JSON, or JSON it does not take: integers beyond 64 bits, a
    // NUL byte, where nlohmann-json stops reading) is read by `parse`, whose tree or error
    // then stands. When simdjson has no memory for the text, nlohmann-json is not tried: its
    // tree takes more still, and a tree that fails to grow cannot always be freed (its
    // destructor allocates, and a failure there ends the process).
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    if (padded.size() != text.size()) throwOutOfMemory();  // the copy could not be made
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(padded).get(root);
    if (error == simdjson::MEMALLOC) throwOutOfMemory();
    std::optional<Json> tree;
    if (error != simdjson::SUCCESS) tree = parse(text);
    try {
      if (!tree)
        decode(JsonValue(root));
      else
        decode(*tree);
    } catch (const Json::exception& e) {
      throwDataCorrupted(std::string("The data could not be read. ") + e.what());
    }
  } catch (const std::bad_alloc&) {
    throwOutOfMemory();
  }
}

}  // namespace vorna::json
