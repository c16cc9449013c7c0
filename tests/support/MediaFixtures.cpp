/*
 * Encodes small media files with known content: H.264 video whose frames carry their index as
 * black and white bars, and AAC sine tones. Both writers open the output, add their streams, write
 * the header, send frames through writePackets and finish with the trailer. The order matters:
 * streams must exist before the header, and each encoder must be flushed before the trailer.
 * readFrameIndex reverses drawFrameIndex, so that a decoded frame can be told from its neighbours.
 */
#include "support/MediaFixtures.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/FFmpegHandles.hpp"

namespace vorna::test {

namespace {

// One encoder stream of the file being written.
struct EncoderStream {
  ff::Codec codec;
  // Owned by the output's AVFormatContext, so it must not be used after that is freed.
  AVStream* stream = nullptr;
};

// Sends one frame and writes every packet the encoder has ready. A null frame flushes the encoder:
// it gives up what it still holds until AVERROR_EOF, and takes no more frames after that. EAGAIN
// just means that it wants another frame first.
void writePackets(AVFormatContext* out, EncoderStream& s, AVFrame* frame) {
  ff::check(avcodec_send_frame(s.codec.get(), frame), "send frame");
  ff::Packet packet(av_packet_alloc());
  while (true) {
    const int r = avcodec_receive_packet(s.codec.get(), packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    ff::check(r, "receive packet");
    // Without a duration the muxer's edit list ends at the last frame's start, and readers
    // drop that frame.
    if (packet->duration == 0 && s.codec->codec_type == AVMEDIA_TYPE_VIDEO && s.codec->framerate.num > 0)
      packet->duration = av_rescale_q(1, av_inv_q(s.codec->framerate), s.codec->time_base);
    // Writing the header may change the stream's time base, so the one in force now is used, not
    // the one asked for.
    av_packet_rescale_ts(packet.get(), s.codec->time_base, s.stream->time_base);
    packet->stream_index = s.stream->index;
    // The muxer takes over the packet's data and leaves it blank, so the same packet serves the
    // next round.
    ff::check(av_interleaved_write_frame(out, packet.get()), "write packet");
  }
}

EncoderStream addVideoStream(AVFormatContext* out, const VideoSpec& spec) {
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (encoder == nullptr) throw std::runtime_error("libx264 is not available");
  EncoderStream s;
  s.codec.reset(avcodec_alloc_context3(encoder));
  s.codec->width = spec.width;
  s.codec->height = spec.height;
  s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // A fine time base so that any frame rate lands on exact ticks.
  s.codec->time_base = AVRational{1, 90000};
  // Finds a close fraction with terms up to 100000: 29.97 becomes 2997/100.
  s.codec->framerate = av_d2q(spec.fps, 100000);
  // About one key frame a second: 29.97 gives 30. The lower bound covers rates under 0.5, which
  // round to 0.
  s.codec->gop_size = std::max(1, static_cast<int>(std::lround(spec.fps)));
  // Without B-frames, packets leave the encoder in display order.
  s.codec->max_b_frames = 0;
  // Some containers keep the codec's headers in their own header instead of in the packets. The
  // flag only works if set before the encoder is opened.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "ultrafast", 0);
  av_dict_set(&options, "crf", "12", 0);
  const int r = avcodec_open2(s.codec.get(), encoder, &options);
  // Freed before the check, which may throw; avcodec_open2 leaves any options it did not use in
  // the dictionary.
  av_dict_free(&options);
  ff::check(r, "open video encoder");
  s.stream = avformat_new_stream(out, nullptr);
  s.stream->time_base = s.codec->time_base;
  // Copied only after opening, when the encoder has filled in its extra data.
  ff::check(avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()), "video parameters");
  return s;
}

EncoderStream addAudioStream(AVFormatContext* out, const ToneSpec& tone) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  EncoderStream s;
  s.codec.reset(avcodec_alloc_context3(encoder));
  s.codec->sample_rate = tone.sampleRate;
  // Planar floats: each channel has its own plane, which encodeTone fills through data[c].
  s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&s.codec->ch_layout, tone.channels);
  s.codec->bit_rate = 128000;
  // One tick is one sample, so a frame's timestamp is the number of its first sample.
  s.codec->time_base = AVRational{1, tone.sampleRate};
  if (out->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ff::check(avcodec_open2(s.codec.get(), encoder, nullptr), "open audio encoder");
  s.stream = avformat_new_stream(out, nullptr);
  s.stream->time_base = s.codec->time_base;
  ff::check(avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()), "audio parameters");
  return s;
}

ff::Output openOutput(const std::filesystem::path& path) {
  AVFormatContext* raw = nullptr;
  ff::check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "output context");
  // Owned before the file is opened, so a failure to open it still frees the context.
  ff::Output out(raw);
  ff::check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "open output file");
  return out;
}

