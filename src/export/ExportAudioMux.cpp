#include "export/ExportAudioMux.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "document/HeldTemporaryFile.hpp"
#include "export/ExportFileMove.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportSoundFeed.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/MediaRational.hpp"
#include "media/Muxer.hpp"
#include "media/PacketSpool.hpp"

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

// The sound the renderer spooled, in its order: each packet goes before the video packet its
// mark names (ExportVideoWriter), the rest after the last one.
class SpooledSound {
 public:
  explicit SpooledSound(const std::filesystem::path& path) : reader_(path) { pending_ = reader_.next(); }

  // The packets that go before video packet `index` and were not taken yet.
  std::vector<EncodedPacket> before(std::int64_t index) {
    std::vector<EncodedPacket> packets;
    while (pending_ && pending_->mark <= index) {
      packets.push_back(std::move(pending_->packet));
      pending_ = reader_.next();
    }
    return packets;
  }
  std::vector<EncodedPacket> rest() { return before(std::numeric_limits<std::int64_t>::max()); }

 private:
  PacketSpoolReader reader_;
  std::optional<SpooledPacket> pending_;
};

// Writes the rendered video's packets and the sound into `path`: the spooled sound, or else
// what `sound` makes.
void writeMuxedFile(const ExportAudioMuxRequest& request, MediaDemuxer& rendered, int videoStream,
                    SpooledSound* spooled, ExportSoundFeed* sound, const std::filesystem::path& path,
                    const std::stop_token& stop) {
  // `path` is the empty file held for this step (HeldTemporaryFile): written over.
  Muxer muxer(MuxerSettings{path, "mp4", true, true});
  const int video = muxer.addStream(rendered.streamParameters(videoStream));
  const int audio =
      muxer.addStream(request.renderedSound ? request.renderedSound->parameters : sound->streamParameters());
  muxer.start();

  const MediaRational frameInterval{1, std::max(1, request.framesPerSecond)};
  std::int64_t videoPackets = 0;
  while (std::optional<MediaDemuxer::StreamPacket> read = rendered.readNextPacket()) {
    throwIfStopped(stop);
    EncodedPacket& packet = read->packet;
    if (read->stream == videoStream) {
      packet.setDuration(rescaleTime(1, frameInterval, packet.timeBase()));
      if (spooled != nullptr)
        for (EncodedPacket& beside : spooled->before(videoPackets)) muxer.write(audio, std::move(beside));
      if (sound != nullptr)
        for (EncodedPacket& beside : sound->takeBeside(packet)) muxer.write(audio, std::move(beside));
      muxer.write(video, std::move(packet));
      ++videoPackets;
    }
  }
  if (spooled != nullptr)
    for (EncodedPacket& rest : spooled->rest()) muxer.write(audio, std::move(rest));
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
  if (request.renderedSound) work.add(request.renderedSound->spool);
  std::optional<MediaDemuxer> rendered(std::in_place, request.renderedFile);
  const auto videoStream = rendered->firstStream(MediaStreamKind::video);
  if (!videoStream) throw ExportRendererError(ExportRendererError::couldNotCreateCompositionTrack);
  std::optional<SpooledSound> spooled;
  if (request.renderedSound) spooled.emplace(request.renderedSound->spool);

  // Held until it is moved into place or removed, so that no sweep takes it meanwhile.
  std::optional<HeldTemporaryFile> muxing;
  try {
    muxing.emplace([&request] { return exportTemporaryURL(request.outputURL, "-muxing"); });
  } catch (const std::filesystem::filesystem_error& error) {
    // As the muxer's own failure to create its file.
    throw MediaError("create " + error.path1().string() + ": " + error.code().message(), error.code().message());
  }
  work.add(muxing->path());
  writeMuxedFile(request, *rendered, *videoStream, spooled ? &*spooled : nullptr, sound ? &*sound : nullptr,
                 muxing->path(), stop);
  rendered.reset();
  spooled.reset();
  sound.reset();
  throwIfStopped(stop);
  const auto exported = moveExportIntoPlace(muxing->path(), request.outputURL);
  std::error_code ignored;
  std::filesystem::remove(request.renderedFile, ignored);
  if (request.renderedSound) std::filesystem::remove(request.renderedSound->spool, ignored);
  work.succeeded();
  return exported;
}

}  // namespace vorna
