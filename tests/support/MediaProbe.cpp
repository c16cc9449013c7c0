/*
 * Reads media files back for tests in two ways: through FFmpeg for stream facts, pictures and
 * sound, and by walking the raw MP4 boxes for their order and sizes. The decoding functions open
 * the file, choose a stream, open its decoder and pump packets through it, flushing at the end so
 * that frames the decoder held back come out too. Pictures kept for the caller pass through a
 * FrameConverter, which reuses its scaler and row buffer from frame to frame. Each call opens the
 * file afresh, so nothing is shared between calls.
 */
#include "support/MediaProbe.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "support/FFmpegHandles.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace vorna::test {

namespace {

ff::Input openInput(const std::filesystem::path& path) {
  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input frees the context itself and leaves the pointer null, so
  // nothing is left to close when the check throws.
  ff::check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), ("open " + path.string()).c_str());
  ff::Input in(raw);
  ff::check(avformat_find_stream_info(in.get(), nullptr), "stream info");
  return in;
}

// Converts a timestamp in units of `base` to seconds: 512 at 1/15360 gives about 0.0333. An unset
// timestamp becomes 0, which callers cannot tell from a real zero.
double seconds(std::int64_t value, AVRational base) {
  if (value == AV_NOPTS_VALUE) return 0;
  return static_cast<double>(value) * av_q2d(base);
}

// FFmpeg's name lookups return null for values they do not know, and a std::string must not be
// built from null.
std::string nameOr(const char* name) { return name != nullptr ? name : ""; }

ff::Codec openDecoder(AVStream* stream) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) throw std::runtime_error("no decoder");
  ff::Codec codec(avcodec_alloc_context3(decoder));
  ff::check(avcodec_parameters_to_context(codec.get(), stream->codecpar), "decoder parameters");
  // Tells the decoder the unit of the packet timestamps, which it needs to move a timestamp
  // forward when it trims leading audio samples.
  codec->pkt_timebase = stream->time_base;
  ff::check(avcodec_open2(codec.get(), decoder, nullptr), "open decoder");
  return codec;
}

// Feeds every packet of `streamIndex` to `codec` and hands each decoded frame to `onFrame`.
template <class OnFrame>
void decodeStream(AVFormatContext* in, int streamIndex, AVCodecContext* codec, OnFrame onFrame) {
  ff::Packet packet(av_packet_alloc());
  ff::Frame frame(av_frame_alloc());
  // Takes out all the frames that are ready; "needs more input", end of stream and a decoding
  // error all end the loop. The one frame is reused, so `onFrame` must copy whatever it wants to
  // keep.
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame.get()) == 0) {
      onFrame(frame.get());
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(in, packet.get()) >= 0) {
    if (packet->stream_index == streamIndex) {
      ff::check(avcodec_send_packet(codec, packet.get()), "send packet");
      // Emptying the decoder after each packet leaves it room for the next one, so the send above
      // does not fail merely because output is waiting.
      drain();
    }
    av_packet_unref(packet.get());
  }
  // A null packet starts the flush: frames held back for reordering or delay are released, and
  // without it the last pictures could be missing.
  avcodec_send_packet(codec, nullptr);
  drain();
}

// Walks the top-level boxes and lets whichever of the two comes first decide. A file with neither,
// or with a header that cannot be read, gives false.
bool moovBeforeMdat(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t offset = 0;
  while (in) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) return false;
    // Box sizes are big-endian and include the header: bytes 00 00 00 20 mean 32, so the next box
    // starts 32 bytes after this one.
    std::uint64_t size = (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    const std::string type(reinterpret_cast<char*>(header + 4), 4);
    if (type == "moov") return true;
    if (type == "mdat") return false;
    // A size of 1 means that the real size follows the type as a 64-bit number.
    if (size == 1) {
      unsigned char large[8];
      if (!in.read(reinterpret_cast<char*>(large), 8)) return false;
      size = 0;
      for (unsigned char b : large) size = (size << 8) | b;
    }
    // A box smaller than its own header would stall the walk or make it read inside the box; this
    // also covers size 0, a box that runs to the end of the file.
    if (size < 8) return false;
    offset += size;
    in.seekg(static_cast<std::streamoff>(offset));
  }
  return false;
}

}  // namespace

