#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "export/ExportAudioMux.hpp"
#include "export/ExportRenderRequest.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {

// Called after each step of a render with the number of completed frames and the frame
// count: once with (0, n) before the writer is created, then (i + 1, n) after frame i has
// been handed to the encoder. Runs on the thread that called `render`, in order.
using ExportProgress = std::function<void(std::int64_t completed, std::int64_t total)>;

// Turns one render request into one MP4 file: every frame of the composition is drawn and
// encoded as H.264 into a hidden "-rendering" file beside the destination, which is then put
// in place at `outputURL`. Made once per workspace; renders are independent of each other.
//
// Decoding, drawing and encoding of successive frames overlap: `render` runs the frame
// planning (layout and source decoding) and the drawing on threads of its own and encodes on
// the calling thread, with at most a frame waiting between the stages and the frames in
// flight bounded by their bytes (see ExportFramePipeline); frames reach the encoder in order.
class ExportRenderer {
 public:
  // `readers` builds the source readers of each render; without it the request's recorded
  // files are read (`ExportFileSourceReaderFactory`).
  explicit ExportRenderer(std::shared_ptr<ExportSourceReaderFactory> readers = nullptr);

  // Renders `request` on the calling thread (a worker: it blocks for the whole render), with
  // the microphone audio written beside the pictures (ExportSoundFeed), then copies both into
  // the finished file and moves it into place (`muxExportAudio`). Returns where
  // the file ended up: `outputURL`, or the next free name when a file appeared there during
  // the render (an existing file is never replaced); that is the exported name to report.
  //
  // Throws ExportRendererError (an empty timeline, a writer that cannot be created or fails,
  // a frame that cannot be drawn), ExportCancelledError when `stop` is requested before the
  // render or before a frame, the error of a source reader factory, and file system errors
  // of putting the result in place, and the audio step's errors. On every failure and on
  // cancellation the hidden temporary files are removed and `outputURL` is left as it was.
  std::filesystem::path render(const ExportRenderRequest& request, const ExportProgress& progress,
                               std::stop_token stop) const;

  // The product's mark, loaded once when the renderer is made (null when missing).
  const QImage& bundledWatermarkImage() const { return bundledWatermark_; }

  // The watermark of a render: the custom image when its file decodes, else the bundled one.
  QImage watermarkImage(const std::optional<std::filesystem::path>& customURL) const;

  // The hidden temporary file beside `destination` with `suffix` ("-rendering", "-muxing");
  // see exportTemporaryURL.
  static std::filesystem::path temporaryURL(const std::filesystem::path& destination, std::string_view suffix);

 private:
  // What the last step needs to add the audio to the finished video and put it in place.
  static ExportAudioMuxRequest audioMuxRequest(const std::filesystem::path& renderedURL,
                                               const ExportRenderRequest& request);

  std::shared_ptr<ExportSourceReaderFactory> readerFactory_;
  QImage bundledWatermark_;
};

}  // namespace vorna
