#pragma once

#include <memory>
#include <optional>

#include "media/PixelFormat.hpp"
#include "media/PixelRect.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// How a picture is fitted into its area.
enum class ScaleFit {
  stretch,    // fill the area, ignoring the aspect ratio
  aspectFit,  // keep the aspect ratio, centred, black bars on the remaining sides
};

struct ScalerSettings {
  PixelFormat format = PixelFormat::yuv420p;
  int width = 0;  // of the output frame
  int height = 0;
  // The part of the output frame the picture goes into; everything outside it is black.
  // Empty: the whole frame.
  std::optional<PixelRect> contentArea;
  ScaleFit fit = ScaleFit::aspectFit;
  // The matrix between RGB and YUV when the conversion crosses the two: of the output when it
  // is YUV, and of a YUV source that carries no matrix of its own (`VideoFrame::colorMatrix`).
  // YUV to YUV keeps the source's matrix: no matrix conversion is done between two YUV layouts.
  ColorMatrix matrix = ColorMatrix::bt709;
};

// Converts frames of any layout and size to one fixed output layout and size (libswscale).
// Not thread-safe: one thread uses a scaler. Output frames are new frames or the scaler's
// previous output when nobody holds that one any more.
class Scaler {
 public:
  explicit Scaler(const ScalerSettings& settings);
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  const ScalerSettings& settings() const { return settings_; }

  // The source converted, carrying its timestamp. A source with no area gives a black frame.
  // Throws MediaError when the conversion cannot be set up.
  VideoFrame convert(const VideoFrame& source);
  // The same conversion into `destination`, a frame of the output layout and size that
  // nobody else holds (a pooled frame); it carries the source's timestamp afterwards.
  // Throws MediaError when the conversion cannot be set up or `destination` does not fit.
  void convert(const VideoFrame& source, VideoFrame& destination);

 private:
  struct State;
  ScalerSettings settings_;
  PixelRect content_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
