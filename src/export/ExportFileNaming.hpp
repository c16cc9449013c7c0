#pragma once

// Names of exported files. An export never overwrites an existing file: the chosen name
// takes a "_NN" suffix (then a random one) when the folder already holds it.
//
// All three functions are called on the main thread by the export run; only
// uniqueExportURL touches the file system (one existence test per candidate name).

#include <filesystem>
#include <optional>
#include <string>

#include "document/Date.hpp"

namespace vorna {

// "vorna_" and the local calendar day of `date` as yyyy_MM_dd, e.g. "vorna_2026_12_12".
std::string defaultExportBaseName(Date date);

// Cleans a typed name: drops the extension, turns every path, shell-special, newline and
// control character into "-", and trims white space at both ends. None when nothing remains.
std::optional<std::string> sanitizedExportBaseName(const std::optional<std::string>& text);

// The stem of chunk `number` (counted from 1): base + "_chunk" + at least two digits.
std::string exportChunkStem(const std::string& baseName, int number);

// The file to write in `folder` for `baseName` (cleaned once more; the default name when it
// cleans to nothing): base.mp4, else base_01.mp4 ... base_999.mp4, the first that does not
// exist (file or folder), else base_ and eight random upper-case hex digits. Never fails; a
// missing folder gives the first candidate.
std::filesystem::path uniqueExportURL(const std::filesystem::path& folder, const std::string& baseName);

}  // namespace vorna