MediaInfo probeMedia(const std::filesystem::path& path) {
  ff::Input in = openInput(path);
  MediaInfo info;
  info.formatName = nameOr(in->iformat->name);
  // The container's duration is counted in AV_TIME_BASE units, which are microseconds, not in a
  // stream's time base.
  info.duration = in->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(in->duration) / AV_TIME_BASE;
  info.faststart = moovBeforeMdat(path);

  // The first stream of each kind is the one reported; -1 means none was found and matches no
  // packet below.
  int videoIndex = -1;
  int audioIndex = -1;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* st = in->streams[i];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
      videoIndex = static_cast<int>(i);
      VideoStreamInfo v;
      v.codec = nameOr(avcodec_get_name(par->codec_id));
      v.profile = nameOr(avcodec_profile_name(par->codec_id, par->profile));
      v.width = par->width;
      v.height = par->height;
      // An unknown average rate is stored as 0/0, so the denominator is checked before dividing.
      v.frameRate = st->avg_frame_rate.den != 0 ? av_q2d(st->avg_frame_rate) : 0;
      v.duration = seconds(st->duration, st->time_base);
      v.bitRate = par->bit_rate;
      v.colorPrimaries = nameOr(av_color_primaries_name(par->color_primaries));
      v.colorTransfer = nameOr(av_color_transfer_name(par->color_trc));
      v.colorSpace = nameOr(av_color_space_name(par->color_space));
      v.colorRange = nameOr(av_color_range_name(par->color_range));
      v.timeBaseDen = st->time_base.den;
      info.video = v;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
      audioIndex = static_cast<int>(i);
      AudioStreamInfo a;
      a.codec = nameOr(avcodec_get_name(par->codec_id));
      a.sampleRate = par->sample_rate;
      a.channels = par->ch_layout.nb_channels;
      a.bitRate = par->bit_rate;
      a.duration = seconds(st->duration, st->time_base);
      info.audio = a;
    }
  }

  // Count packets and collect key frames and start times in one pass.
  ff::Packet packet(av_packet_alloc());
  // startTime begins at 0, so a plain minimum would never rise to a first timestamp of, say, 0.5.
  // These flags let the first packet replace the default.
  bool videoStartSeen = false;
  bool audioStartSeen = false;
  while (av_read_frame(in.get(), packet.get()) >= 0) {
    AVStream* st = in->streams[packet->stream_index];
    const double pts = seconds(packet->pts, st->time_base);
    // An index is set only together with its optional, so a match means that info.video holds a
    // value.
    if (packet->stream_index == videoIndex) {
      ++info.video->frameCount;
      if (packet->flags & AV_PKT_FLAG_KEY) info.video->keyFrameTimes.push_back(pts);
      // Packets arrive in decoding order, and with B-frames the earliest picture need not come
      // first, so the minimum is kept.
      if (!videoStartSeen || pts < info.video->startTime) info.video->startTime = pts;
      videoStartSeen = true;
    } else if (packet->stream_index == audioIndex) {
      if (!audioStartSeen || pts < info.audio->startTime) info.audio->startTime = pts;
      audioStartSeen = true;
    }
    av_packet_unref(packet.get());
  }
  return info;
}

namespace {

// A decoded picture as RGB and luma, with its presentation time.
struct FrameConverter {
  // Borrowed from the open input, so the converter may be called only while that input lives, that
  // is, inside decodeVideo's callback.
  AVStream* stream;
  ff::Sws sws;
  std::vector<std::uint8_t> padded;

