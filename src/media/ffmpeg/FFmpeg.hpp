#pragma once

// FFmpeg inside the media library: RAII owners for its handles, error checks and the mapping
// of our own types to FFmpeg's. Included only by src/media .cpp files; nothing here crosses
// the library's boundary.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <system_error>

#include "media/AudioSamples.hpp"
#include "media/MediaRational.hpp"
#include "media/PixelFormat.hpp"

namespace vorna::ff {

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AudioFifoDeleter {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// An output format context. Closes the file when it is still open, then frees the context.
struct OutputContextDeleter {
  void operator()(AVFormatContext* c) const {
    if (c == nullptr) return;
    if (c->pb != nullptr && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};

// An input format context opened with avformat_open_input.
struct InputContextDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecParameters = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;
using Sws = std::unique_ptr<SwsContext, SwsDeleter>;
using Swr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

std::string errorText(int code);
// Throws MediaError "<what>: <FFmpeg's text>" when `code` is negative (with its system error,
// `systemErrorOf`); returns it otherwise.
int check(int code, const std::string& what);
// The system's failure that FFmpeg's `code` passes on: a file's bytes refused or not given or
// taken (AVERROR(EACCES), AVERROR(EIO), AVERROR(ENOMEM), AVERROR(ENOSPC), ...). Empty for
// FFmpeg's own codes, for the errno codes it also uses for findings of its own (EINVAL,
// EPERM), and for codes that are no error.
std::error_code systemErrorOf(int code);
// Throws MediaError when an allocation returned null.
template <class T>
T* checkAlloc(T* pointer, const std::string& what);

// Keeps FFmpeg's own messages to errors: encoders otherwise print statistics on every close.
// Called by the media library before it opens a codec; process-wide, idempotent.
void limitLogging();

Frame allocFrame();
Packet allocPacket();

AVPixelFormat toAV(PixelFormat format);
AVSampleFormat toAV(SampleFormat format);
inline AVRational toAV(MediaRational r) { return AVRational{r.num, r.den}; }
inline MediaRational fromAV(AVRational r) { return MediaRational{r.num, r.den}; }

// A swresample context from `in` to `out` (default channel layouts), initialised.
Swr makeResampler(const AudioFormat& in, const AudioFormat& out);

// An opened decoder for `stream`, its packet time base set. `frameThreads` decodes with
// `threadCount` frame threads (0: one per core). `what` names the file in error messages.
CodecContext openDecoder(const AVStream* stream, bool frameThreads, const std::string& what, int threadCount = 0);

}  // namespace vorna::ff

#include "media/MediaError.hpp"

namespace vorna::ff {
template <class T>
T* checkAlloc(T* pointer, const std::string& what) {
  if (pointer == nullptr) throw MediaError(what + ": out of memory");
  return pointer;
}
}  // namespace vorna::ff
