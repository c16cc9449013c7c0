#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "media/DecodedVideoFrame.hpp"

namespace vorna {

class MediaDemuxer;

// Decodes the first video stream of an MP4 or QuickTime file (see `MediaDemuxer`) in
// presentation order, with frame threads. The one video decoder of the application: export
// and playback both read recordings through it. Not thread-safe: one thread uses a decoder
// (its own decoding threads are internal).
//
// `seek` positions the decoder exactly: it goes back to the key frame at or before the time
// and decoding restarts there, so the frames that follow are the file's frames from that key
// frame on, in order; callers skip forward to the frame they need.
class VideoDecoder {
 public:
  // Decodes with `threadCount` frame threads (0: one per core; fewer threads hold fewer
  // pictures in memory). Throws MediaError when the file cannot be opened, has no video
  // stream or its codec cannot be opened.
  explicit VideoDecoder(const std::filesystem::path& path, int threadCount = 0);
  // Decodes the file `demuxer` has open (its index already read), so that a caller that has
  // just opened the file to look at it does not open and read it again. Throws as above.
  explicit VideoDecoder(std::unique_ptr<MediaDemuxer> demuxer, int threadCount = 0);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Restarts decoding at the last key frame at or before `seconds`. Throws MediaError.
  void seek(double seconds);
  // The decoding time of the last key frame at or before `seconds` (see
  // `MediaDemuxer::keyFrameAtOrBefore`); none when the file's index has none.
  std::optional<double> keyFrameAtOrBefore(double seconds) const;
  // The next picture; none once the stream has ended. A packet the decoder refuses is
  // skipped. Throws MediaError when the file cannot be read.
  std::optional<DecodedVideoFrame> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
