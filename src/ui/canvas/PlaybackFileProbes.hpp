#pragma once

// What opening each recorded file found (whether it has video, the length it states), kept by
// the canvas for all its players: a new segment list (every take adds one, and the players
// come anew after it) then reads only the files it has not seen, instead of every file of the
// timeline again. A file is read again when its size or modification time has changed. The
// opening that reads a file is handed on to the clip it was opened for, whose decoder starts
// from it, so a new file is opened and its index read once before its first picture. The
// clips share the players' spare decoders (see `VideoDecoderSpares`): a player that comes
// after a take continues with the decoders of the players before it.
//
// Thread-safe: the players' threads open their lists through it at the same time.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "export/ExportSourceReaderClip.hpp"

namespace vorna {

class PlaybackFileProbes {
 public:
  // `ExportSourceReaderClip::open` of the clip, with the file read only when it is not known.
  // Throws MediaError as that does (a file that cannot be read is not kept).
  std::unique_ptr<ExportSourceReaderClip> open(const ExportSourceClip& clip);

  // How many files were read, and how many decoders are kept aside; for tests and diagnostics.
  int filesRead() const;
  std::size_t sparesKept() const { return spares_->size(); }

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    ExportSourceReaderClip::FileInfo info;
  };

  mutable std::mutex lock_;
  std::map<std::filesystem::path, Entry> entries_;  // guarded by lock_
  int filesRead_ = 0;                               // guarded by lock_
  const std::shared_ptr<VideoDecoderSpares> spares_ = std::make_shared<VideoDecoderSpares>();
};

}  // namespace vorna
