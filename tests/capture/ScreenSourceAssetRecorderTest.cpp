// The screen recorder's creation failures, its finish without a start, and its live pictures
// beside the file, on the real X server.
#include <gtest/gtest.h>

#include "RecordingTestSupport.hpp"
#include "XTestWindows.hpp"
#include "capture/CapturePermissionError.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

struct ScreenAccess : CapturePermissionService {
  bool granted = true;
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return granted; }
  bool requestScreenCaptureAccess() override { return granted; }
};

class ScreenSourceAssetRecorderTest : public test::TempDirTest {
 protected:
  ScreenAccess access;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{access, panes};
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory streams;

  std::unique_ptr<ScreenSourceAssetRecorder> recorder(const SourceDefinition& source) {
    return std::make_unique<ScreenSourceAssetRecorder>(
        source, dir / "screen.mp4", ScreenRecorderServices{permissions, content, streams}, nullptr, nullptr);
  }
  SourceDefinition display(std::optional<std::uint32_t> displayID) const {
    SourceDefinition source = SourceDefinition::placeholder(SourceID::source2);
    source.kind = SourceKind::displayCapture;
    source.displayName = "Studio Display";
    source.displayID = displayID;
    return source;
  }
  std::uint32_t firstDisplay() { return content.currentContent()->displays.front().displayID; }
};

TEST_F(ScreenSourceAssetRecorderTest, CreationFailsForSlotsThatCannotBeRecorded) {
  struct Case {
    const char* name;
    SourceDefinition source;
    const char* text;
  };
  SourceDefinition camera = display(std::nullopt);
  camera.kind = SourceKind::cameraCapture;
  SourceDefinition unbound = SourceDefinition::placeholder(SourceID::source1);
  const std::vector<Case> cases{
      {"no display id", display(std::nullopt), "Studio Display is unavailable."},
      {"display gone", display(0x7ffffff0), "Studio Display is unavailable."},
      {"camera slot", camera, "Source 2 has no selected input."},
      {"unbound slot", unbound, "Source 1 has no selected input."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      recorder(c.source);
      ADD_FAILURE() << "created";
    } catch (const CaptureRecordingError& error) {
      EXPECT_EQ(error.errorDescription(), c.text);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mp4"));
}

TEST_F(ScreenSourceAssetRecorderTest, RefusedScreenAccessOpensThePaneAndFailsTheCreation) {
  access.granted = false;
  try {
    recorder(display(firstDisplay()));
    FAIL() << "created";
  } catch (const CapturePermissionError& error) {
    EXPECT_EQ(error.code(), CapturePermissionError::screenRecordingDenied);
  }
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::screenRecording);
}

TEST_F(ScreenSourceAssetRecorderTest, FinishWithoutStartClosesNothingAndNeverFails) {
  const auto screen = recorder(display(firstDisplay()));
  EXPECT_EQ(screen->setup().configuration.minimumFrameIntervalMicroseconds, 1'000'000 / 30);
  EXPECT_EQ(screen->setup().configuration.queueDepth, 6u);
  EXPECT_NO_THROW(test::await(screen->finish()));
  EXPECT_FALSE(std::filesystem::exists(dir / "screen.mp4"));
}

TEST_F(ScreenSourceAssetRecorderTest, LivePicturesComeAtTheDrawnSizeWhileTheFileKeepsTheFullOne) {
  const auto sizes = std::make_shared<LivePictureSizes>();
  const int canvas = 0;
  sizes->setDrawnSize(&canvas, SourceID::source2, {192, 192});
  std::vector<QImage> pictures;
  const auto path = dir / "screen.mp4";
  QSize captured;
  {
    ScreenSourceAssetRecorder screen(
        display(firstDisplay()), path, ScreenRecorderServices{permissions, content, streams, sizes},
        [&](SourceID, const QImage& picture) { pictures.push_back(picture); }, nullptr);
    captured = QSize(screen.setup().configuration.width, screen.setup().configuration.height);
    test::await(screen.start());
    ASSERT_TRUE(test::waitUntil([&] { return pictures.size() >= 5; }));
    test::await(screen.finish());
  }
  const LivePictureSize fitted = fittedLivePictureSize(captured.width(), captured.height(), LivePictureSize{192, 192});
  ASSERT_LE(fitted.width, 192);
  for (const QImage& picture : pictures) {
    EXPECT_EQ(picture.size(), QSize(fitted.width, fitted.height));
    EXPECT_EQ(livePictureSourceSize(picture), captured);
  }
  const test::MediaInfo file = test::probeMedia(path);
  ASSERT_TRUE(file.video);
  EXPECT_EQ(file.video->width, captured.width());
  EXPECT_EQ(file.video->height, captured.height());
  EXPECT_GT(file.video->frameCount, 0);
}

}  // namespace
}  // namespace vorna
