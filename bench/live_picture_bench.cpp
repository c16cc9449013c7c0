// links: vorna_capture vorna_media
//
// The per-frame work of a slot's live picture on its capture thread (`LivePictureMaker`): a
// 1920 x 1080 screen frame (BGRA) and a 1280 x 720 camera frame (YUYV), each at full size and
// scaled down to where the canvas of a 720 pixel high window draws them (405 x 228). At 30 fps
// a capture thread has 33 ms for all of its work; the picture must take a small part of it.

#include <benchmark/benchmark.h>

#include <QImage>

#include "capture/LivePictureMaker.hpp"
#include "media/LiveVideoInput.hpp"

namespace {

using namespace vorna;

VideoFrame firstFrame(const std::string& url) {
  LiveVideoInput input({.format = "lavfi", .url = url, .options = {}});
  LiveVideoRead read = input.read();
  while (read.status == LiveVideoRead::Status::again) read = input.read();
  return read.frame;
}

void livePicture(benchmark::State& state, const VideoFrame& frame) {
  const std::optional<LivePictureSize> limit =
      state.range(0) != 0 ? std::optional(LivePictureSize{405, 228}) : std::nullopt;
  LivePictureMaker maker;
  for (auto _ : state) {
    // Held as the main thread holds it until the next one comes.
    QImage picture = maker.picture(frame, std::nullopt, limit);
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_ScreenLivePicture(benchmark::State& state) {
  static const VideoFrame frame = firstFrame("testsrc2=size=1920x1080:rate=30,format=bgra");
  livePicture(state, frame);
}
BENCHMARK(BM_ScreenLivePicture)->ArgName("drawn_size_told")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CameraLivePicture(benchmark::State& state) {
  static const VideoFrame frame = firstFrame("testsrc2=size=1280x720:rate=30,format=yuyv422");
  livePicture(state, frame);
}
BENCHMARK(BM_CameraLivePicture)->ArgName("drawn_size_told")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the canvas does on the main thread with a full-size screen picture: one smooth scaling.
void BM_CanvasScalingOfFullSizeScreenPicture(benchmark::State& state) {
  static const VideoFrame frame = firstFrame("testsrc2=size=1920x1080:rate=30,format=bgra");
  LivePictureMaker maker;
  const QImage picture = maker.picture(frame, std::nullopt, std::nullopt);
  for (auto _ : state) {
    QImage drawn = picture.scaled(405, 228, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(drawn.constBits());
  }
}
BENCHMARK(BM_CanvasScalingOfFullSizeScreenPicture)->Unit(benchmark::kMillisecond);

}  // namespace
