#include "document/WorkspaceSummaryDocument.hpp"

// GCC 12 reports false dangling pointers inside simdjson's inlined parsing code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include <simdjson.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <new>
#include <string>

#include "document/ListingStop.hpp"

namespace vorna {

namespace {

using json::Json;

// A value of simdjson's tree as the JSON layer's value, with the number kinds nlohmann's
// parser gives (a non-negative integer is unsigned) and a repeated key read as its last value.
// The element as `T`, whose type the caller has checked.
template <class T>
T as(simdjson::dom::element element) {
  T value{};
  if (element.get(value) != simdjson::SUCCESS) json::throwDataCorrupted("The given data was not valid JSON.");
  return value;
}

Json toJson(simdjson::dom::element element) {
  switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
      Json array = Json::array();
      for (simdjson::dom::element item : as<simdjson::dom::array>(element)) array.push_back(toJson(item));
      return array;
    }
    case simdjson::dom::element_type::OBJECT: {
      Json object = Json::object();
      for (simdjson::dom::key_value_pair member : as<simdjson::dom::object>(element))
        object[std::string(member.key)] = toJson(member.value);
      return object;
    }
    case simdjson::dom::element_type::INT64: {
      const auto value = as<std::int64_t>(element);
      if (value >= 0) return static_cast<std::uint64_t>(value);
      return value;
    }
    case simdjson::dom::element_type::UINT64:
      return as<std::uint64_t>(element);
    case simdjson::dom::element_type::DOUBLE:
      return as<double>(element);
    case simdjson::dom::element_type::STRING:
      return std::string(as<std::string_view>(element));
    case simdjson::dom::element_type::BOOL:
      return as<bool>(element);
    case simdjson::dom::element_type::NULL_VALUE:
      return nullptr;
  }
  return nullptr;
}

// The timeline object with an empty array in place of its "actions" when they are an array.
Json timelineWithoutActions(simdjson::dom::object timeline) {
  Json object = Json::object();
  for (simdjson::dom::key_value_pair member : timeline) {
    const bool skipped = member.key == "actions" && member.value.type() == simdjson::dom::element_type::ARRAY;
    object[std::string(member.key)] = skipped ? Json::array() : toJson(member.value);
  }
  return object;
}

}  // namespace

struct WorkspaceSummaryReader::Parser {
  simdjson::dom::parser parser;
  std::string padded;  // the text with the zeroed padding simdjson reads past its end
};

WorkspaceSummaryReader::WorkspaceSummaryReader() : parser_(std::make_unique<Parser>()) {}
WorkspaceSummaryReader::~WorkspaceSummaryReader() = default;

WorkspaceAutosaveSnapshot WorkspaceSummaryReader::decode(std::string_view text) {
  try {
    parser_->padded.assign(text);
  } catch (const std::bad_alloc&) {
    json::throwOutOfMemory();
  }
  return decodeBuffer(text.size());
}

WorkspaceAutosaveSnapshot WorkspaceSummaryReader::decodeFile(const FileSystem& fileSystem,
                                                             const std::filesystem::path& path) {
  try {
    fileSystem.readFileInto(path, parser_->padded);
  } catch (const std::bad_alloc&) {
    json::throwOutOfMemory();
  }
  throwIfStopped();
  return decodeBuffer(parser_->padded.size());
}

void WorkspaceSummaryReader::throwIfStopped() const {
  if (stop_.stop_requested()) throw ListingStopped();
}

WorkspaceAutosaveSnapshot WorkspaceSummaryReader::decodeBuffer(std::size_t size) {
  try {
    return decodeBufferAsIs(size);
  } catch (const std::bad_alloc&) {
    json::throwOutOfMemory();
  }
}

WorkspaceAutosaveSnapshot WorkspaceSummaryReader::decodeBufferAsIs(std::size_t size) {
  std::string& padded = parser_->padded;
  // Nesting is bounded before simdjson builds anything, as in the full reader (and before the
  // buffer grows for the padding).
  json::checkDocumentDepth(std::string_view(padded.data(), size));
  throwIfStopped();
  padded.resize(size);
  padded.append(simdjson::SIMDJSON_PADDING, '\0');
  const std::string_view text(padded.data(), size);
  simdjson::dom::element root;
  const simdjson::error_code error = parser_->parser.parse(padded.data(), size, false).get(root);
  // Without memory for this text the full reader has none either (see `readDocumentText`).
  if (error == simdjson::MEMALLOC) json::throwOutOfMemory();
  throwIfStopped();
  if (error != simdjson::SUCCESS) {
    // Text this reader refuses (not JSON, or numbers beyond 64 bits, which JSON allows) is
    // judged by the full reader, so that a damaged document fails with its usual error.
    WorkspaceAutosaveSnapshot snapshot = json::decodeDocument<WorkspaceAutosaveSnapshot>(text);
    snapshot.timeline.actions.clear();
    return snapshot;
  }
  simdjson::dom::object top;
  if (root.get(top) != simdjson::SUCCESS) return json::decodeValue<WorkspaceAutosaveSnapshot>(toJson(root));

  Json workspace = Json::object();
  for (simdjson::dom::key_value_pair member : top) {
    simdjson::dom::object timeline;
    const bool isTimeline = member.key == "timeline" && member.value.get(timeline) == simdjson::SUCCESS;
    workspace[std::string(member.key)] = isTimeline ? timelineWithoutActions(timeline) : toJson(member.value);
  }
  return json::decodeValue<WorkspaceAutosaveSnapshot>(workspace);
}

WorkspaceAutosaveSnapshot decodeWorkspaceSummaryDocument(std::string_view text) {
  return WorkspaceSummaryReader().decode(text);
}

}  // namespace vorna
