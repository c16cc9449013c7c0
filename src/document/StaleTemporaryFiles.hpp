#pragma once

// Hidden temporary files that our own writes leave when the process is killed in the middle
// (a document's atomic write, an export's render): nothing else ever removes them, so they
// are swept where they lie, at start and before an export.
//
// Only a file whose name matches our exact naming is removed, only when it is a regular file
// (not a link, a folder or anything else by that name), and only when no writer holds it:
// - a file that this process holds open is kept (a save or an export under way here);
// - a file that any process holds locked is kept (see HeldTemporaryFile.hpp: a render of
//   another Vorna, with another library, into the same export folder);
// - a file on a file system without such locks is kept until it is `kUnlockableStaleAge` old.
// The sweep locks what it removes until it is gone, so a writer that creates a file by the
// same name meanwhile sees it taken. Failures to list, lock or remove are passed over: a stray
// hidden file harms nothing, and the sweep runs again next time.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vorna {

// How long a temporary file that cannot be locked is left alone since its last change: a
// render or a save writes to its file all the time, and a render's file waits unchanged only
// while its sound is added (minutes at most).
inline constexpr std::chrono::hours kUnlockableStaleAge{1};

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
