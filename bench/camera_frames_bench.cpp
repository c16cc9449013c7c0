// links: vorna_capture vorna_media
//
// The per-frame work a shared camera session adds on its reading thread while a preview is
// shown, at the camera's "high" mode (1920 x 1080 YUYV, as a webcam without MJPEG delivers it):
// making the preview picture (BT.601 YUV to BGRA). Reading and decoding come on top; at 30 fps
// the whole must stay well below 33 ms.

#include <benchmark/benchmark.h>

#include "media/LiveVideoInput.hpp"
#include "media/Scaler.hpp"

namespace {

using namespace vorna;

void BM_PreviewImageOf1080pYuyv(benchmark::State& state) {
  LiveVideoInput input({.format = "lavfi", .url = "testsrc2=size=1920x1080:rate=30,format=yuyv422", .options = {}});
  LiveVideoRead read = input.read();
  while (read.status == LiveVideoRead::Status::again) read = input.read();
  Scaler scaler(ScalerSettings{.format = PixelFormat::bgra,
                               .width = 1920,
                               .height = 1080,
                               .contentArea = std::nullopt,
                               .fit = ScaleFit::stretch,
                               .matrix = ColorMatrix::bt709});
  for (auto _ : state) {
    // Holding the output, as a preview image does, makes the scaler allocate a fresh frame.
    VideoFrame image = scaler.convert(read.frame);
    benchmark::DoNotOptimize(image.plane(0));
  }
}
BENCHMARK(BM_PreviewImageOf1080pYuyv)->Unit(benchmark::kMillisecond);

}  // namespace
