/*
 * Builds a shared-memory block that this process and the X server both map, undoing the steps
 * already done when a later one fails, and gives up both attachments on destruction.
 */
#include "capture/x11/ShmSegment.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace vorna::x11 {

std::unique_ptr<ShmSegment> ShmSegment::create(xcb_connection_t* connection, std::size_t size) {
  const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmid < 0) return nullptr;
  void* address = shmat(shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection);
  // The check waits for the server's answer, so the removal below cannot come before the server's
  // own attach.
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(shmid), 0));
  // Attached or not, the identifier is no longer needed: the segment lives while attached.
  shmctl(shmid, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::free(error);
    shmdt(address);
    return nullptr;
  }
  return std::unique_ptr<ShmSegment>(new ShmSegment(connection, segment, static_cast<std::uint8_t*>(address), size));
}

ShmSegment::~ShmSegment() {
  xcb_shm_detach(connection_, segment_);
  // The detach request waits in xcb's output buffer until it is flushed.
  xcb_flush(connection_);
  shmdt(data_);
}

}  // namespace vorna::x11
