#pragma once

#include <memory>

#include "capture/CapturePermissionService.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/WindowControlService.hpp"
#include "capture/portal/PortalScreenSources.hpp"

namespace vorna::portal {

// Screen capture permission on a Wayland desktop: the desktop asks the user itself, source by
// source, so access is there while the screen cast portal offers displays or windows (and
// before it first answered, as the pickers offer their entries then), and refused once the
// user closed its dialog without choosing, until they choose again. The answer is the one
// `sources` got when it asked the portal off the event loop: a check never waits on the bus.
// Cameras and microphones are answered by `inner`, as on X11. Main thread.
class PortalCapturePermissionService final : public CapturePermissionService {
 public:
  PortalCapturePermissionService(std::unique_ptr<CapturePermissionService> inner,
                                 std::shared_ptr<PortalScreenSources> sources)
      : inner_(std::move(inner)), sources_(std::move(sources)) {}

  CaptureAuthorization cameraAuthorization() override { return inner_->cameraAuthorization(); }
  CaptureAuthorization microphoneAuthorization() override { return inner_->microphoneAuthorization(); }
  bool screenCaptureAccessGranted() override;
  // The next choice asks the user again.
  bool requestScreenCaptureAccess() override;

 private:
  bool portalOffersScreens() const;

  std::unique_ptr<CapturePermissionService> inner_;
  std::shared_ptr<PortalScreenSources> sources_;
};

// Window staging on a Wayland desktop: an application may not move or resize other
// applications' windows there, so nothing is trusted and every window reads as missing.
class PortalWindowControl final : public WindowControlService {
 public:
  bool isTrusted() override { return false; }
  bool isRefusedBySession() const override { return true; }
  std::optional<ControlledWindow> focusedWindow(std::int32_t) override { return std::nullopt; }
  std::optional<ControlledWindow> mainWindow(std::int32_t) override { return std::nullopt; }
  std::optional<std::vector<ControlledWindow>> windows(std::int32_t) override { return std::nullopt; }
  std::optional<std::string> title(ControlledWindow) override { return std::nullopt; }
  std::optional<Rect> frame(ControlledWindow) override { return std::nullopt; }
  bool setFrame(ControlledWindow, Rect) override { return false; }
};

// The shared sources in their two roles, each owning a share of them.
class PortalContent final : public ShareableContentProvider {
 public:
  explicit PortalContent(std::shared_ptr<PortalScreenSources> sources) : sources_(std::move(sources)) {}
  std::optional<ShareableContent> currentContent() override { return sources_->currentContent(); }

 private:
  std::shared_ptr<PortalScreenSources> sources_;
};

class PortalStreams final : public ScreenCaptureStreamFactory {
 public:
  explicit PortalStreams(std::shared_ptr<PortalScreenSources> sources) : sources_(std::move(sources)) {}
  std::unique_ptr<ScreenCaptureStream> start(const ScreenContentFilter& filter,
                                             const ScreenStreamConfiguration& configuration,
                                             ScreenStreamHandlers handlers) override {
    return sources_->start(filter, configuration, std::move(handlers));
  }

 private:
  std::shared_ptr<PortalScreenSources> sources_;
};

}  // namespace vorna::portal