void encodeTone(AVFormatContext* out, EncoderStream& s, const ToneSpec& tone) {
  const auto total = static_cast<std::int64_t>(std::llround(tone.seconds * tone.sampleRate));
  const int frameSize = s.codec->frame_size > 0 ? s.codec->frame_size : 1024;
  for (std::int64_t start = 0; start < total; start += frameSize) {
    // The last frame may be short: 48000 samples in frames of 1024 make 46 full ones and one of
    // 896.
    const int count = static_cast<int>(std::min<std::int64_t>(frameSize, total - start));
    ff::Frame frame(av_frame_alloc());
    frame->nb_samples = count;
    frame->format = s.codec->sample_fmt;
    frame->sample_rate = tone.sampleRate;
    ff::check(av_channel_layout_copy(&frame->ch_layout, &s.codec->ch_layout), "layout");
    ff::check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
    for (int c = 0; c < tone.channels; ++c) {
      auto* samples = reinterpret_cast<float*>(frame->data[c]);
      for (int i = 0; i < count; ++i) {
        // Time counts from the start of the tone, not of the frame, so the wave runs on unbroken
        // across frames.
        const double t = static_cast<double>(start + i) / tone.sampleRate;
        samples[i] = static_cast<float>(tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * t));
      }
    }
    frame->pts = start;
    writePackets(out, s, frame.get());
  }
  writePackets(out, s, nullptr);
}

}  // namespace

// Draws the index in the top quarter, highest bit at the left, white for 1: index 5 ends in white,
// black, white. Bits beyond kIndexBits are lost.
void drawFrameIndex(std::uint8_t* luma, int width, int height, int stride, int index) {
  const int stripHeight = std::max(2, height / 4);
  for (int bit = 0; bit < kIndexBits; ++bit) {
    const bool on = (index >> (kIndexBits - 1 - bit)) & 1;
    // Multiplying before dividing makes each bar end where the next begins, so they fill the width
    // even when it does not divide evenly.
    const int x0 = bit * width / kIndexBits;
    const int x1 = (bit + 1) * width / kIndexBits;
    for (int y = 0; y < std::min(stripHeight, height); ++y)
      std::fill(luma + y * stride + x0, luma + y * stride + x1, on ? 235 : 16);
  }
}

int readFrameIndex(const std::uint8_t* luma, int width, int height, int stride) {
  const int stripHeight = std::max(2, height / 4);
  int index = 0;
  for (int bit = 0; bit < kIndexBits; ++bit) {
    // The middle of the bar, farthest from the edges that compression blurs.
    const int x = (2 * bit + 1) * width / (2 * kIndexBits);
    const int y = stripHeight / 2;
    const int v = luma[y * stride + x];
    if (v > 96 && v < 160) return -1;  // neither black nor white: not an index strip
    // Builds the number from the highest bit down: bits 1, 0, 1 give 1, 2, then 5.
    index = index * 2 + (v >= 160 ? 1 : 0);
  }
  return index;
}

void writeTestVideo(const std::filesystem::path& path, const VideoSpec& spec) {
  ff::Output out = openOutput(path);
  EncoderStream video = addVideoStream(out.get(), spec);
  std::optional<EncoderStream> audio;
  if (spec.audio) audio = addAudioStream(out.get(), *spec.audio);
  ff::check(avformat_write_header(out.get(), nullptr), "write header");

  const auto frames = static_cast<int>(std::llround(spec.seconds * spec.fps));
  for (int i = 0; i < frames; ++i) {
    const int index = spec.firstIndex + i;
    // A skipped index still uses up its time, leaving a gap. With firstIndex 10, index 12 skipped
    // and 30 fps, index 11 is stamped 3000 and index 13 is stamped 9000.
    if (std::find(spec.skipIndices.begin(), spec.skipIndices.end(), index) != spec.skipIndices.end()) continue;
    // A new frame each round, since the encoder may still hold a reference to the last one's
    // buffers.
    ff::Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.width;
    frame->height = spec.height;
    ff::check(av_frame_get_buffer(frame.get(), 0), "video buffer");
    // Mid-grey picture with a hue that moves with the index below the strip.
    for (int y = 0; y < spec.height; ++y) std::fill_n(frame->data[0] + y * frame->linesize[0], spec.width, 128);
    for (int y = 0; y < spec.height / 2; ++y) {
      // Stays within 64 to 191 and repeats after 128 indices: index 20 gives 64 + 140 % 128 = 76.
      std::fill_n(frame->data[1] + y * frame->linesize[1], spec.width / 2,
                  static_cast<std::uint8_t>(64 + (index * 7) % 128));
      std::fill_n(frame->data[2] + y * frame->linesize[2], spec.width / 2, 128);
    }
    drawFrameIndex(frame->data[0], spec.width, spec.height, frame->linesize[0], index);
    frame->pts = std::llround(i * 90000.0 / spec.fps);
    writePackets(out.get(), video, frame.get());
  }
  writePackets(out.get(), video, nullptr);
  // The tone's length comes from its own spec, so it may end before or after the picture.
  if (audio) encodeTone(out.get(), *audio, *spec.audio);
  // Also writes out packets still waiting to be interleaved, so it must come before the output is
  // closed.
  ff::check(av_write_trailer(out.get()), "write trailer");
}

void writeTestTone(const std::filesystem::path& path, const ToneSpec& spec) {
  ff::Output out = openOutput(path);
  EncoderStream audio = addAudioStream(out.get(), spec);
  ff::check(avformat_write_header(out.get(), nullptr), "write header");
  encodeTone(out.get(), audio, spec);
  ff::check(av_write_trailer(out.get()), "write trailer");
}

}  // namespace vorna::test
