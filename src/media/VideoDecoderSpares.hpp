#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "media/VideoDecoder.hpp"

namespace vorna {

class MediaDemuxer;

// Decoders whose readers went, kept for the next file of the same format. A decoder that is
// set up and has decoded keeps its codec state and its picture buffers; a new decoder pays
// for both on its first pictures (on a 1080p take, about as long again as decoding the few
// frames a seek needs). The canvas's players let their clips go with every take and every
// new segment list, and a take's files have the format of the takes before them, so the first
// seek into a new take continues with a decoder the clips before used, on the new file.
//
// At most one decoder of each format is kept (the one set aside last), and at most
// `capacity` in all (the oldest goes first). A kept decoder holds no file. Thread-safe.
class VideoDecoderSpares {
 public:
  explicit VideoDecoderSpares(std::size_t capacity = 2);
  ~VideoDecoderSpares();
  VideoDecoderSpares(const VideoDecoderSpares&) = delete;
  VideoDecoderSpares& operator=(const VideoDecoderSpares&) = delete;

  void setAside(std::unique_ptr<VideoDecoder> decoder);
  // A kept decoder that decodes `demuxer`'s file as a decoder opened on it would, taken out
  // of the spares and continuing with that file (moved out of `demuxer`); none when no kept
  // decoder can, and then `demuxer` is left as it was.
  std::unique_ptr<VideoDecoder> takeFor(std::unique_ptr<MediaDemuxer>& demuxer);

  // How many decoders are kept; for tests and diagnostics.
  std::size_t size() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<VideoDecoder>> kept_;  // guarded by lock_; oldest first
};

}  // namespace vorna
