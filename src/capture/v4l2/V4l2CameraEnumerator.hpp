#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/CameraDevice.hpp"

namespace vorna::v4l2 {

// The V4L2 cameras: every video node that answers VIDIOC_QUERYCAP with video capture among
// its capabilities, in node order. A camera's unique id is its /dev/v4l/by-id name where it has
// one, else its bus info, else its node path; its name is the card name.
class V4l2CameraEnumerator final : public CameraDeviceEnumerator {
 public:
  explicit V4l2CameraEnumerator(std::filesystem::path deviceDirectory = "/dev",
                                std::filesystem::path byIdDirectory = "/dev/v4l/by-id");

  std::vector<CameraDevice> cameras() override;

  // The video node of the camera with this unique id, when it is connected now.
  std::optional<std::filesystem::path> findNode(const std::string& uniqueID);

 private:
  struct Found {
    std::filesystem::path node;
    CameraDevice camera;
  };
  std::vector<Found> scan();

  std::filesystem::path deviceDirectory_;
  std::filesystem::path byIdDirectory_;
};

}  // namespace vorna::v4l2
