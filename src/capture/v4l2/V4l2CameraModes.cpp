/*
 * Asks a V4L2 node for the sizes and frame rates it offers. `v4l2CameraModes` walks the pixel
 * formats, `addSizes` the sizes of each format and `frameRates` the intervals of each size, all on
 * one descriptor. Each walk raises an index until a query fails, so an error ends a list just as
 * its natural end does.
 */
#include "capture/v4l2/V4l2CameraModes.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorna::v4l2 {

namespace {

// Repeats a call that a signal interrupted; otherwise the signal would look like the end of a list
// and cut it short.
int query(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

CameraEncoding encodingOf(__u32 pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
      return CameraEncoding::mjpeg;
    case V4L2_PIX_FMT_YUYV:
      return CameraEncoding::yuyv;
    default:
      return CameraEncoding::other;
  }
}

// The driver reports seconds per frame, so each fraction is turned over: 1/30 becomes 30. A zero
// numerator is passed over, as it would divide by zero.
std::vector<double> frameRates(int fd, __u32 pixelFormat, int width, int height) {
  std::vector<double> rates;
  v4l2_frmivalenum interval{};
  interval.pixel_format = pixelFormat;
  interval.width = static_cast<__u32>(width);
  interval.height = static_cast<__u32>(height);
  for (interval.index = 0; query(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      if (interval.discrete.numerator > 0)
        rates.push_back(static_cast<double>(interval.discrete.denominator) / interval.discrete.numerator);
    } else {
      // A continuous or stepwise range: its fastest and slowest ends, and 30 fps when inside.
      const auto& fast = interval.stepwise.min;
      const auto& slow = interval.stepwise.max;
      // The shortest interval is the fastest rate: a range from 1/60 to 1/5 gives 60 and 5, and
      // then 30, which lies between them.
      const double fastest = fast.numerator > 0 ? static_cast<double>(fast.denominator) / fast.numerator : 0;
      const double slowest = slow.numerator > 0 ? static_cast<double>(slow.denominator) / slow.numerator : 0;
      if (fastest > 0) rates.push_back(fastest);
      if (slowest > 0) rates.push_back(slowest);
      if (slowest <= kCameraFrameRate && kCameraFrameRate <= fastest) rates.push_back(kCameraFrameRate);
      // A range is described whole by its first entry, so there is no next index to ask for.
      break;
    }
  }
  return rates;
}

void addSizes(int fd, __u32 pixelFormat, CameraEncoding encoding, std::vector<CameraMode>& modes) {
  const auto add = [&](int width, int height) {
    modes.push_back(CameraMode{encoding, width, height, frameRates(fd, pixelFormat, width, height)});
  };
  v4l2_frmsizeenum size{};
  size.pixel_format = pixelFormat;
  for (size.index = 0; query(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      add(static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height));
      continue;
    }
    const auto& range = size.stepwise;
    add(static_cast<int>(range.max_width), static_cast<int>(range.max_height));
    // Rounds down to a size the steps can reach, counted from the low end: limit 1080, low 100 and
    // step 16 give 100 + 61 * 16 = 1076. A range that starts above the limit gives its low end.
    const auto fit = [](__u32 limit, __u32 low, __u32 high, __u32 step) {
      const __u32 wanted = std::min<__u32>(limit, high);
      if (wanted < low) return low;
      return step > 1 ? low + (wanted - low) / step * step : wanted;
    };
    const __u32 w = fit(kMaxCameraWidth, range.min_width, range.max_width, range.step_width);
    const __u32 h = fit(kMaxCameraHeight, range.min_height, range.max_height, range.step_height);
    // When the largest size already fits, adding it again would only list it twice.
    if (w != range.max_width || h != range.max_height) add(static_cast<int>(w), static_cast<int>(h));
    break;
  }
}

}  // namespace

std::vector<CameraMode> v4l2CameraModes(const std::filesystem::path& node) {
  std::vector<CameraMode> modes;
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return modes;
  v4l2_fmtdesc format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (format.index = 0; query(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
    const CameraEncoding encoding = encodingOf(format.pixelformat);
    // Other encodings are never chosen, so their sizes are not queried.
    if (encoding != CameraEncoding::other) addSizes(fd, format.pixelformat, encoding, modes);
  }
  ::close(fd);
  return modes;
}

}  // namespace vorna::v4l2