  DecodedFrame operator()(AVFrame* f) {
    DecodedFrame out;
    out.width = f->width;
    out.height = f->height;
    out.time = seconds(f->best_effort_timestamp, stream->time_base);
    out.rgb.resize(static_cast<std::size_t>(f->width) * f->height * 3);
    out.luma.resize(static_cast<std::size_t>(f->width) * f->height);
    // sws_getCachedContext takes over the old context and either returns it, when size and format
    // are unchanged, or frees it and makes a new one. Hence release() and not get(), which would
    // leave two owners.
    sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
    // libswscale writes whole vector blocks: rows are padded as VideoFrame pads them, and
    // copied out tightly afterwards.
    constexpr int kAlignment = 64;
    const int rowBytes = f->width * 3;
    // Rounds the row up to a multiple of 64: a width of 108 needs 324 bytes and gets a stride of
    // 384.
    const int stride = (rowBytes + kAlignment - 1) / kAlignment * kAlignment;
    padded.resize(static_cast<std::size_t>(stride) * f->height + kAlignment);
    std::uint8_t* dst[1] = {padded.data()};
    int dstStride[1] = {stride};
    sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    for (int y = 0; y < f->height; ++y)
      std::copy_n(padded.data() + static_cast<std::size_t>(y) * stride, rowBytes,
                  out.rgb.data() + static_cast<std::size_t>(y) * rowBytes);
    // These formats keep 8-bit luma in plane 0, so it is copied as stored, without range
    // conversion. Rows are copied one by one because linesize may exceed the width.
    if (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P || f->format == AV_PIX_FMT_YUV422P ||
        f->format == AV_PIX_FMT_YUV444P) {
      for (int y = 0; y < f->height; ++y)
        std::copy_n(f->data[0] + y * f->linesize[0], f->width,
                    out.luma.data() + static_cast<std::size_t>(y) * f->width);
    } else {
      // Other formats get luma computed from the RGB copy. The weights 54, 183 and 19 add up to
      // 256, so the shift by 8 brings white (255, 255, 255) back to exactly 255.
      for (std::size_t i = 0; i < out.luma.size(); ++i)
        out.luma[i] =
            static_cast<std::uint8_t>((out.rgb[i * 3] * 54 + out.rgb[i * 3 + 1] * 183 + out.rgb[i * 3 + 2] * 19) >> 8);
    }
    return out;
  }
};

// Decodes every picture of the file's video stream and hands each to `onFrame` with its stream.
template <class OnFrame>
void decodeVideo(const std::filesystem::path& path, OnFrame onFrame) {
  ff::Input in = openInput(path);
  const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ff::check(index, "find video stream");
  AVStream* stream = in->streams[index];
  ff::Codec codec = openDecoder(stream);
  // `stream` belongs to `in`, which closes when this function returns, so callbacks must not use
  // the pointer later.
  decodeStream(in.get(), index, codec.get(), [&](AVFrame* f) { onFrame(f, stream); });
}

}  // namespace

std::vector<DecodedFrame> decodeVideoFrames(const std::filesystem::path& path) {
  std::vector<DecodedFrame> frames;
  std::optional<FrameConverter> convert;
  decodeVideo(path, [&](AVFrame* f, AVStream* stream) {
    // The stream is known only once decoding has begun, so the converter is made at the first
    // picture and then reused.
    if (!convert) convert.emplace(FrameConverter{stream, {}, {}});
    frames.push_back((*convert)(f));
  });
  return frames;
}

std::vector<double> decodeVideoFrameTimes(const std::filesystem::path& path) {
  std::vector<double> times;
  decodeVideo(path, [&](AVFrame* f, AVStream* stream) {
    times.push_back(seconds(f->best_effort_timestamp, stream->time_base));
  });
  return times;
}

// Runs its own packet loop because decodeStream throws on a refused packet, while here the times
// gathered so far must be returned.
std::vector<double> playableVideoFrameTimes(const std::filesystem::path& path) {
  std::vector<double> times;
  try {
    ff::Input in = openInput(path);
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ff::check(index, "find video stream");
    AVStream* stream = in->streams[index];
    ff::Codec codec = openDecoder(stream);
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    const auto drain = [&] {
      while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
        times.push_back(seconds(frame->best_effort_timestamp, stream->time_base));
        av_frame_unref(frame.get());
      }
    };
    // A packet the decoder refuses (a file cut off inside it) ends what plays: the pictures
    // decoded before it are shown.
    while (av_read_frame(in.get(), packet.get()) >= 0) {
      // The && keeps packets of other streams away from the decoder. The result is stored so that
      // the packet is released before the loop can end.
      const bool refused = packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) < 0;
      av_packet_unref(packet.get());
      if (refused) break;
      drain();
    }
    // The flush also runs after a refusal, so pictures accepted earlier but still held in the
    // decoder are counted.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
  } catch (const std::exception&) {
    // Not a file that opens: nothing plays.
  }
  return times;
}

