#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include "CameraTestSupport.hpp"
#include "PrivatePulseDaemon.hpp"
#include "capture/CapturePermissionError.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

struct ScriptedPermissions : CapturePermissionService {
  CaptureAuthorization camera = CaptureAuthorization::granted;
  CaptureAuthorization microphone = CaptureAuthorization::granted;
  bool screenPreflight = true;
  bool screenRequest = true;
  int screenRequests = 0;

  CaptureAuthorization cameraAuthorization() override { return camera; }
  CaptureAuthorization microphoneAuthorization() override { return microphone; }
  bool screenCaptureAccessGranted() override { return screenPreflight; }
  bool requestScreenCaptureAccess() override {
    ++screenRequests;
    return screenRequest;
  }
};

// The error a call throws, if any.
template <class Call>
std::optional<CapturePermissionError> errorOf(Call call) {
  try {
    call();
  } catch (const CapturePermissionError& error) {
    return error;
  }
  return std::nullopt;
}

// The description of the error the microphone check fails with; empty when it is granted.
std::string microphoneCheck(const CapturePermissions& permissions) {
  try {
    test::await(permissions.requestMicrophoneAccess());
  } catch (const CapturePermissionError& error) {
    return std::string(error.errorDescription());
  } catch (const CaptureRecordingError& error) {
    return error.errorDescription();
  }
  return {};
}

class CapturePermissionsTest : public ::testing::Test {
 protected:
  ScriptedPermissions service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{service, panes};
};

TEST_F(CapturePermissionsTest, CameraAndMicrophoneFollowTheServiceAndOpenNoPane) {
  EXPECT_EQ(errorOf([&] { permissions.requestCameraAccess(); }), std::nullopt);
  EXPECT_EQ(microphoneCheck(permissions), "");

  service.camera = CaptureAuthorization::denied;
  service.microphone = CaptureAuthorization::denied;
  const auto camera = errorOf([&] { permissions.requestCameraAccess(); });
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->code(), CapturePermissionError::cameraDenied);
  EXPECT_STREQ(camera->what(), "Camera access was not granted: add your user to the video group.");
  EXPECT_EQ(microphoneCheck(permissions), "Microphone access was not granted.");
  service.microphone = CaptureAuthorization::unreachable;
  EXPECT_EQ(microphoneCheck(permissions), "The sound server is not responding.");
  EXPECT_FALSE(panes.lastRequested().has_value());
}

TEST_F(CapturePermissionsTest, ScreenRecordingPreflightThenRequestThenPane) {
  permissions.requireScreenRecordingAccess();
  EXPECT_EQ(service.screenRequests, 0);  // granted already: nothing asked

  service.screenPreflight = false;
  permissions.requireScreenRecordingAccess();
  EXPECT_EQ(service.screenRequests, 1);  // granted on asking
  EXPECT_FALSE(panes.lastRequested().has_value());

  service.screenRequest = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const auto error = errorOf([&] { permissions.requireScreenRecordingAccess(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Screen capture access was not granted.");
    // Every refused attempt sends the user to the pane again.
    EXPECT_EQ(panes.requestCount(PrivacyPane::screenRecording), static_cast<std::size_t>(attempt));
  }
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::screenRecording);
}

TEST_F(CapturePermissionsTest, PaneOpenersRecordTheirPane) {
  permissions.openCameraPrivacySettings();
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::camera);
  permissions.openMicrophonePrivacySettings();
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::microphone);
  permissions.openScreenRecordingPrivacySettings();
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::screenRecording);
  EXPECT_EQ(panes.requestCount(PrivacyPane::camera), 1U);
  EXPECT_EQ(panes.requestCount(PrivacyPane::accessibility), 0U);
}

// The real checks, in the test environment (an X server, a PulseAudio server, no cameras)
// and against places where nothing answers.
class LinuxPermissionChecks : public test::TempDirTest {};

TEST_F(LinuxPermissionChecks, GrantedWhereTheServicesAnswer) {
  LinuxCapturePermissionService service;
  EXPECT_TRUE(service.screenCaptureAccessGranted());
  EXPECT_TRUE(service.requestScreenCaptureAccess());
  EXPECT_EQ(service.microphoneAuthorization(), CaptureAuthorization::granted);
  EXPECT_EQ(service.cameraAuthorization(), CaptureAuthorization::granted);  // root opens every node

  PrivacySettingsPanes panes;
  CapturePermissions permissions(service, panes);
  permissions.requireScreenRecordingAccess();
  EXPECT_EQ(microphoneCheck(permissions), "");
  EXPECT_FALSE(panes.lastRequested().has_value());
}

TEST_F(LinuxPermissionChecks, DeniedWhereNothingAnswers) {
  // A folder in place of a device node cannot be opened for reading and writing, even by root.
  std::filesystem::create_directory(dir / "video0");
  LinuxCapturePermissionService service({.x11Display = ":4242",
                                         .pulseServer = "unix:" + (dir / "no-such-socket").string(),
                                         .deviceDirectory = dir.path()});
  EXPECT_FALSE(service.screenCaptureAccessGranted());
  EXPECT_EQ(service.microphoneAuthorization(), CaptureAuthorization::unreachable);  // no sound server
  EXPECT_EQ(service.cameraAuthorization(), CaptureAuthorization::denied);

  PrivacySettingsPanes panes;
  CapturePermissions permissions(service, panes);
  EXPECT_THROW(permissions.requireScreenRecordingAccess(), CapturePermissionError);
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::screenRecording);
  EXPECT_THROW(permissions.requestCameraAccess(), CapturePermissionError);
}

// A sound server that stalls (stopped with SIGSTOP): the check waits for it off the main thread,
// which keeps running its event loop, and fails with the sound server's text, not a refusal.
TEST_F(LinuxPermissionChecks, AStalledSoundServerKeepsTheMainThreadResponsiveAndIsNotResponding) {
  test::PrivatePulseDaemon daemon(dir.path());
  ASSERT_TRUE(daemon.ready());
  LinuxCapturePermissionService service({.x11Display = {}, .pulseServer = daemon.server(), .deviceDirectory = "/dev"});
  PrivacySettingsPanes panes;
  CapturePermissions permissions(service, panes);
  EXPECT_EQ(microphoneCheck(permissions), "");

  daemon.stall();
  using Clock = std::chrono::steady_clock;
  auto lastTick = Clock::now();
  double longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastTick).count());
    lastTick = now;
  });
  ticker.start(20);
  const auto asked = Clock::now();
  EXPECT_EQ(microphoneCheck(permissions), "The sound server is not responding.");
  ticker.stop();
  EXPECT_GT(std::chrono::duration<double>(Clock::now() - asked).count(), 1.0);  // it did wait for the server
  EXPECT_LT(longestGap, 1.5);  // never the 5 s the sound server is waited for
  EXPECT_FALSE(panes.lastRequested().has_value());
}

TEST_F(LinuxPermissionChecks, CameraIsGrantedWithoutVideoNodes) {
  LinuxCapturePermissionService service({.x11Display = {}, .pulseServer = {}, .deviceDirectory = dir.path()});
  EXPECT_EQ(service.cameraAuthorization(), CaptureAuthorization::granted);
}

}  // namespace
}  // namespace vorna
