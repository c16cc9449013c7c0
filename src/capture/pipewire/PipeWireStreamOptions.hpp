#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vorna::pipewire {

class PipeWireNodeShare;

// The size of what a PipeWire node shows, as a stream reading it learns it, in pixels.
struct PipeWireSourceSize {
  int width = 0;
  int height = 0;
  // From a picture read (its crop region where it has one); else the size of the format agreed,
  // before any picture: a window shared inside its monitor's buffer (GNOME) is smaller.
  bool fromPicture = false;

  friend bool operator==(const PipeWireSourceSize&, const PipeWireSourceSize&) = default;
};

// How long a PipeWire screen stream waits for its source, and what it tells of the source
// beyond the neutral stream handlers.
struct PipeWireStreamOptions {
  // Compositors agree on a format and buffers well within a second.
  static constexpr std::chrono::milliseconds kAgreementBound{3000};
  // And send their first picture at once once the stream runs, over a still screen too.
  static constexpr std::chrono::milliseconds kPictureBound{3000};

  // From connecting (or from a new format) until the format and buffers are agreed.
  std::chrono::milliseconds agreementBound = kAgreementBound;
  // From the buffers' agreement until the first picture that can be read.
  std::chrono::milliseconds pictureBound = kPictureBound;
  // Told on the stream's thread: the format's size once it is agreed, then the picture's size
  // with the first picture and whenever a picture comes in another size than the last. Must
  // return quickly and must not call back into the stream; what it uses must outlive the
  // stream's thread (stop the stream first), so an owner that may go before the stream gives
  // a `share` instead.
  std::function<void(const PipeWireSourceSize&)> onSourceSize;
  // What the stream shares with the other readers of its node (none: it reads alone): the
  // sizes it learns, its pictures, and its giving up (see `PipeWireNodeShare`). A reader with
  // a share takes the node's last picture as its first when it has none of its own, and says
  // that the desktop sent no picture only where no reader of the node ever had one.
  std::shared_ptr<PipeWireNodeShare> share;
};

}  // namespace vorna::pipewire
