#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "capture/CameraCaptureBackend.hpp"
#include "capture/LivePictureSizes.hpp"

namespace vorna {

class SharedCameraCaptureSession;

// The shared camera sessions of one application, keyed by camera unique device identifier, and
// the backend that opens their cameras. Made by the owner of capture (one per application) and
// passed to whoever acquires camera leases. Main thread only.
//
// It owns its sessions; a session leaves it only when it has stopped for want of users (its
// `onEmpty` action). Sessions and leases may outlive the registry: their actions then do
// nothing. The backend must outlive the registry and every session it made.
class SharedCameraSessionRegistry {
 public:
  // `livePictureSizes`: the sizes the slots' live pictures are drawn at, which the sessions'
  // pictures are made no larger than (none: full size).
  explicit SharedCameraSessionRegistry(CameraCaptureBackend& backend,
                                       std::shared_ptr<const LivePictureSizes> livePictureSizes = nullptr);
  ~SharedCameraSessionRegistry();
  SharedCameraSessionRegistry(const SharedCameraSessionRegistry&) = delete;
  SharedCameraSessionRegistry& operator=(const SharedCameraSessionRegistry&) = delete;

  CameraCaptureBackend& backend() { return backend_; }
  const std::shared_ptr<const LivePictureSizes>& livePictureSizes() const { return livePictureSizes_; }

  // The session of a camera, or null.
  std::shared_ptr<SharedCameraCaptureSession> session(const std::string& deviceID) const;
  void store(const std::string& deviceID, std::shared_ptr<SharedCameraCaptureSession> session);
  // Removes the camera's entry when it is `session`; a newer session of the same camera stays.
  void unregister(const std::string& deviceID, const SharedCameraCaptureSession* session);
  // An action that runs `unregister(deviceID, session)` while this registry exists.
  std::function<void()> unregisterAction(const std::string& deviceID, const SharedCameraCaptureSession* session);

  std::size_t size() const { return sessions_->size(); }

 private:
  using Sessions = std::map<std::string, std::shared_ptr<SharedCameraCaptureSession>>;
  CameraCaptureBackend& backend_;
  const std::shared_ptr<const LivePictureSizes> livePictureSizes_;
  std::shared_ptr<Sessions> sessions_;
};

}  // namespace vorna
