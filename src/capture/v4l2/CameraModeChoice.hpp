#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "media/LiveVideoInput.hpp"

namespace vorna::v4l2 {

// How a camera mode's pictures are encoded on the wire.
enum class CameraEncoding {
  mjpeg,  // compressed; what USB cameras offer for large sizes at full rate
  yuyv,   // packed 4:2:2
  other,  // anything else; never chosen
};

// One picture size a camera offers in one encoding, with the frame rates it offers for it.
struct CameraMode {
  CameraEncoding encoding = CameraEncoding::other;
  int width = 0;
  int height = 0;
  std::vector<double> frameRates;  // frames per second; empty when the camera does not say
};

// The mode a session records and previews in.
struct CameraModeChoice {
  CameraEncoding encoding = CameraEncoding::mjpeg;
  int width = 0;
  int height = 0;
  std::optional<double> frameRate;  // none: the camera's default for the size

  friend bool operator==(const CameraModeChoice&, const CameraModeChoice&) = default;
};

inline constexpr int kMaxCameraWidth = 1920;
inline constexpr int kMaxCameraHeight = 1080;
inline constexpr double kCameraFrameRate = 30;

// The camera's "high" mode: MJPEG when the camera offers it, else YUYV; the largest size that
// fits in 1920 x 1080 (the smallest size when none fits), and among sizes of equal area the one
// that offers 30 fps; 30 fps when offered, else the fastest rate below it, else the slowest
// rate. None when the camera offers neither encoding: it is then opened in its own default.
std::optional<CameraModeChoice> chooseCameraMode(const std::vector<CameraMode>& modes);

// The libavdevice input for a V4L2 node in the chosen mode (the driver's default without one).
LiveVideoInputSettings v4l2InputSettings(const std::filesystem::path& node,
                                         const std::optional<CameraModeChoice>& mode);

}  // namespace vorna::v4l2
