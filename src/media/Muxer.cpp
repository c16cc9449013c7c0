#include "media/Muxer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct Muxer::State {
  ff::OutputContext context;
  bool started = false;  // the file exists and carries our header
  bool wroteMedia = false;
  bool finished = false;
  std::int64_t wholeFragmentsEnd = 0;  // fragmented files: where the last whole fragment ends
  // Fragmented files: the index went out with the first fragment; packets wait in a fragment
  // that is not in the file yet.
  bool indexWritten = false;
  bool gathering = false;
  // The file this muxer created (device and inode): only that file is ever removed again.
  std::optional<std::pair<dev_t, ino_t>> createdFile;
};

namespace {

// The file at `path` if it is still the one `created` names.
bool isSameFile(const std::filesystem::path& path, const std::pair<dev_t, ino_t>& created) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == created.first && now.st_ino == created.second;
}

// Removes the muxer's own file; a file that took its place meanwhile is left alone.
void removeCreatedFile(const std::filesystem::path& path, const std::optional<std::pair<dev_t, ino_t>>& created) {
  if (!created || !isSameFile(path, *created)) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool hasVideo(const AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
  }
  return false;
}

}  // namespace

Muxer::Muxer(MuxerSettings settings) : settings_(std::move(settings)), state_(std::make_unique<State>()) {
  AVFormatContext* raw = nullptr;
  ff::check(avformat_alloc_output_context2(&raw, nullptr, settings_.container.c_str(), settings_.path.c_str()),
            "container " + settings_.container);
  state_->context.reset(raw);
}

Muxer::~Muxer() { discard(); }

int Muxer::addStream(const StreamParameters& parameters) {
  if (state_->started) throw MediaError("muxer: streams must be added before the file is started");
  AVFormatContext* out = state_->context.get();
  AVStream* stream = ff::checkAlloc(avformat_new_stream(out, nullptr), "output stream");
  ff::check(avcodec_parameters_copy(stream->codecpar, parameters.native().parameters.get()), "output stream");
  // A stream copied from another file keeps that container's codec tag; this container
  // chooses its own.
  stream->codecpar->codec_tag = 0;
  stream->time_base = parameters.native().timeBase;
  return stream->index;
}

void Muxer::start() {
  State& s = *state_;
  if (s.started || s.finished) throw MediaError("muxer: already started");
  // The file is created exclusively (a file that appears at the path meanwhile is never
  // truncated), and FFmpeg writes through that very file: it opens it again by descriptor,
  // without truncating it.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (settings_.replaceExisting ? O_TRUNC : O_EXCL);
  FileDescriptor created{::open(settings_.path.c_str(), flags, 0644)};
  if (created.fd < 0) {
    const int error = errno;
    if (error == EEXIST) throw MediaError("create " + settings_.path.string() + ": the file already exists");
    throw MediaError("create " + settings_.path.string() + ": " + std::strerror(error), std::strerror(error),
                     std::error_code(error, std::generic_category()));
  }
  struct stat identity {};
  if (::fstat(created.fd, &identity) == 0) s.createdFile = std::make_pair(identity.st_dev, identity.st_ino);
  AVFormatContext* out = s.context.get();
  AVDictionary* openOptions = nullptr;
  av_dict_set(&openOptions, "truncate", "0", 0);
  const std::string descriptorPath = "file:/proc/self/fd/" + std::to_string(created.fd);
  const int opened = avio_open2(&out->pb, descriptorPath.c_str(), AVIO_FLAG_WRITE, nullptr, &openOptions);
  av_dict_free(&openOptions);
  if (opened < 0) {
    removeCreatedFile(settings_.path, s.createdFile);
    ff::check(opened, "create " + settings_.path.string());
  }
  AVDictionary* options = nullptr;
  if (settings_.fastStart) av_dict_set(&options, "movflags", "+faststart", 0);
  if (settings_.fragmented) {
    // A fragment starts at every key frame (the encoder places them) and holds at most
    // `fragmentDuration` of media, so a file cut short loses that and what the encoder still
    // holds (x264's look-ahead: about half a second). The index waits for the first fragment (delay_moov), so it
    // still carries the edit lists that hide the encoders' delays (B-frame reordering, AAC priming): times stay those
    // of the unfragmented file.
    av_dict_set(&options, "movflags", "+frag_keyframe+delay_moov", 0);
    av_dict_set(&options, "frag_duration", std::to_string(settings_.fragmentDuration.count()).c_str(), 0);
    // Every packet is flushed to the file: a fragment reaches the disk, and a write error the
    // writer, once the fragment is complete rather than once the I/O buffer fills.
    out->flush_packets = 1;
  }
  const int written = avformat_write_header(out, &options);
  av_dict_free(&options);
  if (written < 0) {
    avio_closep(&out->pb);
    removeCreatedFile(settings_.path, s.createdFile);
    ff::check(written, "write header of " + settings_.path.string());
  }
  s.started = true;
  s.wholeFragmentsEnd = avio_tell(out->pb);
}

