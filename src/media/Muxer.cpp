#include "media/Muxer.hpp"

#include <cstdint>
#include <system_error>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct Muxer::State {
  ff::OutputContext context;
  bool started = false;  // the file exists and carries our header
  bool wroteMedia = false;
  bool finished = false;
  std::int64_t wholeFragmentsEnd = 0;  // fragmented files: where the last whole fragment ends
};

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
  std::error_code ignored;
  if (!settings_.replaceExisting && std::filesystem::exists(settings_.path, ignored))
    throw MediaError("create " + settings_.path.string() + ": the file already exists");
  AVFormatContext* out = s.context.get();
  ff::check(avio_open(&out->pb, settings_.path.c_str(), AVIO_FLAG_WRITE), "create " + settings_.path.string());
  AVDictionary* options = nullptr;
  if (settings_.fastStart) av_dict_set(&options, "movflags", "+faststart", 0);
  if (settings_.fragmented) {
    bool hasVideo = false;
    for (unsigned i = 0; i < out->nb_streams; ++i) {
      hasVideo = hasVideo || out->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    }
    // Video fragments start on key frames (the encoder places them); audio is cut by time.
    // The index waits for the first fragment (delay_moov), so it still carries the edit lists
    // that hide the encoders' delays (B-frame reordering, AAC priming): times stay those of the
    // unfragmented file.
    av_dict_set(&options, "movflags", "+frag_keyframe+delay_moov", 0);
    if (!hasVideo) av_dict_set(&options, "frag_duration", "1000000", 0);
    // Every packet is flushed to the file: a fragment reaches the disk, and a write error the
    // writer, once the fragment is complete rather than once the I/O buffer fills.
    out->flush_packets = 1;
  }
  const int written = avformat_write_header(out, &options);
  av_dict_free(&options);
  if (written < 0) {
    avio_closep(&out->pb);
    std::filesystem::remove(settings_.path, ignored);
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
  // Every packet is flushed, so the file ends where the muxer's output stands.
  if (settings_.fragmented) s.wholeFragmentsEnd = avio_tell(out->pb);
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
  if (!s.wroteMedia) {
    std::error_code ignored;
    std::filesystem::remove(settings_.path, ignored);
  }
}

}  // namespace vorna
