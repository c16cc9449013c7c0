#pragma once

// Whether a take's file can be written where it is to go, checked before the take starts: the
// writers create their files lazily, at the first picture or sample, so a disk that is full or
// read-only would otherwise let a take start and only fail it a second or two later, after the
// workspace has added its segment.

#include <cstdint>
#include <filesystem>

namespace vorna {

// Room reserved for the first seconds of one file: a second of the largest picture the
// encoders write, with margin.
inline constexpr std::uintmax_t kRecordingStartRoomBytes = 4u << 20;

// Creates the file at `path` (which must not exist), reserves `bytes` on its disk, and removes
// it again. Throws std::system_error with the system's reason ("No space left on device",
// "Read-only file system", "Permission denied", ...) when any step fails; nothing is left at
// `path` either way. A file system that cannot reserve room ahead is taken at its word that
// the file could be created.
void checkRecordingOutput(const std::filesystem::path& path, std::uintmax_t bytes = kRecordingStartRoomBytes);

}  // namespace vorna