void Muxer::keepWholeFragments() {
  State& s = *state_;
  s.finished = true;
  avio_closep(&s.context->pb);
  // What a failed write left of a fragment would read as damaged media at the file's end.
  std::error_code ignored;
  std::filesystem::resize_file(settings_.path, static_cast<std::uintmax_t>(s.wholeFragmentsEnd), ignored);
}

void Muxer::write(int stream, EncodedPacket packet) {
  State& s = *state_;
  if (!s.started || s.finished) throw MediaError("muxer: not writing");
  AVFormatContext* out = s.context.get();
  if (stream < 0 || stream >= static_cast<int>(out->nb_streams)) throw MediaError("muxer: no such stream");
  AVPacket* p = packet.native().packet.get();
  av_packet_rescale_ts(p, packet.native().timeBase, out->streams[stream]->time_base);
  p->stream_index = stream;
  const int written = av_interleaved_write_frame(out, p);
  if (written < 0 && settings_.fragmented) keepWholeFragments();
  ff::check(written, "write " + settings_.path.string());
  s.wroteMedia = true;
  if (!settings_.fragmented) return;
  // Every packet is flushed, so the file ends where the muxer's output stands. When it grew,
  // this packet closed a fragment (the first one with the index) and begins the next one.
  const std::int64_t end = avio_tell(out->pb);
  if (end != s.wholeFragmentsEnd && !s.indexWritten) {
    s.indexWritten = true;
    // The first cut wrote only the index (delay_moov): the first fragment would wait in memory
    // for the next cut, twice a fragment's length after the start. A file of sound alone, whose
    // every packet starts a fragment as well as any, writes it now. (A video fragment must
    // begin at the key frame that made the cut, so a video file's waits.)
    if (!hasVideo(out)) {
      const int flushed = av_write_frame(out, nullptr);
      if (flushed < 0) keepWholeFragments();
      ff::check(flushed, "write " + settings_.path.string());
      s.wholeFragmentsEnd = avio_tell(out->pb);
      s.gathering = false;
      return;
    }
  }
  s.wholeFragmentsEnd = end;
  s.gathering = true;
}

void Muxer::flushFragment() {
  State& s = *state_;
  if (!s.started || s.finished) throw MediaError("muxer: not writing");
  if (!settings_.fragmented || !s.gathering) return;
  AVFormatContext* out = s.context.get();
  // A flush of the muxer (a null packet) ends the fragment. The first one writes only the
  // index the fragments wait for (delay_moov); a second writes the fragment itself.
  for (int pass = s.indexWritten ? 1 : 2; pass > 0; --pass) {
    const int flushed = av_write_frame(out, nullptr);
    if (flushed < 0) keepWholeFragments();
    ff::check(flushed, "write " + settings_.path.string());
  }
  s.indexWritten = true;
  s.gathering = false;
  s.wholeFragmentsEnd = avio_tell(out->pb);
}

void Muxer::finish() {
  State& s = *state_;
  if (!s.started || s.finished) throw MediaError("muxer: not writing");
  s.finished = true;
  AVFormatContext* out = s.context.get();
  const int trailer = av_write_trailer(out);
  if (trailer < 0 && settings_.fragmented) keepWholeFragments();
  const int closed = out->pb != nullptr ? avio_closep(&out->pb) : 0;
  ff::check(trailer, "finish " + settings_.path.string());
  ff::check(closed, "close " + settings_.path.string());
}

void Muxer::discard() {
  State& s = *state_;
  if (!s.started || s.finished) return;
  s.finished = true;
  avio_closep(&s.context->pb);
  if (!s.wroteMedia) removeCreatedFile(settings_.path, s.createdFile);
}

}  // namespace vorna
