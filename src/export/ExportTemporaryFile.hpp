#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vorna {

// The hidden temporary file beside `destination` that a render writes before its result is
// moved into place: "." + the destination's name without extension + "-" + a new UUID +
// `suffix` + `extension`, in the destination's folder. A new UUID every call, so names never
// repeat. When the name would be longer than the folder's file system allows, the
// destination's part is shortened (at a character boundary), so a long export name never
// makes the render fail.
std::filesystem::path exportTemporaryURL(const std::filesystem::path& destination, std::string_view suffix,
                                         std::string_view extension = ".mp4");

// Whether `name` is such a file's name with one of the renderer's suffixes: "." + a name
// (possibly empty) + "-" + a UUID + "-rendering.mp4", "-muxing.mp4" or "-sound.spool" (the
// sound held for the last step, see PacketSpool).
bool isExportTemporaryName(std::string_view name);

// Removes the stale ones from `folder` (see StaleTemporaryFiles.hpp: regular files only, none
// that a writer holds, in this process or another). A render holds its files with
// `HeldTemporaryFile` from their creation until they are moved into place or removed. Returns
// how many were removed.
std::size_t removeStaleExportTemporaries(const std::filesystem::path& folder);

}  // namespace vorna
