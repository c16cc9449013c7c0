#pragma once

// The document text of a JSON tree, written in one pass into one buffer: pretty-printed with
// two-space indentation and keys in ascending order, byte for byte what
// `Json::dump(2, ' ', false, error_handler_t::strict)` writes (the documents on disk and the
// backup check rely on that), at a fraction of its cost.

#include <optional>
#include <string>

#include "document/Json.hpp"

namespace vorna::json {

// The text of `j`. A non-finite number throws `EncodingError`; a string that is not valid
// UTF-8 gives none, and the caller leaves that tree to nlohmann-json, whose error it reports.
std::optional<std::string> writeJsonText(const Json& j);

}  // namespace vorna::json
