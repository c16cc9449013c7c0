#include "media/DecodedLength.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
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

// Whether the file's top-level boxes hold recorded media: a fragment ("moof") or media data
// ("mdat") with bytes in it. Reads the boxes' headers only, in file order, up to the first
// that cannot be a box (a header cut off, a size that cannot be).
bool holdsMediaBoxes(const std::filesystem::path& file, std::uintmax_t fileSize) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rbe"), std::fclose);
  if (!stream) return false;
  std::uintmax_t offset = 0;
  for (int boxes = 0; boxes < 1'000'000 && offset + 8 <= fileSize; ++boxes) {
    unsigned char header[16];
    if (::fseeko(stream.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(header, 1, 8, stream.get()) != 8)
      return false;
    const auto bigEndian = [&header](int from, int count) {
      std::uint64_t value = 0;
      for (int i = 0; i < count; ++i) value = value << 8 | header[from + i];
      return value;
    };
    std::uint64_t size = bigEndian(0, 4);
    std::uint64_t headerSize = 8;
    if (size == 1) {
      if (std::fread(header + 8, 1, 8, stream.get()) != 8) return false;
      size = bigEndian(8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = fileSize - offset;  // to the end of the file
    }
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    if ((type == "moof" || type == "mdat") && size > headerSize && fileSize > offset + headerSize) return true;
    if (size < headerSize || size > fileSize - offset) return false;
    offset += size;
  }
  return false;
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
    // A file that holds recorded fragments but does not read (a damaged index or fragment) may
    // still hold pictures that play: it is damaged, not empty.
    if (holdsMediaBoxes(file, fileSize)) throw MediaError(failure.what(), kDamagedMediaFileText);
    return std::nullopt;
  }
}

}  // namespace vorna
