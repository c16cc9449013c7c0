#include "export/ExportAudioMux.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <system_error>

#include "document/HeldTemporaryFile.hpp"
#include "export/ExportAudioMix.hpp"
#include "export/ExportFileMove.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "media/AudioEncoder.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/MediaRational.hpp"
#include "media/Muxer.hpp"
#include "media/ThreadName.hpp"

namespace vorna {

namespace {

// Removes the export's work files when the step ends without success.
class WorkFiles {
 public:
  explicit WorkFiles(std::filesystem::path rendered) { paths_.push_back(std::move(rendered)); }
  ~WorkFiles() {
    if (kept_) return;
    std::error_code ignored;
    for (const auto& path : paths_) std::filesystem::remove(path, ignored);
  }
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }
  void succeeded() { kept_ = true; }

 private:
  std::vector<std::filesystem::path> paths_;
  bool kept_ = false;
};

void throwIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw ExportCancelledError();
}

double secondsOf(const EncodedPacket& packet) {
  const std::int64_t time = packet.dts() != std::numeric_limits<std::int64_t>::min() ? packet.dts() : packet.pts();
  return static_cast<double>(time) * packet.timeBase().toDouble();
}

AudioEncoderSettings exportAudioEncoderSettings() {
  AudioEncoderSettings settings;
  settings.codec = "aac";
  settings.sampleRate = ExportAudioMix::kFormat.sampleRate;
  settings.channels = ExportAudioMix::kFormat.channels;
  settings.bitRate = 192'000;
  return settings;
}

}  // namespace

// The mix and its encoder, and the runs encoded ahead of the writing.
struct ExportAudioAhead::Sound {
  struct Run {
    std::int64_t from = 0;  // the mix's position before the run: where it lies in the file
    std::vector<EncodedPacket> packets;
    bool last = false;  // the encoder's flush: the stream ends with it
  };

  std::optional<ExportAudioMix> mix;
  std::optional<AudioEncoder> encoder;
  std::deque<Run> runs;
  bool lastEncoded = false;
  bool lastWritten = false;

  // Opens the clips; the encoder only when some clip holds audio.
  explicit Sound(const ExportAudioMuxRequest& request) {
    if (!request.audioClips.empty())
      mix.emplace(request.audioClips, AudioGainEnvelope::fromVolumeBlocks(request.volumeBlocks), request.duration);
    if (hasAudio()) encoder.emplace(exportAudioEncoderSettings());
  }

  bool hasAudio() const { return mix && mix->hasAudio(); }

  void encodeRun() {
    Run run;
    run.from = mix->position();
    const AudioSamples samples = mix->next();
    if (samples.isValid()) {
      run.packets = encoder->encode(samples);
    } else {
      run.packets = encoder->flush();
      run.last = true;
      lastEncoded = true;
    }
    runs.push_back(std::move(run));
  }

  void encodeAhead(double seconds, const std::stop_token& stop) {
    while (!stop.stop_requested() && !lastEncoded &&
           static_cast<double>(mix->position()) / ExportAudioMix::kFormat.sampleRate < seconds)
      encodeRun();
  }

  // Writes the runs that start before `until` seconds, encoding those not encoded yet.
  void writeUpTo(Muxer& muxer, int stream, double until, const std::stop_token& stop) {
    while (!lastWritten) {
      throwIfStopped(stop);
      if (runs.empty()) {
        if (static_cast<double>(mix->position()) / ExportAudioMix::kFormat.sampleRate >= until) return;
        encodeRun();
      }
      Run& run = runs.front();
      if (static_cast<double>(run.from) / ExportAudioMix::kFormat.sampleRate >= until) return;
      for (auto& packet : run.packets) muxer.write(stream, std::move(packet));
      lastWritten = run.last;
      runs.pop_front();
    }
  }
};

ExportAudioAhead::ExportAudioAhead(const ExportAudioMuxRequest& request, double aheadSeconds)
    : thread_([this, request, aheadSeconds](std::stop_token stop) {
        nameCurrentThread("export-sound");
        try {
          sound_ = std::make_unique<Sound>(request);
          if (sound_->hasAudio()) sound_->encodeAhead(aheadSeconds, stop);
        } catch (...) {
          failure_ = std::current_exception();
        }
      }) {}

ExportAudioAhead::~ExportAudioAhead() = default;

std::unique_ptr<ExportAudioAhead::Sound> ExportAudioAhead::take() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::move(sound_);
}

namespace {

// Writes the rendered video's packets and the encoded mix into `path`.
void writeMuxedFile(const ExportAudioMuxRequest& request, ExportAudioAhead::Sound& sound,
                    const std::filesystem::path& path, const std::stop_token& stop) {
  MediaDemuxer rendered(request.renderedFile);
  const auto videoStream = rendered.firstStream(MediaStreamKind::video);
  if (!videoStream) throw ExportRendererError(ExportRendererError::couldNotCreateCompositionTrack);

  // `path` is the empty file held for this step (HeldTemporaryFile): written over.
  Muxer muxer(MuxerSettings{path, "mp4", true, true});
  const int video = muxer.addStream(rendered.streamParameters(*videoStream));
  const int audio = muxer.addStream(sound.encoder->streamParameters());
  muxer.start();

  // Audio up to half a second past each video packet, so that the two streams are written
  // side by side.
  const MediaRational frameInterval{1, std::max(1, request.framesPerSecond)};
  while (std::optional<EncodedPacket> packet = rendered.readPacket(*videoStream)) {
    throwIfStopped(stop);
    packet->setDuration(rescaleTime(1, frameInterval, packet->timeBase()));
    sound.writeUpTo(muxer, audio, secondsOf(*packet) + 0.5, stop);
    muxer.write(video, std::move(*packet));
  }
  sound.writeUpTo(muxer, audio, std::numeric_limits<double>::infinity(), stop);
  muxer.finish();
}

}  // namespace

std::filesystem::path muxExportAudio(const ExportAudioMuxRequest& request, std::stop_token stop,
                                     ExportAudioAhead* ahead) {
  WorkFiles work(request.renderedFile);
  throwIfStopped(stop);

  const std::unique_ptr<ExportAudioAhead::Sound> sound =
      ahead != nullptr ? ahead->take() : std::make_unique<ExportAudioAhead::Sound>(request);
  if (!sound || !sound->hasAudio()) {
    const auto exported = moveExportIntoPlace(request.renderedFile, request.outputURL);
    work.succeeded();
    return exported;
  }

  // Held until it is moved into place or removed, so that no sweep takes it meanwhile.
  std::optional<HeldTemporaryFile> muxing;
  try {
    muxing.emplace([&request] { return exportTemporaryURL(request.outputURL, "-muxing"); });
  } catch (const std::filesystem::filesystem_error& error) {
    // As the muxer's own failure to create its file.
    throw MediaError("create " + error.path1().string() + ": " + error.code().message(), error.code().message());
  }
  work.add(muxing->path());
  writeMuxedFile(request, *sound, muxing->path(), stop);
  throwIfStopped(stop);
  const auto exported = moveExportIntoPlace(muxing->path(), request.outputURL);
  std::error_code ignored;
  std::filesystem::remove(request.renderedFile, ignored);
  work.succeeded();
  return exported;
}

}  // namespace vorna
