#pragma once

#include <memory>

#include "capture/CameraCaptureBackend.hpp"
#include "capture/CameraDevice.hpp"
#include "capture/CapturePermissionService.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/CaptureRecorderFactory.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/LivePictureSizes.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/MicrophoneDevice.hpp"
#include "capture/PrivacySettingsPanes.hpp"
#include "capture/RecordingPresetCalibration.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ScreenEnvironment.hpp"
#include "capture/ScreenSourceChooser.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/SourcePreviewerFactory.hpp"
#include "capture/WindowControlService.hpp"

namespace vorna::portal {
struct PortalSourceBounds;
}

namespace vorna {

// Everything capture needs of the platform, built once per application and lent to each
// workspace it opens: the permission service with its privacy panes, the cameras with their
// shared sessions, the microphones, the shareable screen content and its streams, the
// recorder and previewer factories, window control and the application's screens.
//
// The bundle owns all of it and keeps it for its whole life; what a workspace makes from it
// (managers, a source catalogue, recorders, previewers) holds references into it, so the
// bundle must outlive every workspace. Main thread only.
class CaptureServices {
 public:
  // The platform pieces the bundle is made of. `linuxPlatform` gives the real ones; tests put
  // in lavfi cameras and the services of their own test run.
  struct Platform {
    std::unique_ptr<CapturePermissionService> permissions;
    std::unique_ptr<CameraDeviceEnumerator> cameraDevices;
    std::unique_ptr<CameraCaptureBackend> cameras;
    std::unique_ptr<MicrophoneEnumerator> microphoneDevices;
    std::unique_ptr<MicrophoneCaptureBackend> microphones;
    std::unique_ptr<ShareableContentProvider> shareableContent;
    std::unique_ptr<ScreenCaptureStreamFactory> screenStreams;
    std::unique_ptr<WindowControlService> windows;
    std::unique_ptr<ScreenEnvironment> screens;
    // Where the desktop's own dialog picks displays and windows (a Wayland session); else none.
    std::shared_ptr<ScreenSourceChooser> screenChooser = nullptr;
    // The settings the interface may open; nothing opens by default.
    PrivacySettingsPanes panes;
  };

  // This desktop: the Linux permission checks, V4L2 cameras, the PulseAudio server of the
  // environment, the screens of the running Qt application, the desktop's sound settings
  // program, and displays and windows through the X server of DISPLAY or, on a Wayland
  // session, through the desktop's screen cast portal (chosen once, here). Opens no device or
  // connection until one is used.
  static Platform linuxPlatform();
  // The same, with the portal's sources waiting as long as `portalBounds` says (tests shorten
  // the waits).
  static Platform linuxPlatform(const portal::PortalSourceBounds& portalBounds);

  // Throws std::invalid_argument when a piece is missing.
  explicit CaptureServices(Platform platform);
  ~CaptureServices();
  CaptureServices(const CaptureServices&) = delete;
  CaptureServices& operator=(const CaptureServices&) = delete;

  CapturePermissions& permissions() { return permissions_; }
  // The platform's own answers, for what shows the permissions without asking for them.
  CapturePermissionService& permissionService() { return *platform_.permissions; }
  PrivacySettingsPanes& privacyPanes() { return panes_; }
  SharedCameraSessionRegistry& cameraSessions() { return cameraSessions_; }
  CaptureRecorderFactory& recorders() { return *recorders_; }
  // The microphones the recorders capture; `keepReady` keeps one running between takes.
  MicrophoneCaptureBackend& microphones() { return *platform_.microphones; }
  SourcePreviewerFactory& previewers() { return *previewers_; }
  WindowControlService& windowControl() { return *platform_.windows; }
  ScreenEnvironment& screens() { return *platform_.screens; }
  // The sizes at which the slots' live pictures are drawn, told by the canvases; the previews
  // and recorders made here deliver no larger pictures.
  LivePictureSizes& livePictureSizes() { return *livePictureSizes_; }

  // A source catalogue that lists through this bundle's screen content, cameras and
  // microphones. It must not outlive the bundle.
  CaptureSourceCatalog makeSourceCatalog();

 private:
  // Declared in the order they are built; each may use those above it.
  Platform platform_;
  PrivacySettingsPanes panes_;
  CapturePermissions permissions_;
  std::shared_ptr<LivePictureSizes> livePictureSizes_ = std::make_shared<LivePictureSizes>();
  // Measured on the display previews, used by the takes' screen files.
  std::shared_ptr<RecordingPresetCalibration> encoderPresets_ = std::make_shared<RecordingPresetCalibration>();
  SharedCameraSessionRegistry cameraSessions_;
  std::unique_ptr<CaptureRecorderFactory> recorders_;
  std::unique_ptr<SourcePreviewerFactory> previewers_;
};

}  // namespace vorna