std::optional<DecodedFrame> decodeVideoFrame(const std::filesystem::path& path, std::size_t index) {
  std::optional<DecodedFrame> found;
  std::optional<FrameConverter> convert;
  std::size_t seen = 0;
  decodeVideo(path, [&](AVFrame* f, AVStream* stream) {
    // Counts every picture but converts only the wanted one. Decoding still runs to the end of the
    // file, so a refused packet after `index` throws as well.
    if (seen++ != index) return;
    convert.emplace(FrameConverter{stream, {}, {}});
    found = (*convert)(f);
  });
  return found;
}

DecodedAudio decodeAudio(const std::filesystem::path& path) {
  ff::Input in = openInput(path);
  const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  ff::check(index, "find audio stream");
  AVStream* stream = in->streams[index];
  ff::Codec codec = openDecoder(stream);
  DecodedAudio audio;
  audio.sampleRate = codec->sample_rate;
  ff::Swr swr;
  // Samples stamped before the file's start (an encoder's priming, when no edit list trimmed it
  // away) are not played, as a player does.
  std::optional<std::int64_t> leadingToDrop;
  decodeStream(in.get(), index, codec.get(), [&](AVFrame* f) {
    if (!leadingToDrop) {
      const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
      const double start = pts == AV_NOPTS_VALUE ? 0.0 : seconds(pts, stream->time_base);
      // Set once, from the first frame: a start of -1024/44100 s at 44100 Hz gives 1024 samples to
      // drop.
      leadingToDrop = start < 0 ? std::llround(-start * codec->sample_rate) : 0;
    }
    // Built from the first frame's layout and format. Input and output rates are equal, so only
    // the channel mix and the sample format change.
    if (!swr) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      SwrContext* raw = nullptr;
      ff::check(swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, f->sample_rate, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr),
                "resampler");
      swr.reset(raw);
      ff::check(swr_init(swr.get()), "resampler init");
    }
    const std::size_t before = audio.mono.size();
    // Grows by the frame plus 64 spare samples, then shrinks to what swr_convert wrote; an error
    // (negative n) adds nothing.
    audio.mono.resize(before + static_cast<std::size_t>(f->nb_samples) + 64);
    auto* out = reinterpret_cast<std::uint8_t*>(audio.mono.data() + before);
    const int n = swr_convert(swr.get(), &out, f->nb_samples + 64, const_cast<const std::uint8_t**>(f->extended_data),
                              f->nb_samples);
    audio.mono.resize(before + static_cast<std::size_t>(std::max(n, 0)));
  });
  // Limited to the samples present, so the erase cannot run past the end when the sound is shorter
  // than its lead-in.
  const auto drop = static_cast<std::size_t>(
      std::min<std::int64_t>(leadingToDrop.value_or(0), static_cast<std::int64_t>(audio.mono.size())));
  audio.mono.erase(audio.mono.begin(), audio.mono.begin() + static_cast<std::ptrdiff_t>(drop));
  return audio;
}

double DecodedAudio::rms(double from, double to) const {
  // Negative times count as 0 and the end stops at the last sample. At 44100 Hz, 0.2 to 0.8 s
  // covers samples 8820 up to 35280; an empty range gives 0 and avoids dividing by zero.
  const auto begin = static_cast<std::size_t>(std::max(0.0, from * sampleRate));
  const auto end = std::min(mono.size(), static_cast<std::size_t>(std::max(0.0, to * sampleRate)));
  if (end <= begin) return 0;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(mono[i]) * mono[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

std::vector<Mp4Box> topLevelBoxes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<Mp4Box> boxes;
  std::uintmax_t offset = 0;
  for (unsigned char header[16]; file.read(reinterpret_cast<char*>(header), 8);) {
    std::uintmax_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | header[i];
    std::uintmax_t headerSize = 8;
    if (size == 1) {
      if (!file.read(reinterpret_cast<char*>(header + 8), 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
      headerSize = 16;
    }
    // Recorded before the size is checked, so a last box that declares size 0 is still listed,
    // with that 0.
    boxes.push_back({std::string(reinterpret_cast<const char*>(header + 4), 4), offset, size});
    if (size < headerSize) break;  // 0 ("to the end of the file") or malformed: nothing follows
    offset += size;
    // A declared size beyond the end of the file makes the next header read fail, which ends the
    // loop.
    file.seekg(static_cast<std::streamoff>(offset));
  }
  return boxes;
}

}  // namespace vorna::test
