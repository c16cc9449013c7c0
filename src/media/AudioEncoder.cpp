/*
 * Turns runs of samples into packets by way of a queue: `encode` brings a run to planar float,
 * queues it, then cuts full blocks off the queue for the codec. Packets are collected after each
 * send, so one call may return none or several. `flush` empties the resampler, then the queue,
 * then the codec, an order that keeps the last samples in sequence. `nextPts` runs on across calls
 * and gives each block its time.
 */
#include "media/AudioEncoder.hpp"

#include <optional>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct AudioEncoder::State {
  ff::CodecContext codec;
  AudioFormat encoderFormat;
  // The converter for the current input format; none while the input already matches.
  ff::Swr resampler;
  // The format `resampler` was built for; a run that needs converting from another one gets a new
  // resampler.
  std::optional<AudioFormat> resamplerInput;
  // Converted samples waiting to fill a block, in the encoder's format.
  ff::AudioFifo queue;
  // The next block's presentation time: samples encoded so far.
  std::int64_t nextPts = 0;
  // The block being sent (reused between sends).
  ff::Frame block;
};

AudioEncoder::AudioEncoder(const AudioEncoderSettings& settings)
    : settings_(settings), state_(std::make_unique<State>()) {
  ff::limitLogging();
  const AVCodec* encoder = avcodec_find_encoder_by_name(settings_.codec.c_str());
  if (encoder == nullptr) throw MediaError("audio encoder " + settings_.codec + " is not available");
  if (settings_.sampleRate <= 0 || settings_.channels <= 0) throw MediaError("audio encoder: invalid format");

  ff::CodecContext& c = state_->codec;
  c.reset(ff::checkAlloc(avcodec_alloc_context3(encoder), "audio encoder"));
  c->sample_rate = settings_.sampleRate;
  // Not negotiated: an encoder that does not take planar float fails to open below, which ends the
  // construction with an error.
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&c->ch_layout, settings_.channels);
  c->bit_rate = settings_.bitRate;
  c->time_base = AVRational{1, settings_.sampleRate};
  // Has to be set before the codec is opened, since that is when the headers are produced.
  if (settings_.globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ff::check(avcodec_open2(c.get(), encoder, nullptr), "open audio encoder " + settings_.codec);

  state_->encoderFormat = AudioFormat{settings_.sampleRate, settings_.channels, SampleFormat::f32Planar};
  // Comes after opening, because `frameSize` reads a value the codec fills in then. Two blocks is
  // just the initial room; the queue grows when a longer run is written.
  state_->queue.reset(
      ff::checkAlloc(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings_.channels, frameSize() * 2), "audio queue"));
  state_->block = ff::allocFrame();
}

AudioEncoder::~AudioEncoder() = default;

int AudioEncoder::frameSize() const {
  // Codecs that take blocks of any length report 0 here; they are fed 1024 samples at a time.
  const int size = state_->codec->frame_size;
  return size > 0 ? size : 1024;
}

StreamParameters AudioEncoder::streamParameters() const {
  auto native = std::make_shared<StreamParameters::Native>();
  native->parameters.reset(ff::checkAlloc(avcodec_parameters_alloc(), "stream parameters"));
  ff::check(avcodec_parameters_from_context(native->parameters.get(), state_->codec.get()), "stream parameters");
  native->timeBase = state_->codec->time_base;
  return StreamParameters(std::move(native));
}

std::vector<EncodedPacket> AudioEncoder::encode(const AudioSamples& samples) {
  if (!samples.isValid()) return {};
  convertIntoQueue(samples);
  // A remainder waits for the next call: with blocks of 1024, a first run of 1500 samples sends
  // one block and leaves 476.
  return encodeQueued(false);
}

std::vector<EncodedPacket> AudioEncoder::flush() {
  State& s = *state_;
  if (s.resampler) {
    // Samples the resampler still holds back.
    const int pending = swr_get_out_samples(s.resampler.get(), 0);
    if (pending > 0) {
      AudioSamples rest(s.encoderFormat, pending);
      std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
      for (int c = 0; c < rest.planeCount(); ++c) planes[c] = rest.plane(c);
      // Null input asks the resampler to give out the samples its filter is still holding.
      const int n = ff::check(swr_convert(s.resampler.get(), planes, pending, nullptr, 0), "resample audio");
      if (n > 0) ff::check(av_audio_fifo_write(s.queue.get(), reinterpret_cast<void**>(planes), n), "queue audio");
    }
  }
  std::vector<EncodedPacket> packets = encodeQueued(true);
  send(true, packets);
  return packets;
}

