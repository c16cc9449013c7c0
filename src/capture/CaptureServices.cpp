/*
 * Assembles the capture pieces of a Linux desktop and wires them into the objects that workspaces
 * share. The session type decides whether screen content comes from the portal or from X11; the
 * constructor then takes the finished Platform over, refuses an incomplete one and builds the rest
 * on top of it. The recorder and previewer factories get the same permissions, camera sessions,
 * picture sizes and encoder presets, so both work on one state. Catalogues made here reach the
 * backends through thin borrowing wrappers.
 */
#include "capture/CaptureServices.hpp"

#include <QDBusConnection>
#include <stdexcept>

#include "capture/DesktopSession.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/QtScreenEnvironment.hpp"
#include "capture/portal/PortalPlatform.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"
#include "capture/v4l2/V4l2CameraBackend.hpp"
#include "capture/v4l2/V4l2CameraEnumerator.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "capture/x11/X11WindowControl.hpp"

namespace vorna {

namespace {

// A catalogue owns the backends it lists through; these lend it the bundle's own.
class BorrowedContent final : public ShareableContentProvider {
 public:
  explicit BorrowedContent(ShareableContentProvider& inner) : inner_(inner) {}
  std::optional<ShareableContent> currentContent() override { return inner_.currentContent(); }

 private:
  // Not owned: the catalogue's unique_ptr frees this wrapper alone, and the reference dangles once
  // the bundle is gone.
  ShareableContentProvider& inner_;
};

class BorrowedCameras final : public CameraDeviceEnumerator {
 public:
  explicit BorrowedCameras(CameraDeviceEnumerator& inner) : inner_(inner) {}
  std::vector<CameraDevice> cameras() override { return inner_.cameras(); }

 private:
  CameraDeviceEnumerator& inner_;
};

class BorrowedMicrophones final : public MicrophoneEnumerator {
 public:
  explicit BorrowedMicrophones(MicrophoneEnumerator& inner) : inner_(inner) {}
  // The stop token is handed on, so a request to stop the listing reaches the bundle's own
  // enumerator.
  std::vector<MicrophoneDevice> microphones(std::stop_token stop) override { return inner_.microphones(stop); }

 private:
  MicrophoneEnumerator& inner_;
};

// The platform, checked whole before anything is built on it.
CaptureServices::Platform checked(CaptureServices::Platform platform) {
  // The chooser is left out of the test because null is its normal value outside a Wayland
  // session, and the panes are a plain value that cannot be missing.
  if (!platform.permissions || !platform.cameraDevices || !platform.cameras || !platform.microphoneDevices ||
      !platform.microphones || !platform.shareableContent || !platform.screenStreams || !platform.windows ||
      !platform.screens) {
    throw std::invalid_argument("capture services need every platform piece");
  }
  return platform;
}

}  // namespace

CaptureServices::Platform CaptureServices::linuxPlatform() { return linuxPlatform(portal::PortalSourceBounds{}); }

CaptureServices::Platform CaptureServices::linuxPlatform(const portal::PortalSourceBounds& portalBounds) {
  Platform platform;
  platform.permissions = std::make_unique<LinuxCapturePermissionService>();
  platform.cameraDevices = std::make_unique<v4l2::V4l2CameraEnumerator>();
  platform.cameras = std::make_unique<v4l2::V4l2CameraBackend>();
  platform.microphoneDevices = std::make_unique<pulse::PulseMicrophoneEnumerator>();
  platform.microphones = std::make_unique<pulse::PulseMicrophoneBackend>();
  platform.screens = std::make_unique<QtScreenEnvironment>();
  platform.panes = PrivacySettingsPanes::forDesktop();
  if (currentDesktopSessionType() == DesktopSessionType::wayland) {
    // Displays and windows through the desktop's screen cast portal; cameras and microphones
    // as on X11.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // One object stands behind the permission service, the content, the streams and the chooser,
    // so a source picked through one is known to the others. Each holds a share, which keeps it
    // alive until the last of them goes.
    auto sources = std::make_shared<portal::PortalScreenSources>(bus, portalBounds);
    // The permission service made above moves into the portal's, which takes its place. The
    // argument is moved before the assignment, so the slot is empty only in between.
    platform.permissions =
        std::make_unique<portal::PortalCapturePermissionService>(std::move(platform.permissions), sources);
    platform.shareableContent = std::make_unique<portal::PortalContent>(sources);
    platform.screenStreams = std::make_unique<portal::PortalStreams>(sources);
    platform.windows = std::make_unique<portal::PortalWindowControl>();
    platform.screenChooser = sources;
    return platform;
  }
  platform.shareableContent = std::make_unique<x11::X11ShareableContentProvider>();
  platform.screenStreams = std::make_unique<x11::X11ScreenCaptureStreamFactory>();
  platform.windows = std::make_unique<x11::X11WindowControl>();
  return platform;
}

// The platform is checked in the first initializer, so a missing piece throws before any of the
// dereferences below. Members are built in the order the class declares them: the picture sizes
// and encoder presets get their default values before the camera sessions and factories copy the
// pointers. Moving a declaration could hand out null pointers.
CaptureServices::CaptureServices(Platform platform)
    : platform_(checked(std::move(platform))),
      panes_(std::move(platform_.panes)),
      permissions_(*platform_.permissions, panes_),
      cameraSessions_(*platform_.cameras, livePictureSizes_),
      recorders_(std::make_unique<LinuxCaptureRecorderFactory>(LinuxCaptureRecorderFactory::Services{
          permissions_, cameraSessions_, *platform_.microphones, *platform_.shareableContent, *platform_.screenStreams,
          livePictureSizes_, encoderPresets_})),
      previewers_(std::make_unique<CapturePreviewerFactory>(
          ScreenPreviewServices{permissions_, *platform_.shareableContent, *platform_.screenStreams, livePictureSizes_,
                                encoderPresets_},
          cameraSessions_)) {}

CaptureServices::~CaptureServices() = default;

// The chooser goes along as a plain pointer, null when the platform has none, and the catalogue
// does not keep it alive.
CaptureSourceCatalog CaptureServices::makeSourceCatalog() {
  return CaptureSourceCatalog(std::make_unique<BorrowedContent>(*platform_.shareableContent),
                              std::make_unique<BorrowedCameras>(*platform_.cameraDevices),
                              std::make_unique<BorrowedMicrophones>(*platform_.microphoneDevices),
                              platform_.screenChooser.get());
}

}  // namespace vorna
