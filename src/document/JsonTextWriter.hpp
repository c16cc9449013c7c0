#pragma once

// The document text of a JSON tree, written in one pass into one buffer: pretty-printed with
// two-space indentation and keys in ascending order, byte for byte what
// `Json::dump(2, ' ', false, error_handler_t::strict)` writes (the documents on disk and the
// backup check rely on that), at a fraction of its cost.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "document/Json.hpp"

namespace vorna::json {

// The text of `j`. A non-finite number throws `EncodingError`; a string that is not valid
// UTF-8 gives none, and the caller leaves that tree to nlohmann-json, whose error it reports.
std::optional<std::string> writeJsonText(const Json& j);

// Appends to `out` the text of an array of `count` elements as it reads `indent` spaces deep
// in a document, byte for byte what `writeJsonText` writes for it there. Each element's tree
// is built by `element(i)` just before it is written and dropped just after, so that a large
// array never has its whole tree at once. A non-finite number throws `EncodingError`; a
// string that is not UTF-8 gives false, and `out` is then to be discarded.
bool appendJsonArrayText(std::string& out, std::size_t count, std::size_t indent,
                         const std::function<Json(std::size_t)>& element);

}  // namespace vorna::json