void AudioEncoder::convertIntoQueue(const AudioSamples& samples) {
  State& s = *state_;
  // Samples already in the encoder's format skip the resampler. The cast drops const just to fit
  // the queue's signature; writing to the queue reads from these planes.
  if (samples.format() == s.encoderFormat) {
    void* planes[AV_NUM_DATA_POINTERS] = {};
    for (int c = 0; c < samples.planeCount(); ++c) planes[c] = const_cast<std::uint8_t*>(samples.plane(c));
    ff::check(av_audio_fifo_write(s.queue.get(), planes, samples.frameCount()), "queue audio");
    return;
  }
  if (!s.resampler || s.resamplerInput != samples.format()) {
    s.resampler = ff::makeResampler(samples.format(), s.encoderFormat);
    s.resamplerInput = samples.format();
  }
  const int capacity = swr_get_out_samples(s.resampler.get(), samples.frameCount());
  if (capacity <= 0) return;
  AudioSamples converted(s.encoderFormat, capacity);
  std::uint8_t* out[AV_NUM_DATA_POINTERS] = {};
  for (int c = 0; c < converted.planeCount(); ++c) out[c] = converted.plane(c);
  const std::uint8_t* in[AV_NUM_DATA_POINTERS] = {};
  for (int c = 0; c < samples.planeCount(); ++c) in[c] = samples.plane(c);
  const int n = ff::check(swr_convert(s.resampler.get(), out, capacity, in, samples.frameCount()), "resample audio");
  if (n > 0) ff::check(av_audio_fifo_write(s.queue.get(), reinterpret_cast<void**>(out), n), "queue audio");
}

std::vector<EncodedPacket> AudioEncoder::encodeQueued(bool includePartial) {
  State& s = *state_;
  std::vector<EncodedPacket> packets;
  const int blockSize = frameSize();
  while (true) {
    const int queued = av_audio_fifo_size(s.queue.get());
    if (queued <= 0 || (queued < blockSize && !includePartial)) break;
    // When flushing, 2500 queued samples become blocks of 1024, 1024 and 452.
    const int count = std::min(queued, blockSize);
    AVFrame* block = s.block.get();
    // The codec may still refer to the previous block's buffer, so the frame lets go of it and
    // gets a new one. This also resets the fields, which is why they are all set again.
    av_frame_unref(block);
    block->nb_samples = count;
    block->format = AV_SAMPLE_FMT_FLTP;
    block->sample_rate = settings_.sampleRate;
    ff::check(av_channel_layout_copy(&block->ch_layout, &s.codec->ch_layout), "audio block");
    ff::check(av_frame_get_buffer(block, 0), "audio block");
    ff::check(av_audio_fifo_read(s.queue.get(), reinterpret_cast<void**>(block->data), count), "audio block");
    // The time of the block's first sample: 0, 1024, 2048 and so on for full blocks.
    block->pts = s.nextPts;
    s.nextPts += count;
    send(false, packets);
  }
  return packets;
}

void AudioEncoder::send(bool endOfStream, std::vector<EncodedPacket>& packets) {
  State& s = *state_;
  const int sent = avcodec_send_frame(s.codec.get(), endOfStream ? nullptr : s.block.get());
  // A codec that was already told of the end answers EOF to a second null frame; that is accepted,
  // while other failures throw.
  if (!(endOfStream && sent == AVERROR_EOF)) ff::check(sent, "encode audio");
  // Reading until the codec has no more to give also makes room for the next frame, which it could
  // otherwise refuse.
  while (true) {
    auto native = std::make_unique<EncodedPacket::Native>();
    native->packet = ff::allocPacket();
    const int r = avcodec_receive_packet(s.codec.get(), native->packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    ff::check(r, "encode audio");
    native->timeBase = s.codec->time_base;
    packets.emplace_back(std::move(native));
  }
}

}  // namespace vorna
