#pragma once

#include <filesystem>
#include <vector>

#include "capture/v4l2/CameraModeChoice.hpp"

namespace vorna::v4l2 {

// The capture modes a V4L2 node offers (VIDIOC_ENUM_FMT, VIDIOC_ENUM_FRAMESIZES and
// VIDIOC_ENUM_FRAMEINTERVALS). A stepwise size range contributes its largest size and, when
// that is larger, the largest size within 1920 x 1080. Empty when the node cannot be opened or
// lists nothing.
std::vector<CameraMode> v4l2CameraModes(const std::filesystem::path& node);

}  // namespace vorna::v4l2
