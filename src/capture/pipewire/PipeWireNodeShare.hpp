#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"

namespace vorna::pipewire {

// What the readers of one PipeWire node share across their threads, and the one place where
// they tell their owner what they learnt. Each reader holds it by a shared pointer, so it
// outlives whichever of them and its owner goes last; nothing in it points at a reader or at
// the owner but the handlers that each of them revokes before it goes.
//
// - The node's last picture: a desktop sends a still screen's picture only when it paints it,
//   or once per start of its stream, so a reader that joins a running stream would wait for
//   a picture that never comes. The newest picture any reader got stands for the node's
//   picture until a newer one comes (`publish`, `lastPicture`); a reader joining takes it as
//   its first. Held as the reader delivered it: a copy of the frame, sharing its pixels.
// - Whether any reader of the node had a picture: only a node none of whose readers ever had
//   one is said to send no picture.
// - The source's size in pixels, learnt from what the readers tell: a picture's size stands; a
//   format's size stands over the desktop's word for a node whose pictures fill its format (a
//   display: GNOME's word is its size in logical pixels, 1712 x 962 for a monitor of 2560 x
//   1440 at scale 1.5), and otherwise only where nothing better is known (a window shared
//   inside its monitor's buffer is smaller than the format, and the desktop's word for it is
//   the size).
// - A reader giving up on a node none of whose readers had a picture (none came, or none could
//   be read): told once to the owner, which ends the sharing.
//
// Thread-safe. The handlers run with the share's lock held, on the calling reader's thread:
// they must return quickly and must not call back into the share.
class PipeWireNodeShare {
 public:
  // `width` x `height`: the desktop's word for the source's size (0 for none). `picturesFillFormat`:
  // the node's pictures are the size of its format (a display's).
  explicit PipeWireNodeShare(int width = 0, int height = 0, bool picturesFillFormat = false);
  PipeWireNodeShare(const PipeWireNodeShare&) = delete;
  PipeWireNodeShare& operator=(const PipeWireNodeShare&) = delete;

  // A new picture a reader delivered. The first of the node wakes every waiting reader.
  void publish(const ScreenFrame& frame);
  std::optional<ScreenFrame> lastPicture() const;
  bool pictureSeen() const;

  // A reader waiting for its first picture is woken through `wake` when the node's first
  // picture comes to another. Returns a ticket for `stopWaiting`, which the reader calls
  // before it goes.
  std::uint64_t waitForPicture(std::function<void()> wake);
  void stopWaiting(std::uint64_t ticket);

  void learnSize(const PipeWireSourceSize& size);
  // The size learnt; 0 x 0 while none is known.
  std::pair<int, int> size() const;

  // Set by the owner: called once, when the first reader gives up on the node. `revoke` takes
  // it away (waiting for a call under way), before the owner goes.
  void setGiveUpHandler(std::function<void()> handler);
  void revoke();
  // A reader gives up on the node with `text`, the reason it tells its own owner.
  void giveUp(const std::string& text);
  // The text of the reader that gave up first, if one did: the reason the others lose the node.
  std::optional<std::string> givenUp() const;

 private:
  mutable std::mutex lock_;
  std::optional<ScreenFrame> last_;  // guarded by lock_
  bool pictureSeen_ = false;         // guarded by lock_
  const bool picturesFillFormat_;
  int width_;                                               // guarded by lock_
  int height_;                                              // guarded by lock_
  bool sizeFromReader_ = false;                             // guarded by lock_
  std::uint64_t nextTicket_ = 1;                            // guarded by lock_
  std::map<std::uint64_t, std::function<void()>> waiting_;  // guarded by lock_
  std::function<void()> onGiveUp_;                          // guarded by lock_
  std::optional<std::string> givenUp_;                      // guarded by lock_
};

}  // namespace vorna::pipewire
