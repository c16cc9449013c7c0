#pragma once

#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna::ff {

// The decoding loop that every decoder shares: the next frame of `decoder`, fed with packets
// while it asks for more, and drained once the input has ended.
//
// `feed()` sends the decoder one packet (or skips one it rejects) and answers 0; AVERROR_EOF
// when the input has ended; AVERROR(EAGAIN) when no packet is ready yet; or another error.
// `next` answers 0 with the frame in `frame`; AVERROR_EOF once the decoder has given its last
// frame (and from then on, until `restart`); AVERROR(EAGAIN) when `feed` had nothing ready; or
// the error of the decoder or of `feed`.
class DecodeLoop {
 public:
  template <class Feed>
  int next(AVCodecContext* decoder, AVFrame* frame, Feed&& feed) {
    if (ended_) return AVERROR_EOF;
    while (true) {
      const int received = avcodec_receive_frame(decoder, frame);
      if (received == 0) return 0;
      if (received == AVERROR_EOF) {
        ended_ = true;
        return AVERROR_EOF;
      }
      if (received != AVERROR(EAGAIN)) return received;
      if (draining_) {
        // EAGAIN after the end was sent: nothing more will come.
        ended_ = true;
        return AVERROR_EOF;
      }
      const int fed = feed();
      if (fed == AVERROR_EOF) {
        draining_ = true;
        avcodec_send_packet(decoder, nullptr);
      } else if (fed < 0) {
        return fed;
      }
    }
  }

  // After the decoder was flushed (a seek): decoding starts over.
  void restart() {
    draining_ = false;
    ended_ = false;
  }

 private:
  bool draining_ = false;  // the end of the input was sent to the decoder
  bool ended_ = false;     // the decoder gave its last frame
};

}  // namespace vorna::ff
