// The camera's capture mode and the libavdevice input it becomes; the V4L2 backend without a
// camera.
#include <gtest/gtest.h>

#include "capture/v4l2/CameraModeChoice.hpp"
#include "capture/v4l2/V4l2CameraBackend.hpp"
#include "capture/v4l2/V4l2CameraModes.hpp"
#include "support/TempDir.hpp"

namespace vorna::v4l2 {
namespace {

using E = CameraEncoding;

// One row of the table: the modes a camera lists and the choice they must lead to. An empty
// `expected` means that no listed mode can be used.
struct ModeCase {
  const char* name;
  std::vector<CameraMode> modes;
  std::optional<CameraModeChoice> expected;
};

TEST(CameraModeChoice, PicksTheLargestModeUpTo1080pAt30) {
  // Encoding is decided before size: in the first row MJPEG at 1280 x 720 beats YUYV at 1920 x
  // 1080. Size comes next and the rate last, except that equal areas are settled by the rate: 1280
  // x 720 and 960 x 960 are both 921,600 pixels, so the one with 30 fps wins.
  const std::vector<ModeCase> cases = {
      {"MJPEG is preferred even when YUYV is larger",
       {{E::yuyv, 1920, 1080, {5}}, {E::mjpeg, 1280, 720, {30, 15}}},
       CameraModeChoice{E::mjpeg, 1280, 720, 30}},
      {"YUYV when there is no MJPEG",
       {{E::other, 1920, 1080, {30}}, {E::yuyv, 640, 480, {30}}, {E::yuyv, 1280, 720, {10}}},
       CameraModeChoice{E::yuyv, 1280, 720, 10}},
      {"sizes beyond 1920 x 1080 are passed over",
       {{E::mjpeg, 3840, 2160, {30}}, {E::mjpeg, 1920, 1080, {30, 60}}, {E::mjpeg, 1920, 1200, {30}}},
       CameraModeChoice{E::mjpeg, 1920, 1080, 30}},
      {"the smallest size when none fits",
       {{E::mjpeg, 4096, 2160, {30}}, {E::mjpeg, 2560, 1440, {30}}},
       CameraModeChoice{E::mjpeg, 2560, 1440, 30}},
      {"without 30 fps the fastest rate below it",
       {{E::mjpeg, 1280, 720, {60, 24, 15}}},
       CameraModeChoice{E::mjpeg, 1280, 720, 24}},
      {"only faster rates: the slowest of them",
       {{E::mjpeg, 1280, 720, {120, 60}}},
       CameraModeChoice{E::mjpeg, 1280, 720, 60}},
      {"no rates listed: the camera's default",
       {{E::yuyv, 640, 480, {}}},
       CameraModeChoice{E::yuyv, 640, 480, std::nullopt}},
      {"equal areas: the one that offers 30 fps",
       {{E::mjpeg, 1280, 720, {15}}, {E::mjpeg, 960, 960, {30}}},
       CameraModeChoice{E::mjpeg, 960, 960, 30}},
      {"neither encoding", {{E::other, 640, 480, {30}}}, std::nullopt},
      {"nothing listed", {}, std::nullopt},
  };
  // The row's name is printed with a mismatch, since the loop goes on to the other rows after one
  // fails.
  for (const auto& c : cases) EXPECT_EQ(chooseCameraMode(c.modes), c.expected) << c.name;
}

TEST(CameraModeChoice, BecomesTheVideo4Linux2InputOptions) {
  // A rate that is no whole number shows how it is written, as thousandths over 1000: 7.5 x 1000
  // gives 7500/1000.
  const auto settings = v4l2InputSettings("/dev/video2", CameraModeChoice{E::mjpeg, 1280, 720, 7.5});
  EXPECT_EQ(settings.format, "video4linux2");
  EXPECT_EQ(settings.url, "/dev/video2");
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(settings.options,
            (Options{{"input_format", "mjpeg"}, {"video_size", "1280x720"}, {"framerate", "7500/1000"}}));
  // A choice without a rate leaves the framerate option out, rather than passing a zero or a
  // made-up value.
  EXPECT_EQ(v4l2InputSettings("/dev/video0", CameraModeChoice{E::yuyv, 640, 480, std::nullopt}).options,
            (Options{{"input_format", "yuyv422"}, {"video_size", "640x480"}}));
  // Without a choice no option is set at all, so nothing is forced on the device.
  EXPECT_TRUE(v4l2InputSettings("/dev/video0", std::nullopt).options.empty());
}

class V4l2CameraBackendTest : public test::TempDirTest {};

TEST_F(V4l2CameraBackendTest, NodesThatAreNoCamerasGiveNoStreamAndNoModes) {
  test::writeFile(dir / "video0", "not a device");
  V4l2CameraBackend backend(dir.path(), dir / "v4l/by-id");
  EXPECT_EQ(backend.makeStream(dir / "video0"), nullptr);
  // A camera may be asked for by node path or by by-id name. This name has no link behind it, and
  // the answer is a null stream, not an exception.
  EXPECT_EQ(backend.makeStream("usb-Acme_Cam-video-index0"), nullptr);
  // An unusable file and a missing one both read as a camera without modes, so callers need no
  // error handling of their own here.
  EXPECT_TRUE(v4l2CameraModes(dir / "video0").empty());
  EXPECT_TRUE(v4l2CameraModes(dir / "missing").empty());
}

}  // namespace
}  // namespace vorna::v4l2
