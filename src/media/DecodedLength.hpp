#pragma once

#include <filesystem>
#include <optional>

namespace vorna {

// How far a recorded file plays: the end, in seconds of the file's own timeline, of the last
// picture of its first video stream that decodes (or, in a file without video, of the last
// sound of its first audio stream). Meant for files whose writer was cut off (a killed
// process): only samples whose bytes are all in the file count, and the tail from the last
// key frame before them is decoded to find where the last one that decodes ends. A picture
// lasts `pictureLength` seconds (the writer's frame length), whatever its sample says: the
// last whole sample of a cut-off file may wait long for a successor the file lacks.
//
// None when the file was read and holds no such media: it does not open as MP4 or QuickTime
// (see `MediaDemuxer`), has no such stream, or nothing of it decodes, and it holds no recorded
// fragment or media data either. Throws MediaError, with its `systemError`, when the file
// could not be read (the system refused or failed to open or read it: EACCES, EIO), which
// says nothing of what it holds; and MediaError with the cause `kDamagedMediaFileText` when
// the file holds recorded fragments or media data but does not open or decode (a damaged
// index, a damaged fragment), whose earlier pictures may still play. Blocking, any thread;
// reads only the file, and no more of it than its index and its last second or so (and, for
// a file that does not open, the headers of its top-level boxes).
std::optional<double> decodedMediaLength(const std::filesystem::path& file, double pictureLength);

inline constexpr const char* kDamagedMediaFileText = "It is damaged";

}  // namespace vorna
