/*
 * Keeps a table of camera sessions by device identifier and takes them out again by identity as
 * well as key. Direct removal and the deferred action share one helper, so both follow the same
 * rule. The table sits behind a shared pointer, letting actions watch it without owning it.
 */
#include "capture/SharedCameraSessionRegistry.hpp"

#include "capture/SharedCameraCaptureSession.hpp"

namespace vorna {

namespace {

void removeEntry(std::map<std::string, std::shared_ptr<SharedCameraCaptureSession>>& sessions,
                 const std::string& deviceID, const SharedCameraCaptureSession* session) {
  const auto it = sessions.find(deviceID);
  // If A's entry was replaced by B under the same identifier, A's late removal finds B and changes
  // nothing.
  if (it == sessions.end() || it->second.get() != session) return;
  // Destroy the session (when this was its last owner) only once it is out of the table.
  std::shared_ptr<SharedCameraCaptureSession> leaving = std::move(it->second);
  sessions.erase(it);
}

}  // namespace

SharedCameraSessionRegistry::SharedCameraSessionRegistry(CameraCaptureBackend& backend,
                                                         std::shared_ptr<const LivePictureSizes> livePictureSizes)
    : backend_(backend), livePictureSizes_(std::move(livePictureSizes)), sessions_(std::make_shared<Sessions>()) {}

SharedCameraSessionRegistry::~SharedCameraSessionRegistry() {
  // Sessions still held by leases live on; their actions find no registry.
  Sessions leaving = std::move(*sessions_);
  // Weak references expire here, before `leaving` releases its sessions, so an action run during
  // their destruction finds no table.
  sessions_.reset();
}

std::shared_ptr<SharedCameraCaptureSession> SharedCameraSessionRegistry::session(const std::string& deviceID) const {
  const auto it = sessions_->find(deviceID);
  return it == sessions_->end() ? nullptr : it->second;
}

// Replaces an existing entry, dropping the registry's hold on it.
void SharedCameraSessionRegistry::store(const std::string& deviceID,
                                        std::shared_ptr<SharedCameraCaptureSession> session) {
  (*sessions_)[deviceID] = std::move(session);
}

void SharedCameraSessionRegistry::unregister(const std::string& deviceID, const SharedCameraCaptureSession* session) {
  removeEntry(*sessions_, deviceID, session);
}

std::function<void()> SharedCameraSessionRegistry::unregisterAction(const std::string& deviceID,
                                                                    const SharedCameraCaptureSession* session) {
  // The raw pointer is only compared, never dereferenced, so the action doesn't keep the session
  // alive.
  return [weakSessions = std::weak_ptr<Sessions>(sessions_), deviceID, session] {
    if (const auto sessions = weakSessions.lock()) removeEntry(*sessions, deviceID, session);
  };
}

}  // namespace vorna
