#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace vorna::test {

// A window manager for the children of one test window (the "desktop"): on a connection and
// a thread of its own it takes over their configure requests (SubstructureRedirect) and
// _NET_MOVERESIZE_WINDOW messages sent to the desktop, and carries them out, or ignores them
// when told to. Windows must be created and mapped before it starts.
class FakeWindowManager {
 public:
  explicit FakeWindowManager(xcb_window_t desktop);
  ~FakeWindowManager();
  FakeWindowManager(const FakeWindowManager&) = delete;
  FakeWindowManager& operator=(const FakeWindowManager&) = delete;

  // False when the connection failed or another client manages the desktop already.
  bool running() const { return running_; }
  void setIgnoresRequests(bool ignores);

  int moveResizeMessages() const;
  int configureRequests() const;
  // x, y, width and height of the latest _NET_MOVERESIZE_WINDOW message.
  std::optional<std::array<std::int32_t, 4>> lastMoveResize() const;

 private:
  void run();
  xcb_atom_t intern(const char* name);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t desktop_;
  xcb_atom_t moveResize_ = XCB_ATOM_NONE;
  xcb_atom_t stop_ = XCB_ATOM_NONE;
  bool running_ = false;

  mutable std::mutex mutex_;  // guards the fields below
  bool ignores_ = false;
  int moveResizeMessages_ = 0;
  int configureRequests_ = 0;
  std::optional<std::array<std::int32_t, 4>> lastMoveResize_;

  std::jthread thread_;  // last: stops before the state it uses goes away
};

}  // namespace vorna::test
