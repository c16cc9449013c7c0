#pragma once

#include "capture/CameraCaptureBackend.hpp"
#include "capture/v4l2/V4l2CameraEnumerator.hpp"

namespace vorna::v4l2 {

// Cameras as V4L2 nodes read through libavdevice's video4linux2 input, in the mode
// `chooseCameraMode` picks from what the node offers. A camera is found by the unique id the
// enumerator gives it.
class V4l2CameraBackend final : public CameraCaptureBackend {
 public:
  explicit V4l2CameraBackend(std::filesystem::path deviceDirectory = "/dev",
                             std::filesystem::path byIdDirectory = "/dev/v4l/by-id");

  std::unique_ptr<CameraStream> makeStream(const std::string& deviceID) override;

 private:
  V4l2CameraEnumerator enumerator_;
};

}  // namespace vorna::v4l2
