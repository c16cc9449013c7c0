/*
 * Builds the stream a run at a time: `next` clears a buffer, has each clip add the frames where it
 * overlaps the run, then applies the gain and clamps the sum. Each clip keeps its decoder and the
 * unused rest of its last decoded block, so runs need not line up with decoded blocks. Offsets
 * into the buffer count from `position_`, which therefore moves only once the run is complete.
 * Clips are read strictly forward; only `seek` rewinds them.
 */
#include "export/ExportAudioMix.hpp"

#include <algorithm>
#include <cmath>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

struct ExportAudioMix::Clip {
  ExportAudioClip source;
  // May be negative for a clip that starts before the timeline.
  std::int64_t first = 0;  // the stream frame of its first sample
  std::int64_t end = 0;    // the stream frame after its last one
  std::unique_ptr<AudioDecoder> decoder;
  AudioSamples pending;  // decoded, not yet mixed, from `pendingOffset` on
  // Counted in frames, not in single floats.
  int pendingOffset = 0;
  // Set at the file's end, at the clip's end or after a silenced failure; only `seek` clears it.
  bool exhausted = false;
};

namespace {

std::int64_t toFrames(double seconds) {
  return std::isfinite(seconds) ? std::llround(seconds * ExportAudioMix::kFormat.sampleRate) : 0;
}

}  // namespace

ExportAudioMix::ExportAudioMix(const std::vector<ExportAudioClip>& clips, AudioGainEnvelope envelope, double duration)
    : envelope_(std::move(envelope)), frameCount_(std::max<std::int64_t>(0, toFrames(duration))) {
  for (const ExportAudioClip& source : clips) {
    if (!MediaDemuxer(source.url).firstStream(MediaStreamKind::audio)) continue;
    auto clip = std::make_unique<Clip>();
    clip->source = source;
    clip->first = toFrames(source.startTime);
    // A negative duration gives an empty clip, which `next` never mixes.
    clip->end = clip->first + std::max<std::int64_t>(0, toFrames(source.duration));
    clips_.push_back(std::move(clip));
  }
}

ExportAudioMix::ExportAudioMix(std::vector<ExportAudioClip> checkedClips, AudioGainEnvelope envelope, double duration,
                               ReadFailure readFailure)
    : envelope_(std::move(envelope)),
      frameCount_(std::max<std::int64_t>(0, toFrames(duration))),
      readFailure_(readFailure) {
  clips_.reserve(checkedClips.size());
  for (ExportAudioClip& source : checkedClips) {
    auto clip = std::make_unique<Clip>();
    // Both times are taken before `source` is moved from.
    clip->first = toFrames(source.startTime);
    clip->end = clip->first + std::max<std::int64_t>(0, toFrames(source.duration));
    clip->source = std::move(source);
    clips_.push_back(std::move(clip));
  }
}

// Defined here because destroying the `unique_ptr`s needs the complete `Clip`.
ExportAudioMix::~ExportAudioMix() = default;

int ExportAudioMix::openDecoderCount() const {
  return static_cast<int>(
      std::count_if(clips_.begin(), clips_.end(), [](const auto& clip) { return clip->decoder != nullptr; }));
}

void ExportAudioMix::mixClip(Clip& clip, float* out, std::int64_t from, std::int64_t to) {
  try {
    readClip(clip, out, from, to);
  } catch (const MediaError&) {
    if (readFailure_ == ReadFailure::fail) throw;
    // What was mixed before the failure stays; the clip is silent until the next seek.
    clip.decoder.reset();
    clip.pending = AudioSamples();
    clip.exhausted = true;
  }
}

