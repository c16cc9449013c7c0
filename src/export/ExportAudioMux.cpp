#include "export/ExportAudioMux.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include "export/ExportFileMove.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportSoundFeed.hpp"
#include "export/ExportTemporaryFile.hpp"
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

// Writes the rendered video's packets and the sound into `path`: the rendered file's own audio
// stream `audioStream`, or else what `sound` makes.
void writeMuxedFile(const ExportAudioMuxRequest& request, MediaDemuxer& rendered, int videoStream,
                    std::optional<int> audioStream, ExportSoundFeed* sound, const std::filesystem::path& path,
                    const std::stop_token& stop) {
  Muxer muxer(MuxerSettings{path, "mp4", false, true});
  const int video = muxer.addStream(rendered.streamParameters(videoStream));
  const int audio = muxer.addStream(audioStream ? *request.renderedSound : sound->streamParameters());
  muxer.start();

  const MediaRational frameInterval{1, std::max(1, request.framesPerSecond)};
  while (std::optional<MediaDemuxer::StreamPacket> read = rendered.readNextPacket()) {
    throwIfStopped(stop);
    EncodedPacket& packet = read->packet;
    if (read->stream == videoStream) {
      packet.setDuration(rescaleTime(1, frameInterval, packet.timeBase()));
      if (sound != nullptr)
        for (EncodedPacket& beside : sound->takeBeside(packet)) muxer.write(audio, std::move(beside));
      muxer.write(video, std::move(packet));
    } else if (audioStream && read->stream == *audioStream) {
      muxer.write(audio, std::move(packet));
    }
  }
  if (sound != nullptr)
    for (EncodedPacket& rest : sound->takeRest()) muxer.write(audio, std::move(rest));
  muxer.finish();
}

}  // namespace

std::filesystem::path muxExportAudio(const ExportAudioMuxRequest& request, std::stop_token stop) {
  WorkFiles work(request.renderedFile);
  throwIfStopped(stop);
  const auto moveRendered = [&] {
    const auto exported = moveExportIntoPlace(request.renderedFile, request.outputURL);
    work.succeeded();
    return exported;
  };
  if (!request.renderedSound && request.audioClips.empty()) return moveRendered();

  std::optional<ExportSoundFeed> sound;
  if (!request.renderedSound) {
    sound.emplace(request);
    if (!sound->hasAudio()) return moveRendered();
  }
  std::optional<MediaDemuxer> rendered(std::in_place, request.renderedFile);
  const auto videoStream = rendered->firstStream(MediaStreamKind::video);
  std::optional<int> audioStream;
  if (request.renderedSound) audioStream = rendered->firstStream(MediaStreamKind::audio);
  if (!videoStream || (request.renderedSound && !audioStream))
    throw ExportRendererError(ExportRendererError::couldNotCreateCompositionTrack);

  const auto muxing = exportTemporaryURL(request.outputURL, "-muxing");
  work.add(muxing);
  writeMuxedFile(request, *rendered, *videoStream, audioStream, sound ? &*sound : nullptr, muxing, stop);
  rendered.reset();
  sound.reset();
  throwIfStopped(stop);
  const auto exported = moveExportIntoPlace(muxing, request.outputURL);
  std::error_code ignored;
  std::filesystem::remove(request.renderedFile, ignored);
  work.succeeded();
  return exported;
}

}  // namespace vorna
