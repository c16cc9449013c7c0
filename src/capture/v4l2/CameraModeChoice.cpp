/*
 * Picks one camera mode from a list and writes it as libavdevice input options. `chooseCameraMode`
 * goes through the encodings in order of preference, narrows the modes to those within the size
 * limit, takes the best by area and lets `chooseRate` settle the rate. `v4l2InputSettings` then
 * turns that choice into option strings. No state is kept and no device is touched.
 */
#include "capture/v4l2/CameraModeChoice.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace vorna::v4l2 {

namespace {

// Rates may come from divided fractions, so they are compared with a tolerance. It is narrow
// enough to keep 30000/1001 (about 29.97) apart from 30.
bool offers(const CameraMode& mode, double rate) {
  return std::any_of(mode.frameRates.begin(), mode.frameRates.end(),
                     [rate](double r) { return std::abs(r - rate) < 0.01; });
}

// Offered 60, 25 and 15, this gives 25; offered 60 and 50, nothing lies below 30 and it gives 50.
std::optional<double> chooseRate(const CameraMode& mode) {
  if (mode.frameRates.empty()) return std::nullopt;
  if (offers(mode, kCameraFrameRate)) return kCameraFrameRate;
  std::optional<double> below;
  for (double r : mode.frameRates) {
    if (r < kCameraFrameRate && (!below || r > *below)) below = r;
  }
  if (below) return below;
  return *std::min_element(mode.frameRates.begin(), mode.frameRates.end());
}

// Widened before multiplying, so that a very large size cannot overflow an int.
long long area(const CameraMode& m) { return static_cast<long long>(m.width) * m.height; }

// The buffer holds any 64-bit number with its sign, so the conversion cannot run out of room.
std::string decimal(long long value) {
  std::array<char, 24> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

}  // namespace

std::optional<CameraModeChoice> chooseCameraMode(const std::vector<CameraMode>& modes) {
  for (const CameraEncoding encoding : {CameraEncoding::mjpeg, CameraEncoding::yuyv}) {
    std::vector<const CameraMode*> candidates;
    for (const auto& m : modes) {
      if (m.encoding == encoding && m.width > 0 && m.height > 0) candidates.push_back(&m);
    }
    // Past this point `best` cannot stay null: it comes from `fitting` or, when that is empty,
    // from `candidates`.
    if (candidates.empty()) continue;
    std::vector<const CameraMode*> fitting;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(fitting),
                 [](const CameraMode* m) { return m->width <= kMaxCameraWidth && m->height <= kMaxCameraHeight; });
    const CameraMode* best = nullptr;
    if (fitting.empty()) {
      best = *std::min_element(candidates.begin(), candidates.end(),
                               [](const CameraMode* a, const CameraMode* b) { return area(*a) < area(*b); });
    } else {
      for (const CameraMode* m : fitting) {
        // Between equal areas a later mode wins only by adding 30 fps; otherwise the one listed
        // first stays.
        if (best == nullptr || area(*m) > area(*best) ||
            (area(*m) == area(*best) && offers(*m, kCameraFrameRate) && !offers(*best, kCameraFrameRate))) {
          best = m;
        }
      }
    }
    return CameraModeChoice{encoding, best->width, best->height, chooseRate(*best)};
  }
  return std::nullopt;
}

LiveVideoInputSettings v4l2InputSettings(const std::filesystem::path& node,
                                         const std::optional<CameraModeChoice>& mode) {
  LiveVideoInputSettings settings{.format = "video4linux2", .url = node.string(), .options = {}};
  if (!mode) return settings;
  settings.options.emplace_back("input_format", mode->encoding == CameraEncoding::mjpeg ? "mjpeg" : "yuyv422");
  settings.options.emplace_back("video_size", decimal(mode->width) + "x" + decimal(mode->height));
  if (mode->frameRate) {
    // A rational keeps rates such as 7.5 exact: thousandths of a frame per second.
    const auto thousandths = std::llround(*mode->frameRate * 1000);
    // A rate of 7.5 becomes "7500/1000".
    settings.options.emplace_back("framerate", decimal(thousandths) + "/1000");
  }
  return settings;
}

}  // namespace vorna::v4l2
