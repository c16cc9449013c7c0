#include "media/Muxer.hpp"

#include <system_error>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct Muxer::State {
  ff::OutputContext context;
  bool started = false;  // the file exists and carries our header
  bool wroteMedia = false;
  bool finished = false;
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
  const int written = avformat_write_header(out, &options);
  av_dict_free(&options);
  if (written < 0) {
    avio_closep(&out->pb);
    std::filesystem::remove(settings_.path, ignored);
    ff::check(written, "write header of " + settings_.path.string());
  }
  s.started = true;
}

void Muxer::write(int stream, EncodedPacket packet) {
  State& s = *state_;
  if (!s.started || s.finished) throw MediaError("muxer: not writing");
  AVFormatContext* out = s.context.get();
  if (stream < 0 || stream >= static_cast<int>(out->nb_streams)) throw MediaError("muxer: no such stream");
  AVPacket* p = packet.native().packet.get();
  av_packet_rescale_ts(p, packet.native().timeBase, out->streams[stream]->time_base);
  p->stream_index = stream;
  ff::check(av_interleaved_write_frame(out, p), "write " + settings_.path.string());
  s.wroteMedia = true;
}

void Muxer::finish() {
  State& s = *state_;
  if (!s.started || s.finished) throw MediaError("muxer: not writing");
  s.finished = true;
  AVFormatContext* out = s.context.get();
  const int trailer = av_write_trailer(out);
  const int closed = avio_closep(&out->pb);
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
