#include "media/MediaDemuxer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

namespace {

// A media file opened for reading and found to be a regular file. The open never waits
// (O_NONBLOCK: a FIFO without a writer would hold the reader, an export for example, for
// ever), and the type is judged on what was opened. FFmpeg then opens the same file through
// the descriptor's name in /proc, so that the file checked is the file read.
class RegularMediaFile {
 public:
  explicit RegularMediaFile(const std::filesystem::path& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) fail(path, S_ISDIR(info.st_mode) ? "It is a folder" : "It is not a regular file");
  }
  ~RegularMediaFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  RegularMediaFile(const RegularMediaFile&) = delete;
  RegularMediaFile& operator=(const RegularMediaFile&) = delete;

  // A path naming the opened file for as long as this object lives.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  [[noreturn]] void fail(const std::filesystem::path& path, std::string cause) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw MediaError("open " + path.string() + ": " + cause, cause);
  }

  int fd_ = -1;
};

}  // namespace

MediaDemuxer::MediaDemuxer(const std::filesystem::path& path, Reading reading)
    : path_(path), native_(std::make_unique<Native>()) {
  ff::limitLogging();
  const AVInputFormat* mov = av_find_input_format("mov");
  if (mov == nullptr) throw MediaError("open " + path.string() + ": the mov demuxer is not available");
  const RegularMediaFile file(path);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // The file protocol named explicitly, so that no part of the path is read as a protocol.
  const std::string url = "file:" + file.procPath();
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.c_str(), mov, &options);
  av_dict_free(&options);
  ff::check(opened, "open " + path.string());
  native_->input.reset(raw);
  if (reading == Reading::streamInfo) ff::check(avformat_find_stream_info(raw, nullptr), "read " + path.string());
}

MediaDemuxer::~MediaDemuxer() = default;

std::optional<int> MediaDemuxer::firstStream(MediaStreamKind kind) const {
  const AVMediaType type = kind == MediaStreamKind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  const AVFormatContext* input = native_->input.get();
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (stream->codecpar->codec_type != type) continue;
    if (kind == MediaStreamKind::video && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    return static_cast<int>(i);
  }
  return std::nullopt;
}

StreamParameters MediaDemuxer::streamParameters(int stream) const {
  const AVFormatContext* input = native_->input.get();
  if (stream < 0 || stream >= static_cast<int>(input->nb_streams)) throw MediaError("demuxer: no such stream");
  auto native = std::make_shared<StreamParameters::Native>();
  native->parameters.reset(ff::checkAlloc(avcodec_parameters_alloc(), "stream parameters"));
  ff::check(avcodec_parameters_copy(native->parameters.get(), input->streams[stream]->codecpar), "stream parameters");
  native->timeBase = input->streams[stream]->time_base;
  return StreamParameters(std::move(native));
}

std::optional<double> MediaDemuxer::duration() const {
  const AVFormatContext* input = native_->input.get();
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
    return static_cast<double>(input->duration) / AV_TIME_BASE;
  std::optional<double> longest;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (stream->duration == AV_NOPTS_VALUE) continue;
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (!longest || seconds > *longest) longest = seconds;
  }
  return longest;
}

std::optional<EncodedPacket> MediaDemuxer::readPacket(int stream) {
  AVFormatContext* input = native_->input.get();
  while (true) {
    ff::Packet packet = ff::allocPacket();
    const int read = av_read_frame(input, packet.get());
    if (read == AVERROR_EOF) return std::nullopt;
    ff::check(read, "read " + path_.string());
    if (packet->stream_index != stream) continue;
    auto native = std::make_unique<EncodedPacket::Native>();
    native->timeBase = input->streams[stream]->time_base;
    native->packet = std::move(packet);
    return EncodedPacket(std::move(native));
  }
}

std::optional<MediaDemuxer::StreamPacket> MediaDemuxer::readNextPacket() {
  AVFormatContext* input = native_->input.get();
  ff::Packet packet = ff::allocPacket();
  const int read = av_read_frame(input, packet.get());
  if (read == AVERROR_EOF) return std::nullopt;
  ff::check(read, "read " + path_.string());
  const int stream = packet->stream_index;
  auto native = std::make_unique<EncodedPacket::Native>();
  native->timeBase = input->streams[stream]->time_base;
  native->packet = std::move(packet);
  return StreamPacket{stream, EncodedPacket(std::move(native))};
}

void MediaDemuxer::seek(int stream, double seconds) {
  AVFormatContext* input = native_->input.get();
  if (stream < 0 || stream >= static_cast<int>(input->nb_streams)) throw MediaError("demuxer: no such stream");
  const AVRational base = input->streams[stream]->time_base;
  // Nearest tick: a time computed as a double lands on the frame it names, not one tick before.
  const double ticks = std::isfinite(seconds) ? std::round(seconds / av_q2d(base)) : 0.0;
  const auto target = static_cast<std::int64_t>(std::max(ticks, 0.0));
  // The key frame at or before the target; failing that (a target before the first key
  // frame), the nearest one after it.
  int r = avformat_seek_file(input, stream, std::numeric_limits<std::int64_t>::min(), target, target, 0);
  if (r < 0)
    r = avformat_seek_file(input, stream, std::numeric_limits<std::int64_t>::min(), target,
                           std::numeric_limits<std::int64_t>::max(), 0);
  ff::check(r, "seek in " + path_.string());
}

std::optional<double> MediaDemuxer::keyFrameAtOrBefore(int stream, double seconds) const {
  AVFormatContext* input = native_->input.get();
  if (stream < 0 || stream >= static_cast<int>(input->nb_streams) || !std::isfinite(seconds)) return std::nullopt;
  AVStream* avStream = input->streams[stream];
  const auto target = static_cast<std::int64_t>(std::round(seconds / av_q2d(avStream->time_base)));
  const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(avStream, target, AVSEEK_FLAG_BACKWARD);
  if (entry == nullptr || entry->timestamp > target) return std::nullopt;
  return static_cast<double>(entry->timestamp) * av_q2d(avStream->time_base);
}

int MediaDemuxer::sendNextPacket(int stream, AVCodecContext* decoder) {
  std::optional<EncodedPacket> packet = readPacket(stream);
  if (!packet) return AVERROR_EOF;
  const int sent = avcodec_send_packet(decoder, packet->native().packet.get());
  return sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA ? sent : 0;
}

}  // namespace vorna
