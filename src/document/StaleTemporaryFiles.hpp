#pragma once

// Hidden temporary files that our own writes leave when the process is killed in the middle
// (a document's atomic write, an export's render): nothing else ever removes them, so they
// are swept where they lie, at start and before an export.
//
// Only a file whose name matches our exact naming is removed, only when it is a regular file
// (not a link, a folder or anything else by that name), and only when no open file of this
// process is that file (a save or an export under way in this process). Other processes are
// not looked at: one Vorna runs per library (`SingleInstance`), and the sweeps run where no
// other of our writes can start at the same time (at start before any project opens, and
// before an export, of which one runs at a time). Failures to list or remove are passed
// over: a stray hidden file harms nothing, and the sweep runs again next time.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vorna {

// The part `<stem>` of a hidden temporary name "." + `<stem>` + `separator` + a UUID + `tail`
// (the stem may be empty); none when `name` is not so made.
std::optional<std::string_view> hiddenTemporaryStem(std::string_view name, char separator, std::string_view tail);

// Whether `name` is a temporary file of `writeFileAtomically` for one of a package's
// documents: "." + the document's name + "." + a UUID + ".tmp".
bool isDocumentTemporaryName(std::string_view name);

// Removes, from `folder` alone (not its subfolders), the stale temporary files that
// `isOurs` recognises by name (see above). Returns how many were removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder,
                                      const std::function<bool(std::string_view name)>& isOurs);

// The documents' temporary files of every package in the library's projects folder ("*.vorna"
// folders, not links) and of the package folder of the old single-autosave layout. Returns
// how many were removed.
std::size_t removeStaleDocumentTemporaries(const std::filesystem::path& projectsFolder,
                                           const std::filesystem::path& legacyAutosavePackage);

}  // namespace vorna
