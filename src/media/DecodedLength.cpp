#include "media/DecodedLength.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/ffmpeg/DecodeLoop.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

namespace {

// The decoding timestamp of the last sample of `stream` whose bytes all lie within the first
// `fileSize` bytes, and whether any does. The index is in file order, so the whole samples are
// the ones before the first that runs past the end.
std::optional<std::int64_t> lastWholeSample(AVStream* stream, std::uintmax_t fileSize) {
  std::optional<std::int64_t> last;
  const int count = avformat_index_get_entries_count(stream);
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry == nullptr || entry->pos < 0 || static_cast<std::uintmax_t>(entry->pos) + entry->size > fileSize) break;
    last = entry->timestamp;
  }
  return last;
}

}  // namespace

std::optional<double> decodedMediaLength(const std::filesystem::path& file, double pictureLength) {
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
  if (error) throw MediaError("read " + file.string() + ": " + error.message(), error.message(), error);
  try {
    MediaDemuxer demuxer(file);
    std::optional<int> index = demuxer.firstStream(MediaStreamKind::video);
    const bool video = index.has_value();
    if (!index) index = demuxer.firstStream(MediaStreamKind::audio);
    if (!index) return std::nullopt;
    AVStream* stream = demuxer.native().input->streams[*index];
    const std::optional<std::int64_t> lastDts = lastWholeSample(stream, fileSize);
    if (!lastDts) return std::nullopt;
    const double timeBase = av_q2d(stream->time_base);

    ff::CodecContext codec = ff::openDecoder(stream, false, file.string(), 1);
    // Back to the last key frame before the last whole sample (a second before it for sound,
    // whose frames need their predecessors), then everything up to that sample.
    const double lastSecond = static_cast<double>(*lastDts) * timeBase;
    demuxer.seek(*index, video ? lastSecond : std::max(0.0, lastSecond - 1.0));

    ff::DecodeLoop loop;
    ff::Frame frame = ff::allocFrame();
    std::optional<double> end;
    int failures = 0;
    const auto feed = [&]() -> int {
      std::optional<EncodedPacket> packet;
      try {
        packet = demuxer.readPacket(*index);
      } catch (const MediaError&) {
        return AVERROR_EOF;  // what cannot be read ends the file here
      }
      const AVPacket* p = packet ? packet->native().packet.get() : nullptr;
      if (p == nullptr || (p->dts != AV_NOPTS_VALUE && p->dts > *lastDts)) return AVERROR_EOF;
      const int sent = avcodec_send_packet(codec.get(), p);
      return sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA ? sent : 0;
    };
    while (true) {
      const int got = loop.next(codec.get(), frame.get(), feed);
      if (got == AVERROR_EOF) break;
      if (got < 0) {
        // A damaged picture: the ones after it may still decode, unless the decoder is stuck.
        if (++failures > 64) break;
        continue;
      }
      std::int64_t pts = frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = frame->pts;
      if (pts == AV_NOPTS_VALUE) continue;
      const double length = !video && frame->sample_rate > 0
                                ? static_cast<double>(frame->nb_samples) / frame->sample_rate
                                : pictureLength;
      const double frameEnd = static_cast<double>(pts) * timeBase + length;
      end = std::max(end.value_or(frameEnd), frameEnd);
      av_frame_unref(frame.get());
    }
    return end;
  } catch (const MediaError& failure) {
    if (failure.systemError()) throw;
    return std::nullopt;
  }
}

}  // namespace vorna
