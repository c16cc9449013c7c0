#include "capture/RecordingPresetCalibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/ContentRectCrop.hpp"
#include "concurrency/ThreadPriority.hpp"
#include "media/Scaler.hpp"
#include "media/VideoEncoder.hpp"

namespace vorna {

namespace {

// Rows a measured picture scrolls by from one to the next: about what a page scrolled by the
// wheel moves in a thirtieth of a second.
constexpr int kScrollRows = 8;

// `picture` scrolled up by `rows` luma rows (the rows that leave at the top come in at the
// bottom), in a frame of its own.
VideoFrame scrolled(const VideoFrame& picture, int rows) {
  VideoFrame out(picture.format(), picture.width(), picture.height(), picture.timestamp());
  out.setColorMatrix(picture.colorMatrix());
  for (int p = 0; p < picture.planeCount(); ++p) {
    const int height = p == 0 ? picture.height() : picture.height() / 2;
    const int width = p == 0 ? picture.width() : picture.width() / 2;
    const int shift = (p == 0 ? rows : rows / 2) % std::max(1, height);
    for (int y = 0; y < height; ++y) {
      const int from = (y + shift) % height;
      std::memcpy(out.plane(p) + static_cast<std::ptrdiff_t>(y) * out.stride(p),
                  picture.plane(p) + static_cast<std::ptrdiff_t>(from) * picture.stride(p),
                  static_cast<std::size_t>(width));
    }
  }
  return out;
}

std::size_t bytesOf(const std::vector<EncodedPacket>& packets) {
  std::size_t bytes = 0;
  for (const EncodedPacket& packet : packets) bytes += static_cast<std::size_t>(packet.size());
  return bytes;
}

}  // namespace

std::vector<PresetSpeed> measureRecordingPresets(const VideoFrame& picture, const VideoEncoderSettings& base,
                                                 std::span<const std::string> presets, int framesPerPreset,
                                                 double budgetSeconds, std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  std::vector<PresetSpeed> measured;
  const int frames = std::max(1, framesPerPreset);
  const std::int64_t interval = base.nominalFrameRate > 0 ? std::llround(1e6 / base.nominalFrameRate) : 33'333;
  for (auto next = presets.rbegin(); next != presets.rend(); ++next) {
    const std::string& preset = *next;
    if (stop.stop_requested()) break;
    VideoEncoderSettings settings = base;
    if (!useRecordingCoding(settings, preset)) settings.preset = preset;
    VideoEncoder encoder(settings);
    encoder.encode(picture, 0);  // the key frame, which a take codes once a second
    Clock::duration spent{};
    std::size_t bytes = 0;
    for (int i = 1; i <= frames && !stop.stop_requested(); ++i) {
      const VideoFrame next = scrolled(picture, i * kScrollRows);
      const auto began = Clock::now();
      bytes += bytesOf(encoder.encode(next, i * interval));
      spent += Clock::now() - began;
    }
    if (stop.stop_requested()) break;
    const double seconds = std::chrono::duration<double>(spent).count() / frames;
    measured.push_back(PresetSpeed{preset, seconds, static_cast<double>(bytes) / frames});
    // The fastest alone over the budget: the next is measured too, as a machine that keeps up
    // with neither may still take it for its bytes (see `chooseRecordingPreset`).
    if (seconds > budgetSeconds && measured.size() > 1) break;
  }
  return measured;
}

RecordingPresetCalibration::RecordingPresetCalibration() : RecordingPresetCalibration(Options{}) {}

RecordingPresetCalibration::RecordingPresetCalibration(Options options) : options_(options) {}

RecordingPresetCalibration::~RecordingPresetCalibration() {
  measurer_.request_stop();
  if (measurer_.joinable()) measurer_.join();
}

void RecordingPresetCalibration::offer(const VideoFrame& picture, std::optional<PixelRect> content) {
  if (picture.empty() || picture.format() != PixelFormat::bgra) return;
  const PixelRect area = content.value_or(PixelRect{0, 0, picture.width(), picture.height()});
  if (area.empty()) return;
  const RecordingCanvas canvas = recordingCanvas(area.width, area.height);
  std::lock_guard guard(lock_);
  if (measuring_) return;
  const auto known = results_.find(Size{canvas.width, canvas.height});
  if (known != results_.end() && std::chrono::steady_clock::now() - known->second.at < options_.remeasureAfter) return;
  // The stream's buffer goes back to its pool: the measurement codes a copy of its own.
  VideoFrame copy = croppedFrame(picture, area);
  measuring_ = true;
  // The thread before has set `measuring_` back under the lock, so it is past its work: the
  // join in the assignment is short.
  measurer_ = std::jthread(
      [this, copy = std::move(copy), canvas](std::stop_token stop) mutable { measure(stop, std::move(copy), canvas); });
}

void RecordingPresetCalibration::measure(std::stop_token stop, VideoFrame picture, RecordingCanvas canvas) {
  nameCurrentThread("preset-measure");
  std::optional<Result> result;
  try {
    const VideoEncoderSettings base = recordingVideoSettings(canvas);
    Scaler scaler(ScalerSettings{
        .format = base.pixelFormat,
        .width = canvas.width,
        .height = canvas.height,
        .contentArea = PixelRect{0, 0, canvas.contentWidth, canvas.contentHeight},
        .fit = ScaleFit::aspectFit,
        .matrix = ColorMatrix::bt709,
    });
    const VideoFrame yuv = scaler.convert(picture);
    picture = VideoFrame();
    std::vector<PresetSpeed> measured = measureRecordingPresets(yuv, base, recordingPresetCandidates(),
                                                                options_.framesPerPreset, options_.budgetSeconds, stop);
    // A measurement cut short still stands for the presets it measured.
    if (std::optional<std::string> preset = chooseRecordingPreset(measured, options_.budgetSeconds)) {
      result = Result{canvas, std::move(measured), std::move(*preset)};
    }
  } catch (const std::exception&) {
    // No result: the take keeps its size's preset, and the next offer measures again.
  }
  {
    std::lock_guard guard(lock_);
    if (result) {
      results_.insert_or_assign(Size{canvas.width, canvas.height},
                                Measured{std::move(*result), std::chrono::steady_clock::now()});
      latest_ = Size{canvas.width, canvas.height};
    }
    measuring_ = false;
  }
  ended_.notify_all();
}

std::optional<std::string> RecordingPresetCalibration::presetFor(const RecordingCanvas& canvas) {
  std::unique_lock guard(lock_);
  measurer_.request_stop();
  ended_.wait_for(guard, options_.stopWait, [this] { return !measuring_; });
  const auto known = results_.find(Size{canvas.width, canvas.height});
  if (known == results_.end()) return std::nullopt;
  return known->second.result.preset;
}

std::optional<RecordingPresetCalibration::Result> RecordingPresetCalibration::latest() const {
  std::lock_guard guard(lock_);
  if (!latest_) return std::nullopt;
  return results_.at(*latest_).result;
}

std::optional<RecordingPresetCalibration::Result> RecordingPresetCalibration::waitForMeasurement(
    const RecordingCanvas& canvas, std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  ended_.wait_for(guard, timeout, [this] { return !measuring_; });
  const auto known = results_.find(Size{canvas.width, canvas.height});
  if (known == results_.end()) return std::nullopt;
  return known->second.result;
}

}  // namespace vorna
