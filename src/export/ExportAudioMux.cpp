#include "export/ExportAudioMux.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <system_error>

#include "export/ExportAudioMix.hpp"
#include "export/ExportFileMove.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "media/AudioEncoder.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaRational.hpp"
#include "media/Muxer.hpp"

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

// Writes the rendered video's packets and the encoded mix into `path`.
void writeMuxedFile(const ExportAudioMuxRequest& request, ExportAudioMix& mix, const std::filesystem::path& path,
                    const std::stop_token& stop) {
  MediaDemuxer rendered(request.renderedFile);
  const auto videoStream = rendered.firstStream(MediaStreamKind::video);
  if (!videoStream) throw ExportRendererError(ExportRendererError::couldNotCreateCompositionTrack);

  AudioEncoderSettings audioSettings;
  audioSettings.codec = "aac";
  audioSettings.sampleRate = ExportAudioMix::kFormat.sampleRate;
  audioSettings.channels = ExportAudioMix::kFormat.channels;
  audioSettings.bitRate = 192'000;
  AudioEncoder encoder(audioSettings);

  Muxer muxer(MuxerSettings{path, "mp4", false, true});
  const int video = muxer.addStream(rendered.streamParameters(*videoStream));
  const int audio = muxer.addStream(encoder.streamParameters());
  muxer.start();

  bool audioDone = false;
  // Audio up to `until` seconds, so that the two streams are written side by side.
  const auto writeAudio = [&](double until) {
    while (!audioDone && static_cast<double>(mix.position()) / ExportAudioMix::kFormat.sampleRate < until) {
      throwIfStopped(stop);
      const AudioSamples run = mix.next();
      if (!run.isValid()) {
        for (auto& packet : encoder.flush()) muxer.write(audio, std::move(packet));
        audioDone = true;
        break;
      }
      for (auto& packet : encoder.encode(run)) muxer.write(audio, std::move(packet));
    }
  };
  const MediaRational frameInterval{1, std::max(1, request.framesPerSecond)};
  while (std::optional<EncodedPacket> packet = rendered.readPacket(*videoStream)) {
    throwIfStopped(stop);
    packet->setDuration(rescaleTime(1, frameInterval, packet->timeBase()));
    writeAudio(secondsOf(*packet) + 0.5);
    muxer.write(video, std::move(*packet));
  }
  writeAudio(std::numeric_limits<double>::infinity());
  muxer.finish();
}

}  // namespace

std::filesystem::path muxExportAudio(const ExportAudioMuxRequest& request, std::stop_token stop) {
  WorkFiles work(request.renderedFile);
  throwIfStopped(stop);

  std::optional<ExportAudioMix> mix;
  if (!request.audioClips.empty())
    mix.emplace(request.audioClips, AudioGainEnvelope::fromVolumeBlocks(request.volumeBlocks), request.duration);
  if (!mix || !mix->hasAudio()) {
    const auto exported = moveExportIntoPlace(request.renderedFile, request.outputURL);
    work.succeeded();
    return exported;
  }

  const auto muxing = exportTemporaryURL(request.outputURL, "-muxing");
  work.add(muxing);
  writeMuxedFile(request, *mix, muxing, stop);
  throwIfStopped(stop);
  const auto exported = moveExportIntoPlace(muxing, request.outputURL);
  std::error_code ignored;
  std::filesystem::remove(request.renderedFile, ignored);
  work.succeeded();
  return exported;
}

}  // namespace vorna