void ExportAudioMix::readClip(Clip& clip, float* out, std::int64_t from, std::int64_t to) {
  if (!clip.decoder) {
    ++decoderOpens_;
    clip.decoder = std::make_unique<AudioDecoder>(clip.source.url, kFormat);
    // Joining late (a clip that starts before the timeline, or a seek into it) skips what
    // lies before.
    const double skipped = static_cast<double>(from - clip.first) / kFormat.sampleRate;
    // With `first` at -44100, `from` at 0 and a media start of 2 s, decoding starts at 3 s.
    clip.decoder->start(std::max(0.0, clip.source.mediaStartTime) + skipped);
  }
  const int channels = kFormat.channels;
  std::int64_t at = from;
  // When `from` equals `to` nothing is read, so `openAhead` may pass a null `out`.
  while (at < to && !clip.exhausted) {
    if (clip.pendingOffset >= clip.pending.frameCount()) {
      clip.pending = clip.decoder->read();
      clip.pendingOffset = 0;
      if (!clip.pending.isValid()) {
        clip.exhausted = true;
        break;
      }
    }
    const int available = clip.pending.frameCount() - clip.pendingOffset;
    const auto count = static_cast<int>(std::min<std::int64_t>(available, to - at));
    const float* in = clip.pending.floats() + static_cast<std::ptrdiff_t>(clip.pendingOffset) * channels;
    float* target = out + (at - position_) * channels;
    // Added, not assigned, so overlapping clips sum; limiting waits until after the gain.
    for (int i = 0; i < count * channels; ++i) target[i] += in[i];
    clip.pendingOffset += count;
    at += count;
  }
  if (to >= clip.end) {
    clip.decoder.reset();
    clip.pending = AudioSamples();
    clip.exhausted = true;
  }
}

void ExportAudioMix::openAhead(std::int64_t frame) {
  for (auto& clip : clips_) {
    // A clip already under way is left to `next`, which opens it at the frame then needed.
    if (clip->decoder || clip->exhausted || clip->first < position_ || clip->first >= frame) continue;
    // Mixing nothing at the clip's first frame opens its decoder there.
    mixClip(*clip, nullptr, clip->first, clip->first);
  }
}

void ExportAudioMix::seek(std::int64_t frame) {
  position_ = std::clamp<std::int64_t>(frame, 0, frameCount_);
  for (auto& clip : clips_) {
    // `readClip` positions a decoder only on opening it, so an open one cannot be kept.
    clip->decoder.reset();
    clip->pending = AudioSamples();
    clip->pendingOffset = 0;
    clip->exhausted = false;
  }
}

AudioSamples ExportAudioMix::next(int maxFrames) {
  const std::int64_t remaining = frameCount_ - position_;
  if (remaining <= 0 || maxFrames <= 0) return AudioSamples();
  const auto count = static_cast<int>(std::min<std::int64_t>(maxFrames, remaining));
  // Multiplying before dividing keeps the precision: frame 22050 gives 500000 microseconds.
  AudioSamples run(kFormat, count, position_ * 1'000'000 / kFormat.sampleRate);
  float* out = run.floats();
  std::fill_n(out, static_cast<std::size_t>(count) * kFormat.channels, 0.0f);
  const std::int64_t end = position_ + count;
  for (auto& clip : clips_) {
    // A file that ended early keeps its decoder, so it still goes through `mixClip` until the
    // clip's end closes it.
    if (clip->exhausted && !clip->decoder) continue;
    // For a run of 8192 frames from 8192 and a clip starting at 10000, this mixes 10000 to 16384,
    // from buffer frame 1808 on.
    const std::int64_t from = std::max(position_, clip->first);
    const std::int64_t to = std::min(end, clip->end);
    if (from < to) mixClip(*clip, out, from, to);
  }

  // The envelope, span by span of constant level.
  const double rate = kFormat.sampleRate;
  std::int64_t at = position_;
  while (at < end) {
    const double time = static_cast<double>(at) / rate;
    const double level = envelope_.level(time);
    const double change = envelope_.nextChange(time);
    std::int64_t until = end;
    // The new level starts at the first frame not before the change; the lower bound `at + 1`
    // keeps the loop advancing.
    if (std::isfinite(change))
      until = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(change * rate)), at + 1, end);
    float* samples = out + (at - position_) * kFormat.channels;
    const auto n = static_cast<std::size_t>(until - at) * kFormat.channels;
    const auto gain = static_cast<float>(level);
    // Clamping after the gain spares loud sums: 0.8 + 0.6 at gain 0.5 gives 0.7, undistorted.
    for (std::size_t i = 0; i < n; ++i) samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
    at = until;
  }
  position_ = end;
  return run;
}

}  // namespace vorna
