/*
 * Lists the nodes that can capture video and gives each a unique id and a display name. `scan`
 * does the work, opening each node briefly to query it; `cameras` keeps only the descriptions,
 * while `findNode` scans again and matches the id. Nothing is cached, so both answer for the
 * devices present at the call.
 */
#include "capture/v4l2/V4l2CameraEnumerator.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "capture/v4l2/VideoNodes.hpp"

namespace vorna::v4l2 {

namespace {

// A NUL-padded text field of a V4L2 structure.
template <std::size_t N>
std::string fieldText(const __u8 (&field)[N]) {
  // A text that fills the whole field has no terminator, so the length is bounded by the field's
  // size.
  const auto* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, N));
}

// The capabilities of `node` when it can capture video.
std::optional<v4l2_capability> captureCapability(const std::filesystem::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A node that cannot be opened for both reading and writing, for want of permission for example,
  // is left out of the list.
  if (fd < 0) return std::nullopt;
  v4l2_capability capability{};
  int result = 0;
  do {
    result = ::ioctl(fd, VIDIOC_QUERYCAP, &capability);
  } while (result < 0 && errno == EINTR);
  ::close(fd);
  if (result < 0) return std::nullopt;
  // device_caps describe this node; capabilities describe the whole device.
  const __u32 caps =
      (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
  // One camera can have several nodes, such as one for metadata only; this keeps it from being
  // listed again for those.
  if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0) return std::nullopt;
  return capability;
}

}  // namespace

V4l2CameraEnumerator::V4l2CameraEnumerator(std::filesystem::path deviceDirectory, std::filesystem::path byIdDirectory)
    : deviceDirectory_(std::move(deviceDirectory)), byIdDirectory_(std::move(byIdDirectory)) {}

std::vector<CameraDevice> V4l2CameraEnumerator::cameras() {
  std::vector<CameraDevice> cameras;
  for (auto& found : scan()) cameras.push_back(std::move(found.camera));
  return cameras;
}

std::optional<std::filesystem::path> V4l2CameraEnumerator::findNode(const std::string& uniqueID) {
  for (auto& found : scan()) {
    // Should two cameras share an id, the first in node order is taken.
    if (found.camera.uniqueID == uniqueID) return std::move(found.node);
  }
  return std::nullopt;
}

std::vector<V4l2CameraEnumerator::Found> V4l2CameraEnumerator::scan() {
  std::vector<Found> cameras;
  for (const auto& node : videoNodes(deviceDirectory_)) {
    const auto capability = captureCapability(node);
    if (!capability) continue;
    CameraDevice camera;
    // The order goes from most to least lasting: a by-id name does not depend on the node's
    // number, bus info follows the port, and a node path can change when devices are plugged in
    // again.
    if (auto name = byIdName(node, byIdDirectory_)) {
      camera.uniqueID = std::move(*name);
    } else if (auto busInfo = fieldText(capability->bus_info); !busInfo.empty()) {
      camera.uniqueID = std::move(busInfo);
    } else {
      camera.uniqueID = node.string();
    }
    camera.localizedName = fieldText(capability->card);
    cameras.push_back(Found{node, std::move(camera)});
  }
  return cameras;
}

}  // namespace vorna::v4l2
