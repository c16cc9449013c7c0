#include "ui/canvas/PlaybackFileProbes.hpp"

#include <system_error>

namespace vorna {

std::unique_ptr<ExportSourceReaderClip> PlaybackFileProbes::open(const ExportSourceClip& clip) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(clip.url, error);
  const std::filesystem::file_time_type modified =
      error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(clip.url, error);
  if (!error) {
    std::lock_guard guard(lock_);
    const auto known = entries_.find(clip.url);
    if (known != entries_.end() && known->second.size == size && known->second.modified == modified)
      return ExportSourceReaderClip::open(clip, known->second.info, nullptr, spares_);
  }
  // Read outside the lock: the other slot's thread opens its own files meanwhile.
  // The file opened here is the one the clip decodes from: its index is read once. The decoder
  // learns the rest from the stream, so the opening decodes nothing.
  auto opened = std::make_unique<MediaDemuxer>(clip.url, MediaDemuxer::Reading::indexOnly);
  const ExportSourceReaderClip::FileInfo info = ExportSourceReaderClip::probe(*opened);
  {
    std::lock_guard guard(lock_);
    ++filesRead_;
    if (!error) entries_[clip.url] = Entry{size, modified, info};
  }
  return ExportSourceReaderClip::open(clip, info, std::move(opened), spares_);
}

int PlaybackFileProbes::filesRead() const {
  std::lock_guard guard(lock_);
  return filesRead_;
}

}  // namespace vorna
