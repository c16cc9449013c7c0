#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QFuture>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"
#include "capture/portal/PortalScreenCastSession.hpp"

namespace vorna {
class SerialTaskQueue;
}

namespace vorna::pipewire {
class PipeWireNodeShare;
}

namespace vorna::portal {

// What a shared node shows, as read when its source is chosen.
struct PortalNodeLook {
  std::optional<std::string> name;                   // the desktop's name for the source
  std::optional<pipewire::PipeWireSourceSize> size;  // none: not even a format was agreed
};

// Every PipeWire connection and reader of one source shared through the screen cast portal,
// in one place: the remote the desktop opened with its grant, a remote opened ahead for the
// next stream, the readers that learn the node's name and size when it is chosen, and the
// streams started on it, which share what they learn through the node's share.
//
// Connections: two streams on one connection break both, and the source can be read by both
// slots at once. So a stream takes the remote opened ahead (`offerReadyRemote`) when there is
// one, and the owner is told to open another; without one it shares the grant's remote, which
// does for one stream at a time. The name and size readers each read through a
// copy of the grant's remote, on the queue they are given, and hold nothing of this.
// Descriptors handed out are copies that a program we start does not inherit.
//
// The node's share (`share`) outlives this: the streams hold it, and may outlive the source.
//
// Not thread-safe: its owner guards it (PortalScreenSources: with its lock).
class PortalSourceConnections {
 public:
  // Takes the grant's remote (which `grant` no longer holds), for the node the grant names. The
  // share starts with the desktop's word for the size.
  // `readyRemoteTaken` is called from `startStream` when a stream took the remote opened ahead
  // (whether or not the stream then starts): the owner opens another, and offers it.
  PortalSourceConnections(PortalScreenCastGrant& grant, std::function<void()> readyRemoteTaken);

  // Reads the desktop's name for the node (`portalSourceName`, waiting up to `nameTimeout` for
  // each answer; KWin is asked for a window's title on `bus`) and its size in pixels
  // (`probePipeWireSourceSize`: a display's format, up to `probeBound` for a window's first
  // picture), on `queue`: the desktop's word does not settle it (GNOME gives a window the size
  // of its monitor and a display its logical size, KDE gives none). The size is read through
  // `probeRemote`, a connection of the probe's own (none: the size is not read), which it
  // closes: its reader leaves the desktop's stream as it ends, so that the stream starts afresh,
  // with its picture, for the reader after it. None when the grant's remote cannot be copied:
  // nothing is read, and nothing is known.
  std::optional<QFuture<PortalNodeLook>> readLook(SerialTaskQueue& queue, const QDBusConnection& bus,
                                                  std::chrono::milliseconds nameTimeout,
                                                  std::chrono::milliseconds probeBound,
                                                  const std::optional<QDBusUnixFileDescriptor>& probeRemote) const;

  // Keeps `remote` for the next stream, unless one is kept already.
  void offerReadyRemote(const QDBusUnixFileDescriptor& remote);
  bool hasReadyRemote() const { return readyRemote_.has_value(); }

  // A stream of the node on a connection of its own where one is ready, else on the grant's.
  // Throws `ScreenCaptureStreamError` when no connection can be made.
  std::unique_ptr<ScreenCaptureStream> startStream(const ScreenContentFilter& filter,
                                                   const ScreenStreamConfiguration& configuration,
                                                   ScreenStreamHandlers handlers,
                                                   std::chrono::milliseconds pictureBound);

  // What the node's readers share: its size as last learnt, its last picture, its giving up.
  const std::shared_ptr<pipewire::PipeWireNodeShare>& share() const { return share_; }

 private:
  QDBusUnixFileDescriptor grantRemote_;
  std::uint32_t nodeId_;
  PortalSourceKind kind_;
  std::optional<QDBusUnixFileDescriptor> readyRemote_;
  std::function<void()> readyRemoteTaken_;
  std::shared_ptr<pipewire::PipeWireNodeShare> share_;
};

}  // namespace vorna::portal
