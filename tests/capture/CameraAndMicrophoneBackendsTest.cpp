// The real V4L2 and PulseAudio backends: the microphone list of the test's PulseAudio server,
// and the camera walk over folders that stand in for /dev.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
#include "capture/v4l2/V4l2CameraEnumerator.hpp"
#include "capture/v4l2/VideoNodes.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// The server must already offer a source named vorna_test_sine, because the test looks it up but
// does not create it.
TEST(PulseMicrophoneEnumerator, ListsSourcesButNotMonitors) {
  pulse::PulseMicrophoneEnumerator enumerator;
  const auto microphones = enumerator.microphones();
  const auto sine = std::find_if(microphones.begin(), microphones.end(),
                                 [](const MicrophoneDevice& m) { return m.uniqueID == "vorna_test_sine"; });
  ASSERT_NE(sine, microphones.end());
  EXPECT_FALSE(sine->localizedName.empty());
  // A label equal to the ID would mean the list shows users the raw source name.
  EXPECT_NE(sine->localizedName, sine->uniqueID);  // the description, not the name
  for (const auto& m : microphones) {
    EXPECT_EQ(m.uniqueID.find(".monitor"), std::string::npos) << m.uniqueID;
  }
}

TEST(PulseMicrophoneEnumerator, NoServerMeansNoMicrophones) {
  test::TempDir dir;
  // The new temporary folder holds no such socket, so connecting fails, and the enumerator has to
  // answer with an empty list rather than an exception.
  pulse::PulseMicrophoneEnumerator enumerator("unix:" + (dir / "no-such-socket").string());
  EXPECT_TRUE(enumerator.microphones().empty());
}

class VideoNodesTest : public test::TempDirTest {};

TEST_F(VideoNodesTest, NodesAreTakenInNumberOrder) {
  // Sorted as text, video10 would come before video2. The other four names lack a plain number
  // after "video" and must be left out.
  for (const char* name : {"video10", "video2", "video0", "videoX", "video", "vbi0", "video3a"}) {
    test::writeFile(dir / name, "");
  }
  const auto nodes = v4l2::videoNodes(dir.path());
  std::vector<std::string> names;
  for (const auto& node : nodes) names.push_back(node.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"video0", "video2", "video10"}));
  // A folder that does not exist counts as one without nodes and does not throw.
  EXPECT_TRUE(v4l2::videoNodes(dir / "missing").empty());
}

TEST_F(VideoNodesTest, ByIdNameIsTheLinkToTheNode) {
  test::writeFile(dir / "video0", "");
  test::writeFile(dir / "video1", "");
  std::filesystem::create_directories(dir / "v4l/by-id");
  // The relative target is resolved from the link's own folder, so two steps up from v4l/by-id
  // lead to dir/video1.
  std::filesystem::create_symlink("../../video1", dir / "v4l/by-id/usb-Acme_Cam_01-video-index0");
  EXPECT_EQ(v4l2::byIdName(dir / "video1", dir / "v4l/by-id"), "usb-Acme_Cam_01-video-index0");
  // The answer is nullopt both when no link leads to the node and when the folder of links does
  // not exist.
  EXPECT_EQ(v4l2::byIdName(dir / "video0", dir / "v4l/by-id"), std::nullopt);
  EXPECT_EQ(v4l2::byIdName(dir / "video0", dir / "none"), std::nullopt);
}

TEST_F(VideoNodesTest, NodesThatAreNoCaptureDevicesAreSkipped) {
  test::writeFile(dir / "video0", "not a device");    // refuses VIDIOC_QUERYCAP
  std::filesystem::create_directory(dir / "video1");  // cannot be opened
  // The by-id folder is never created here, so the walk also has to cope without it.
  v4l2::V4l2CameraEnumerator enumerator(dir.path(), dir / "v4l/by-id");
  EXPECT_TRUE(enumerator.cameras().empty());
}

}  // namespace
}  // namespace vorna
