/*
 * Makes a camera stream from a unique id: the id leads to a node, the node's modes to a choice,
 * and the choice to the stream's settings.
 */
#include "capture/v4l2/V4l2CameraBackend.hpp"

#include "capture/v4l2/LibavCameraStream.hpp"
#include "capture/v4l2/V4l2CameraModes.hpp"

namespace vorna::v4l2 {

V4l2CameraBackend::V4l2CameraBackend(std::filesystem::path deviceDirectory, std::filesystem::path byIdDirectory)
    : enumerator_(std::move(deviceDirectory), std::move(byIdDirectory)) {}

std::unique_ptr<CameraStream> V4l2CameraBackend::makeStream(const std::string& deviceID) {
  const auto node = enumerator_.findNode(deviceID);
  // Null tells the caller that no camera has this id now.
  if (!node) return nullptr;
  return std::make_unique<LibavCameraStream>(v4l2InputSettings(*node, chooseCameraMode(v4l2CameraModes(*node))));
}

}  // namespace vorna::v4l2
