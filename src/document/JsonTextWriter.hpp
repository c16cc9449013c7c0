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

// Appends the text of `j` to `out`, growing it only when its capacity is short (a caller that
// keeps one buffer across documents writes into pages it has touched before). The same
// failures; on a string that is not UTF-8 it gives false, and `out` is then to be discarded.
bool appendJsonText(std::string& out, const Json& j);

// Appends to `out` elements [begin, end) of an array of elements that reads `indent` spaces
// deep in a document, byte for byte what `writeJsonText` writes for them there: each element
// preceded by a comma (but the first of the whole array) and a new line with its indent. The
// array's brackets are the caller's. Each element's tree is built by `element(i)` just
// before it is written and dropped just after, so a large array never has its whole tree at
// once, and separate ranges can be written on separate threads and joined in order. Failures
// as `appendJsonText`.
bool appendJsonArrayElementsText(std::string& out, std::size_t begin, std::size_t end, std::size_t indent,
                                 const std::function<Json(std::size_t)>& element);

}  // namespace vorna::json
