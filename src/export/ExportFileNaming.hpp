#pragma once

// Names of exported files. An export never overwrites an existing file: the chosen name
// takes a "_NN" suffix (then a random one) when the folder already holds it.
//
// All three functions are called on the main thread by the export run; only
// uniqueExportURL touches the file system (one existence test per candidate name).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "document/Date.hpp"

namespace vorna {

// "vorna_" and the local calendar day of `date` as yyyy_MM_dd, e.g. "vorna_2026_12_12".
std::string defaultExportBaseName(Date date);

// Cleans a typed name: drops the extension, then cleanedExportName. None when nothing
// remains.
std::optional<std::string> sanitizedExportBaseName(const std::optional<std::string>& text);

// The character cleaning of a name, without touching full stops: every path and
// shell-special character and every Unicode control, format, line or paragraph separator
// character (newlines, direction overrides, zero-width characters) becomes "-", then Unicode
// white space is trimmed at both ends. None when nothing remains. A cleaned name comes out as
// it went in.
std::optional<std::string> cleanedExportName(const std::string& text);

// The stem of chunk `number` (counted from 1): base + "_chunk" + at least two digits. A base
// too long for a file name is clipped first (at a character boundary), so the chunk number
// always stays.
std::string exportChunkStem(const std::string& baseName, int number);

// The longest name a file in `folder` may have, in bytes (255 when the folder cannot tell).
std::size_t exportFileNameLimit(const std::filesystem::path& folder);

// The longest start of the UTF-8 `name` of at most `bytes` bytes that does not cut a
// character in two.
std::string clippedExportName(const std::string& name, std::size_t bytes);

// The file to write in `folder` for `baseName`, a cleaned base name or chunk stem
// (cleanedExportName once more, which keeps every full stop; the default name when it cleans
// to nothing), clipped at a character boundary so that it still fits the folder's name limit
// with "_" + eight characters + ".mp4": base.mp4, else base_01.mp4 ... base_999.mp4, the
// first that does not exist (file or folder), else base_ and eight random upper-case hex
// digits. Never fails; a missing folder gives the first candidate.
std::filesystem::path uniqueExportURL(const std::filesystem::path& folder, const std::string& baseName);

}  // namespace vorna
