#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorna::x11 {

// A System V shared-memory segment attached both to this process and to the X server, into
// which MIT-SHM requests write images. The segment is marked for removal as soon as the
// server holds it, so it disappears with the last attachment even if the process dies.
// Used on one thread with its connection, which must outlive it.
class ShmSegment {
 public:
  // A segment of at least `size` bytes, or nothing when the server or the system refuses one.
  static std::unique_ptr<ShmSegment> create(xcb_connection_t* connection, std::size_t size);
  ~ShmSegment();
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  xcb_shm_seg_t id() const { return segment_; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  ShmSegment(xcb_connection_t* connection, xcb_shm_seg_t segment, std::uint8_t* data, std::size_t size)
      : connection_(connection), segment_(segment), data_(data), size_(size) {}

  xcb_connection_t* connection_;
  xcb_shm_seg_t segment_;
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace vorna::x11
