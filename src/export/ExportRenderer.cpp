#include "export/ExportRenderer.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "document/DocumentBounds.hpp"
#include "document/HeldTemporaryFile.hpp"
#include "export/ExportAudioMux.hpp"
#include "export/ExportClips.hpp"
#include "export/ExportFileSourceReaderFactory.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePipeline.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportSoundFeed.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "export/ExportVideoSettings.hpp"
#include "export/ExportVideoWriter.hpp"
#include "export/ExportWatermark.hpp"
#include "media/MediaError.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {

namespace {

void throwIfCancelled(const std::stop_token& stop) {
  if (stop.stop_requested()) throw ExportCancelledError();
}

std::int64_t frameCountOf(double duration, int fps) {
  const double frames = framesCovering(duration, fps);
  // No document holds a longer timeline (a longer one is a decoding error); the cap only
  // keeps a timeline that grew past it in memory from rendering without end.
  const double largest = std::ceil(kMaximumTimelineSeconds * fps);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min(frames, largest)));
}

}  // namespace

ExportRenderer::ExportRenderer(std::shared_ptr<ExportSourceReaderFactory> readers)
    : readerFactory_(readers ? std::move(readers) : std::make_shared<ExportFileSourceReaderFactory>()),
      bundledWatermark_(vorna::bundledWatermarkImage()) {}

std::filesystem::path ExportRenderer::render(const ExportRenderRequest& request, const ExportProgress& progress,
                                             std::stop_token stop) const {
  throwIfCancelled(stop);
  const double duration = request.timeline.duration;
  if (!(duration > 0)) throw ExportRendererError(ExportRendererError::emptyTimeline);

  // What renders of a killed process left in the folder goes first. The sweep passes over the
  // files that renders under way hold, in this process or another.
  removeStaleExportTemporaries(request.outputURL.parent_path());

  const ExportSettings& settings = request.metadata.exportSettings;
  const int fps = exportFramesPerSecond(settings);
  const std::int64_t frameCount = frameCountOf(duration, fps);
  const VideoEncoderSettings encoderSettings = exportVideoEncoderSettings(settings);
  const int width = encoderSettings.width;
  const int height = encoderSettings.height;

  ExportSourceReaders readers;
  if (readerFactory_) readers = readerFactory_->makeSourceReaders(request);
  const QImage watermark = watermarkImage(request.customWatermarkURL);

  if (progress) progress(0, frameCount);

  const ExportFrameDrawer drawer(Size{static_cast<double>(width), static_cast<double>(height)},
                                 request.timeline.shapeClips, duration, request.metadata.watermarkSettings, watermark);
  // The first frames are decoded and drawn while the encoder opens (its set-up takes about as
  // long as they do), so that it finds its first frame waiting. Destroyed before the drawer
  // and the readers it uses, whatever the way out.
  std::optional<ExportFramePipeline> pipeline;
  pipeline.emplace(request, readers, drawer, ExportVideoWriter::conversionSettings(encoderSettings), fps, frameCount,
                   stop);

  // Held until the render leaves, whatever the way out (the sound is added meanwhile), and
  // removed then unless it was moved into place.
  std::optional<HeldTemporaryFile> rendering;
  try {
    rendering.emplace([&request] { return temporaryURL(request.outputURL, "-rendering"); });
  } catch (const std::filesystem::filesystem_error& error) {
    throw ExportRendererError(ExportRendererError::couldNotCreateWriter, error.code().message());
  }
  const std::filesystem::path& renderingURL = rendering->path();
  // The sound is mixed and encoded beside the pictures, just ahead of the muxer, which writes it
  // with them; the last step then only copies packets. Its own failures (a clip that cannot be
  // read) end the render as they are, wherever they surface.
  ExportAudioMuxRequest soundRequest = audioMuxRequest(renderingURL, request);
  std::optional<ExportSoundFeed> sound;
  if (!soundRequest.audioClips.empty()) sound.emplace(soundRequest);
  const auto rethrowSoundFailure = [&sound] {
    if (sound) sound->rethrowFailure();
  };
  // The sound's packets wait here for the last step (see ExportVideoWriter), held like the
  // rendered file.
  std::optional<HeldTemporaryFile> spooling;
  if (sound) {
    try {
      spooling.emplace([&request] { return exportTemporaryURL(request.outputURL, "-sound", ".spool"); });
    } catch (const std::filesystem::filesystem_error& error) {
      throw ExportRendererError(ExportRendererError::couldNotCreateWriter, error.code().message());
    }
  }
  std::optional<ExportVideoWriter> writer;
  try {
    writer.emplace(renderingURL, encoderSettings, sound ? &*sound : nullptr,
                   spooling ? spooling->path() : std::filesystem::path());
  } catch (const MediaError& error) {
    rethrowSoundFailure();
    throw ExportRendererError(ExportRendererError::couldNotCreateWriter, error.cause());
  }

#ifdef __GLIBC__
  // glibc keeps what was freed so far resident (reading the project and the sources' indexes,
  // the encoder's own set-up), spread over its per-thread pools, where the render's own
  // allocations mostly do not land again: handed back now, it stays out of the export's peak
  // (about 3 MB).
  malloc_trim(0);
#endif
  for (std::int64_t i = 0; i < frameCount; ++i) {
    if (stop.stop_requested()) {
      pipeline->stop();
      throw ExportCancelledError();
    }
    std::optional<VideoFrame> frame = pipeline->next();
    if (!frame) {
      pipeline->rethrowFailure();
      throwIfCancelled(stop);
      throw ExportRendererError(ExportRendererError::writerFailed);
    }
    try {
      writer->append(*frame, exportPresentationTime(i, fps));
    } catch (const MediaError& error) {
      pipeline->stop();
      rethrowSoundFailure();
      throw ExportRendererError(ExportRendererError::writerFailed, error.cause());
    }
    pipeline->recycle(std::move(*frame));
    if (progress) progress(i + 1, frameCount);
  }
  pipeline.reset();

  readers.clear();
  try {
    writer->finish();
  } catch (const MediaError& error) {
    rethrowSoundFailure();
    throw ExportRendererError(ExportRendererError::writerFailed, error.cause());
  }
  // The sound is spooled, or there is none (clips of which none holds audio): the last step only
  // copies, or moves the file into place.
  const bool spooled = writer->spoolsSound();
  writer.reset();
  if (spooled) {
    soundRequest.renderedSound = ExportAudioMuxRequest::SpooledSound{sound->streamParameters(), spooling->path()};
  } else {
    soundRequest.audioClips.clear();
  }
  sound.reset();
  return muxExportAudio(soundRequest, std::move(stop));
}

QImage ExportRenderer::watermarkImage(const std::optional<std::filesystem::path>& customURL) const {
  return resolvedWatermarkImage(customURL, bundledWatermark_);
}

std::filesystem::path ExportRenderer::temporaryURL(const std::filesystem::path& destination, std::string_view suffix) {
  return exportTemporaryURL(destination, suffix);
}

ExportAudioMuxRequest ExportRenderer::audioMuxRequest(const std::filesystem::path& renderedURL,
                                                      const ExportRenderRequest& request) {
  ExportAudioMuxRequest mux;
  mux.renderedFile = renderedURL;
  mux.audioClips = makeAudioClips(request.timeline, request.audioAssets, request.audioAssetURLs, request.isAudioMuted);
  mux.volumeBlocks = request.timeline.audioVolumeBlocks;
  mux.duration = request.timeline.duration;
  mux.framesPerSecond = exportFramesPerSecond(request.metadata.exportSettings);
  mux.outputURL = request.outputURL;
  return mux;
}

}  // namespace vorna
