/*
 * Keeps the PipeWire remotes of one shared source and gives each reader or stream a duplicated
 * descriptor. The constructor moves the remote out of the grant. `readLook` duplicates on the
 * calling thread, then reads name and size in a queued task that answers through a future.
 * `startStream` prefers the remote opened ahead to the grant's, and passes the one share to the
 * streams it makes.
 */
#include "capture/portal/PortalSourceConnections.hpp"

#include <fcntl.h>

#include <utility>

#include "capture/DesktopEntryName.hpp"
#include "capture/pipewire/PipeWireNodeName.hpp"
#include "capture/pipewire/PipeWireNodeShare.hpp"
#include "capture/pipewire/PipeWireScreenCaptureStream.hpp"
#include "capture/pipewire/PipeWireSourceProbe.hpp"
#include "capture/portal/KWinWindowTitle.hpp"
#include "capture/portal/PortalSourceName.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna::portal {

namespace {

// A copy of a PipeWire remote's descriptor that a program we start does not inherit.
int duplicateCloseOnExec(const QDBusUnixFileDescriptor& descriptor) {
  // The copy gets its close-on-exec flag in the same call, so a program started by another thread
  // cannot slip in between copying and flagging. A failure gives -1, which the callers test for.
  return ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

ScreenContentFilter::Kind filterKind(PortalSourceKind kind) {
  return kind == PortalSourceKind::window ? ScreenContentFilter::Kind::window : ScreenContentFilter::Kind::display;
}

}  // namespace

PortalSourceConnections::PortalSourceConnections(PortalScreenCastGrant& grant, std::function<void()> readyRemoteTaken)
    : grantRemote_(std::exchange(grant.pipeWire, QDBusUnixFileDescriptor())),
      nodeId_(grant.nodeId),
      kind_(grant.kind),
      readyRemoteTaken_(std::move(readyRemoteTaken)),
      share_(std::make_shared<pipewire::PipeWireNodeShare>(grant.width, grant.height,
                                                           grant.kind == PortalSourceKind::display)) {}

std::optional<QFuture<PortalNodeLook>> PortalSourceConnections::readLook(
    SerialTaskQueue& queue, const QDBusConnection& bus, std::chrono::milliseconds nameTimeout,
    std::chrono::milliseconds probeBound, const std::optional<QDBusUnixFileDescriptor>& probeRemote) const {
  // Copied before the task is queued, so the task does not depend on this object's remotes when it
  // runs later.
  const int nameFd = duplicateCloseOnExec(grantRemote_);
  if (nameFd < 0) return std::nullopt;
  // -1 means no probe: no remote was given, or its copy failed. The task then leaves `size` empty
  // but still reads the name.
  const int probeFd = probeRemote ? duplicateCloseOnExec(*probeRemote) : -1;
  auto promise = startedPromise<PortalNodeLook>();
  QFuture<PortalNodeLook> future = promise->future();
  // The task's captures are plain values: it holds nothing of this.
  queue.run([promise, bus, nameFd, probeFd, nodeId = nodeId_, kind = kind_, nameTimeout, probeBound] {
    PortalNodeLook look;
    // The node's names are read first, as an argument; the two lambdas run only if
    // `portalSourceName` reaches them. KWin is thus asked only for a window with neither an entry
    // name nor a description.
    look.name = portalSourceName(
        kind, pipewire::readPipeWireNodeNames(nameFd, nodeId, nameTimeout),
        [](const std::string& application) { return desktopEntryName(application); },
        [&](const std::string& application) { return kwinWindowTitle(bus, application, nameTimeout); });
    if (probeFd >= 0) look.size = pipewire::probePipeWireSourceSize(probeFd, nodeId, filterKind(kind), probeBound);
    promise->addResult(std::move(look));
    promise->finish();
  });
  return future;
}

void PortalSourceConnections::offerReadyRemote(const QDBusUnixFileDescriptor& remote) {
  if (!readyRemote_) readyRemote_ = remote;
}

std::unique_ptr<ScreenCaptureStream> PortalSourceConnections::startStream(
    const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers,
    std::chrono::milliseconds pictureBound) {
  const int fd = duplicateCloseOnExec(readyRemote_ ? *readyRemote_ : grantRemote_);
  // Thrown before `readyRemote_` is emptied, so a failed copy leaves that remote in place for
  // another try.
  if (fd < 0) throw ScreenCaptureStreamError("Screen sharing cannot be reached.");
  if (readyRemote_) {
    // The stream holds the connection now; the next one gets another.
    readyRemote_.reset();
    // Called after the reset, so an owner that offers the next remote from inside the callback
    // finds the place free.
    if (readyRemoteTaken_) readyRemoteTaken_();
  }
  pipewire::PipeWireStreamOptions options;
  options.pictureBound = pictureBound;
  // The stream tells the source's size to the share, which the next setup reads, and takes the
  // source's last picture from it.
  options.share = share_;
  return std::make_unique<pipewire::PipeWireScreenCaptureStream>(fd, nodeId_, filter, configuration,
                                                                 std::move(handlers), std::move(options));
}

}  // namespace vorna::portal
