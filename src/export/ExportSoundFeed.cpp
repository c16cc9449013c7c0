/*
 * Mixes and encodes sound on a background thread and passes it to the muxer through a queue
 * guarded by a mutex. The thread first opens the clips and the encoder and publishes the result,
 * on which the muxer's calls wait. It then makes one run per turn, while takeBefore() raises the
 * time asked for, waits until enough is made and empties the queue up to that time. Each side
 * wakes the other through the same condition variable, and an exception on the thread is stored
 * and rethrown to the caller.
 */
#include "export/ExportSoundFeed.hpp"

#include <algorithm>
#include <cmath>

#include "media/MediaError.hpp"
#include "media/ThreadName.hpp"
#include "timeline/AudioGainEnvelope.hpp"

namespace vorna {

namespace {

constexpr double kRate = ExportAudioMix::kFormat.sampleRate;

AudioEncoderSettings exportAudioEncoderSettings() {
  AudioEncoderSettings settings;
  settings.codec = "aac";
  settings.sampleRate = ExportAudioMix::kFormat.sampleRate;
  settings.channels = ExportAudioMix::kFormat.channels;
  settings.bitRate = 192'000;
  return settings;
}

// When a packet is decoded, in seconds: its decoding time, or its presentation time when it
// has none.
double secondsOf(const EncodedPacket& packet) {
  const std::int64_t time = packet.dts() != std::numeric_limits<std::int64_t>::min() ? packet.dts() : packet.pts();
  // Ticks times the length of one tick: 45,000 ticks of 1/90,000 s are 0.5 s.
  return static_cast<double>(time) * packet.timeBase().toDouble();
}

}  // namespace

// The request is captured by copy, so the caller's own may go away while the thread is still
// running.
ExportSoundFeed::ExportSoundFeed(const ExportAudioMuxRequest& request, double leadSeconds)
    : thread_([this, request, leadSeconds](std::stop_token stop) { run(request, leadSeconds, stop); }) {}

ExportSoundFeed::~ExportSoundFeed() {
  thread_.request_stop();
  thread_.join();
}

void ExportSoundFeed::run(const ExportAudioMuxRequest& request, double lead, const std::stop_token& stop) {
  nameCurrentThread("export-sound");
  try {
    if (!request.audioClips.empty())
      mix_.emplace(request.audioClips, AudioGainEnvelope::fromVolumeBlocks(request.volumeBlocks), request.duration);
    if (mix_ && mix_->hasAudio()) encoder_.emplace(exportAudioEncoderSettings());
    {
      // The parameters and opened_ change under one lock, so a waiter that sees opened_ also sees
      // whether there is audio.
      std::lock_guard lock(mutex_);
      if (encoder_) parameters_ = encoder_->streamParameters();
      opened_ = true;
    }
    changed_.notify_all();
    if (!encoder_) return;

    while (true) {
      {
        // The lock is held only to wait, not while mixing and encoding. With asked_ at 0 and a
        // lead of 1 s, turns go on until made_ reaches 44,100 frames.
        std::unique_lock lock(mutex_);
        // Made far enough: waits for the muxer to ask for more.
        if (!changed_.wait(lock, stop, [&] { return static_cast<double>(made_) / kRate < asked_ + lead; })) return;
      }
      Run made;
      // Read before next() moves the mix on, because takeBefore() chooses runs by where they
      // start.
      made.from = mix_->position();
      const AudioSamples samples = mix_->next();
      if (samples.isValid()) {
        made.packets = encoder_->encode(samples);
      } else {
        // An invalid block means that the mix has ended; the flush then brings out what the
        // encoder still holds, as the last run.
        made.packets = encoder_->flush();
        made.last = true;
      }
      // Copied out because made is moved into the queue before the loop tests it.
      const bool last = made.last;
      {
        std::lock_guard lock(mutex_);
        made_ = mix_->position();
        lastMade_ = last;
        // The lead is tested before a run is made, so this can exceed it by up to one run. Once
        // takeRest() has set asked_ to infinity the difference is minus infinity and the maximum
        // stays as it is.
        mostAhead_ = std::max(mostAhead_, static_cast<double>(made_) / kRate - asked_);
        runs_.push_back(std::move(made));
      }
      changed_.notify_all();
      if (last) return;
    }
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      // Set on failure too: otherwise an error while opening would leave waitOpened() waiting for
      // ever.
      opened_ = true;
    }
    changed_.notify_all();
  }
}

void ExportSoundFeed::waitOpened(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return opened_; });
  if (failure_) std::rethrow_exception(failure_);
}

bool ExportSoundFeed::hasAudio() {
  std::unique_lock lock(mutex_);
  waitOpened(lock);
  return parameters_.has_value();
}

StreamParameters ExportSoundFeed::streamParameters() {
  std::unique_lock lock(mutex_);
  waitOpened(lock);
  if (!parameters_) throw MediaError("export sound: no clip holds audio");
  return *parameters_;
}

std::vector<EncodedPacket> ExportSoundFeed::takeBefore(double seconds) {
  std::unique_lock lock(mutex_);
  waitOpened(lock);
  if (!parameters_) throw MediaError("export sound: no clip holds audio");
  std::vector<EncodedPacket> packets;
  if (lastTaken_) return packets;
  // The time asked for only grows; an earlier time neither lowers it nor wakes the thread.
  if (seconds > asked_) {
    asked_ = seconds;
    changed_.notify_all();
  }
  // Every run that starts before `seconds` is made once the mix has passed it.
  changed_.wait(lock, [&] { return failure_ || lastMade_ || static_cast<double>(made_) / kRate >= seconds; });
  if (failure_) std::rethrow_exception(failure_);
  // Runs are handed over whole, by their start. For 0.5 s (22,050 frames) a run starting at frame
  // 22,049 is taken with all its packets, and one starting at 22,050 stays queued.
  while (!runs_.empty() && static_cast<double>(runs_.front().from) / kRate < seconds) {
    Run& run = runs_.front();
    for (EncodedPacket& packet : run.packets) packets.push_back(std::move(packet));
    lastTaken_ = run.last;
    runs_.pop_front();
  }
  return packets;
}

// A video packet decoded at 2.0 s asks for the sound that starts before 2.5 s.
std::vector<EncodedPacket> ExportSoundFeed::takeBeside(const EncodedPacket& videoPacket) {
  return takeBefore(secondsOf(videoPacket) + kAheadOfVideo);
}

// Does not wait, so it reports only a failure already stored.
void ExportSoundFeed::rethrowFailure() {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

double ExportSoundFeed::madeSeconds() const {
  std::lock_guard lock(mutex_);
  return static_cast<double>(made_) / kRate;
}

double ExportSoundFeed::mostAheadSeconds() const {
  std::lock_guard lock(mutex_);
  return mostAhead_;
}

}  // namespace vorna
