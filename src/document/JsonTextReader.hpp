#pragma once

// A fast reader of the document text the JSON layer writes. It builds exactly the tree
// nlohmann-json's parser builds (the same number kinds, the last of repeated keys winning),
// but only for plain text: anything it does not read with certainty (a surrogate pair, a
// number at the edge of its type's range, a byte-order mark, a NUL byte, which nlohmann-json
// takes for the end of the text, nesting deeper than documents go, any syntax error) gives
// none, and the caller leaves the text to nlohmann-json, whose tree or error then stands.
// It never accepts a text that nlohmann-json refuses.

#include <optional>
#include <string_view>

#include "document/Json.hpp"

namespace vorna::json {

std::optional<Json> readJsonText(std::string_view text);

}  // namespace vorna::json
