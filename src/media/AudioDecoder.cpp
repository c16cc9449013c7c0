/*
 * Decodes one audio stream packet by packet and returns one converted frame per `read`. `start`
 * seeks a little early and clears what the codec and the converter remember; the next `read` then
 * drops or pads samples once, so that its run begins at the requested second. After that
 * `positioned` stays true until the next `start` and timestamps no longer matter: runs simply
 * follow one another. A decoder that was not started begins at second 0.
 */
#include "media/AudioDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MediaDemuxer.hpp"
#include "media/ffmpeg/DecodeLoop.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct AudioDecoder::State {
  std::unique_ptr<MediaDemuxer> demuxer;
  int stream = 0;
  AVRational timeBase{1, 1};
  ff::CodecContext codec;
  AudioFormat output;
  // The converter for the current input layout, format and rate.
  ff::Swr swr;
  // What `swr` was built for; a frame that differs in one of these three makes `read` build a new
  // one.
  int swrFormat = -1;
  int swrRate = 0;
  int swrChannels = 0;
  double startSecond = 0;
  bool positioned = false;  // the first sample after `start` has been placed
  ff::DecodeLoop loop;
};

namespace {

// In seconds: a start at 2.0 seeks to 1.9, one at 0.05 to 0.
constexpr double kPreRoll = 0.1;

// Step from one frame to the next within a plane: 8 bytes for stereo f32, but 4 for stereo
// f32Planar, where a plane holds a single channel.
std::size_t frameBytes(const AudioFormat& format) {
  const auto sample = static_cast<std::size_t>(bytesPerSample(format.sampleFormat));
  return format.sampleFormat == SampleFormat::f32Planar ? sample : sample * static_cast<std::size_t>(format.channels);
}

// `count` frames of `samples` from frame `from` on, after `pad` frames of silence.
AudioSamples framesOf(const AudioSamples& samples, int from, int count, int pad) {
  AudioSamples result(samples.format(), std::max(pad + count, 0), samples.timestamp());
  if (pad + count <= 0) return result;
  const std::size_t bytes = frameBytes(samples.format());
  for (int p = 0; p < samples.planeCount(); ++p) {
    std::memset(result.plane(p), 0, static_cast<std::size_t>(pad) * bytes);
    std::memcpy(result.plane(p) + static_cast<std::size_t>(pad) * bytes,
                samples.plane(p) + static_cast<std::size_t>(from) * bytes, static_cast<std::size_t>(count) * bytes);
  }
  return result;
}

}  // namespace

AudioDecoder::AudioDecoder(const std::filesystem::path& path, const AudioFormat& output)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (output.sampleRate <= 0 || output.channels <= 0) throw MediaError("audio decoder: invalid output format");
  s.output = output;
  s.demuxer = std::make_unique<MediaDemuxer>(path);
  const auto stream = s.demuxer->firstStream(MediaStreamKind::audio);
  if (!stream) throw MediaError("decode " + path.string() + ": no audio stream");
  s.stream = *stream;
  const AVStream* avStream = s.demuxer->native().input->streams[s.stream];
  s.timeBase = avStream->time_base;
  s.codec = ff::openDecoder(avStream, false, path.string());
}

AudioDecoder::~AudioDecoder() = default;

const AudioFormat& AudioDecoder::outputFormat() const { return state_->output; }

void AudioDecoder::start(double seconds) {
  State& s = *state_;
  s.startSecond = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  // Decoding starts a little earlier: a compressed audio frame needs its predecessor to be
  // complete (overlapping transforms), and the samples before the start are dropped anyway.
  s.demuxer->seek(s.stream, std::max(0.0, s.startSecond - kPreRoll));
  // The codec and the converter may still hold samples from before the seek; kept, they would come
  // out first and be placed as if they belonged to the new position.
  avcodec_flush_buffers(s.codec.get());
  s.swr.reset();
  s.positioned = false;
  s.loop.restart();
}

AudioSamples AudioDecoder::read() {
  State& s = *state_;
  ff::Frame frame = ff::allocFrame();
  const auto feed = [&] { return s.demuxer->sendNextPacket(s.stream, s.codec.get()); };
  while (true) {
    const int received = s.loop.next(s.codec.get(), frame.get(), feed);
    if (received == AVERROR_EOF) break;
    ff::check(received, "decode " + s.demuxer->path().string());
    if (frame->nb_samples <= 0) continue;
    const int channels =
        frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : s.codec->ch_layout.nb_channels;
    if (!s.swr || s.swrFormat != frame->format || s.swrRate != frame->sample_rate || s.swrChannels != channels) {
      // Zeroed: av_channel_layout_copy releases what its destination held before.
      AVChannelLayout in{};
      AVChannelLayout out{};
      if (frame->ch_layout.nb_channels > 0)
        ff::check(av_channel_layout_copy(&in, &frame->ch_layout), "audio layout");
      else
        av_channel_layout_default(&in, channels);
      av_channel_layout_default(&out, s.output.channels);
      SwrContext* raw = nullptr;
      const int set = swr_alloc_set_opts2(&raw, &out, ff::toAV(s.output.sampleFormat), s.output.sampleRate, &in,
                                          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
      // The layouts are released and `raw` gets its owner before the checks below, which may
      // throw; a refused setting then leaves nothing behind.
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&out);
      s.swr.reset(raw);
      ff::check(set, "audio conversion settings");
      ff::check(swr_init(s.swr.get()), "audio conversion start");
      s.swrFormat = frame->format;
      s.swrRate = frame->sample_rate;
      s.swrChannels = channels;
    }
    // An upper bound that includes samples the converter held back earlier; the run is cut to `n`,
    // the count really written, before it is returned.
    const int capacity = swr_get_out_samples(s.swr.get(), frame->nb_samples);
    AudioSamples converted(s.output, std::max(capacity, 1));
    std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    for (int p = 0; p < converted.planeCount(); ++p) planes[p] = converted.plane(p);
    const int n = ff::check(swr_convert(s.swr.get(), planes, capacity,
                                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples),
                            "convert audio");
    // A converter may take a frame in and give nothing out yet. Reading goes on, because an empty
    // run would tell the caller that the stream has ended.
    if (n <= 0) continue;
    if (!s.positioned) {
      std::int64_t pts = frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = frame->pts;
      // A frame without a timestamp is taken to begin exactly at the start, so nothing is cut or
      // padded.
      const double frameSecond = pts == AV_NOPTS_VALUE ? s.startSecond : static_cast<double>(pts) * av_q2d(s.timeBase);
      // Output frames between this run's beginning and the start. At 48000 Hz with the start at
      // 1.0 and n = 1024, a frame at 0.96 gives 1920 and is skipped, one at 0.98 gives 960 and
      // keeps its last 64 frames, and one at 1.01 gives -480 and gets 480 frames of silence in
      // front.
      const auto offset = std::llround((s.startSecond - frameSecond) * s.output.sampleRate);
      if (offset >= n) continue;  // wholly before the start
      s.positioned = true;
      if (offset > 0) return framesOf(converted, static_cast<int>(offset), n - static_cast<int>(offset), 0);
      if (offset < 0) return framesOf(converted, 0, n, static_cast<int>(-offset));
    }
    return framesOf(converted, 0, n, 0);
  }
  return AudioSamples(s.output, 0);
}

}  // namespace vorna
