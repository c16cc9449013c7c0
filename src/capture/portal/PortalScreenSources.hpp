#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/ScreenSourceChooser.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"
#include "capture/portal/PortalScreenCastSession.hpp"
#include "capture/portal/PortalSourceConnections.hpp"

namespace vorna {
class SerialTaskQueue;
}

namespace vorna::portal {

// Where the desktop's restore tokens are kept: the application's settings (QSettings), one
// token per source key and kind (a window's token must not restore a display), never the
// project, so a project opened on another machine stays valid. The workspace's keys name the
// project and the slot ("<project>/source1"), so a token restores only its own project's
// source. A kept token longer than `PortalScreenCastSession::kMaxRestoreTokenLength` reads as
// none, so the desktop asks and the next choice replaces it.
class PortalRestoreTokens {
 public:
  std::optional<QString> token(const std::string& sourceKey, PortalSourceKind kind) const;
  // None removes the token kept.
  void setToken(const std::string& sourceKey, PortalSourceKind kind, const std::optional<QString>& token);
  // Removes the tokens kept for keys without a project ("source1"), which an earlier version
  // kept for a slot of every project alike.
  void forgetUnscoped();
};

// How long shared sources are waited for; tests shorten them.
struct PortalSourceBounds {
  // For a chosen source's first picture, which gives its size.
  std::chrono::milliseconds firstPicture{2000};
  // For the first picture of each stream started on a source (`PipeWireStreamOptions`).
  std::chrono::milliseconds picture = pipewire::PipeWireStreamOptions::kPictureBound;
};

// What the user chose in the desktop's dialog.
struct PortalChoice {
  PortalOutcome outcome = PortalOutcome::failed;
  std::optional<ShareableDisplay> display;  // granted displays
  std::optional<ShareableWindow> window;    // granted windows
  QString failure;                          // failed only: the text for the user
  std::optional<std::string> name;          // granted only: the desktop's name for the source
};

// The displays and windows a Wayland desktop shares with the application through its screen
// cast portal. An application cannot list other applications' windows there: a source is
// shared once the user chooses it in the desktop's dialog (`choose`), and stays shared, under
// an identifier of its own, until the desktop ends the sharing. The shared sources are the
// shareable content; a stream started on one reads its PipeWire node. A source is named as the
// desktop shows it to the user (`portalSourceName`: a window by its application's desktop
// entry, else by its title, else by its application's id), else "Display", and a window the
// desktop names not at all (GNOME's) "Window 1", "Window 2" and so on, by the lowest number no
// other shared window has; the name is read off the main thread.
//
// Choosing always asks: the desktop's dialog shows for every choice, whatever token is kept,
// and the token it gives is kept for the key and kind. A kept token is used only to restore
// the key's source without asking (`restore`: a project's own source when it opens). The
// desktop shows one dialog of ours at a time: a choice asked for while the dialog of another
// is open closes that one (its choice reads cancelled, and says nothing of refused access).
//
// A source's size is what its PipeWire stream shows, not only what the desktop says of it:
// KDE says nothing of it, and GNOME gives a window the size of its monitor, whose buffers hold
// the window in a crop region. A chosen source is read for a moment off the main thread (up to
// `PortalSourceBounds::firstPicture`) to learn the size of its first picture, else of the
// format agreed when the desktop said none; the streams started on it then tell every new
// size (a window resized), which the content lists from then on. A source whose size stays
// unknown is listed all the same, at 0 x 0: it was chosen by the user.
//
// A source's PipeWire connections and readers have one owner (`PortalSourceConnections`): the
// readers of its name and size, and its streams, each on a connection of its own where one is
// ready. The streams of one source share what they learn of its node
// (`pipewire::PipeWireNodeShare`): its size, and its last picture, which a stream that joins the
// running ones starts with (a desktop sends a still screen's picture once per start of its
// stream, not once per reader). Nothing a stream's thread calls points at the sources: a stream
// may outlive them.
//
// A stream that gives up on its source (no picture, or none that can be read, within its
// bounds) ends the source: its portal session closes at once, whichever keys still use it, so
// the desktop stops sharing what nothing reads.
//
// Each shared source has a portal session of its own, which lives while a source key (a slot)
// uses the source: the key it was chosen for, or another key bound to it as a listed entry. A
// key uses one source at a time; the session closes when the last key lets go of its source
// (a new choice or binding for the key, `release`) and with the destructor, so the desktop's
// sharing indicator goes off with the last one. The desktop's dialog belongs to the window
// `PortalParentWindow` names.
//
// Main thread only, but for `currentContent`, `chooserOptions` and `chooserNotes`, which the
// source listing reads on its own thread. The streams it started may outlive it, and so may a
// choice still under way, which then ends as cancelled.
class PortalScreenSources final : public QObject,
                                  public ShareableContentProvider,
                                  public ScreenCaptureStreamFactory,
                                  public ScreenSourceChooser {
 public:
  // Asks the portal what it offers, without waiting for the answer.
  explicit PortalScreenSources(QDBusConnection bus, PortalSourceBounds bounds = {});
  ~PortalScreenSources() override;

  // What the desktop offers ("Choose a Display…" and "Choose a Window…" where it does).
  QCoro::Task<PortalScreenCastOffer> offer();
  // The desktop's answer to the question asked at construction; none until it answered
  // (nothing offered when no portal answers). Any thread.
  std::optional<PortalScreenCastOffer> offered() const;

  // Shares one source of `kind` for `sourceKey` through the desktop's dialog. The new token is
  // kept, unless the key was released or chosen or bound again meanwhile: such a choice is
  // dropped (its outcome reads cancelled) and leaves the kept token as it was.
  QCoro::Task<PortalChoice> choose(PortalSourceKind kind, std::string sourceKey);
  // Shares again, as `choose` does, the source the token kept for `sourceKey` and `kind`
  // restores, without the dialog where the desktop still knows it; cancelled, asking nothing,
  // where no token is kept. A dialog the desktop shows for a token it no longer knows and that
  // the user closes forgets the token, and refuses nothing.
  QCoro::Task<PortalChoice> restore(PortalSourceKind kind, std::string sourceKey);
  void bind(const CaptureSourceOption& option, const std::string& sourceKey) override;
  void release(const std::string& sourceKey) override;

  std::vector<CaptureSourceOption> chooserOptions() const override;
  bool isChooserOption(const CaptureSourceOption& option) const override;
  std::vector<ScreenSourceNote> chooserNotes() const override;
  QCoro::Task<ScreenSourceChoice> choose(CaptureSourceOption chooserOption, std::string sourceKey) override;
  QCoro::Task<ScreenSourceChoice> restore(SourceKind kind, std::string sourceKey) override;

  // Whether the user closed the desktop's dialog the last time it was shown, choosing nothing:
  // screen capture reads as refused until a source is chosen again.
  bool lastDialogCancelled() const { return lastDialogCancelled_; }
  void forgetCancelledDialog() { lastDialogCancelled_ = false; }

  // The sources shared now.
  std::optional<ShareableContent> currentContent() override;
  // The PipeWire node that shows shared source `id`; none once the sharing ended.
  std::optional<std::uint32_t> nodeOf(std::uint32_t id) const;
  // A stream of a shared source. Throws `ScreenCaptureStreamError` with the source's text
  // when the filter names no shared source (the sharing ended).
  std::unique_ptr<ScreenCaptureStream> start(const ScreenContentFilter& filter,
                                             const ScreenStreamConfiguration& configuration,
                                             ScreenStreamHandlers handlers) override;

 private:
  // How `share` asks the desktop.
  enum class Asking {
    user,     // the user asked: the dialog shows
    restore,  // with the kept token: the dialog shows only where the desktop no longer knows it
  };
  // `choose` and `restore`.
  QCoro::Task<PortalChoice> share(PortalSourceKind kind, std::string sourceKey, Asking asking);

  struct Shared {
    std::unique_ptr<PortalScreenCastSession> session;
    PortalScreenCastGrant grant;      // its node, kind and size; its remote is the connections'
    std::optional<std::string> name;  // the desktop's name for the source, where it gives one
    int windowNumber = 0;             // a window the desktop names not: its number, from 1
    // Its connections, its readers, and what its streams share. The share's size is the one
    // last learnt: a stream's picture, else the format agreed where the desktop said none, else
    // the desktop's word (0 for none).
    PortalSourceConnections connections;
  };
  // Adds a shared source used by `sourceKey`, which lets go of the one it used before;
  // outside the coroutine, so that its lock is an ordinary one.
  void keep(std::uint32_t id, const std::string& sourceKey, Shared shared);
  // `sourceKey` uses `id` from now on, or nothing; the source it used before ends unless
  // another key uses it.
  void use(const std::string& sourceKey, std::optional<std::uint32_t> id);
  // Ends shared source `id`; its session closes outside the lock.
  void end(std::uint32_t id);
  // Opens a connection for the next stream of shared source `id`, unless it has one or has ended.
  void openReadyRemote(std::uint32_t id);
  // The lowest number, from 1, that no shared window has.
  int freeWindowNumber() const;

  QDBusConnection bus_;
  const PortalSourceBounds bounds_;
  PortalRestoreTokens tokens_;
  std::uint32_t nextID_ = 1;
  bool lastDialogCancelled_ = false;
  mutable std::mutex mutex_;
  std::optional<PortalScreenCastOffer> offer_;  // once the portal has answered; guarded by mutex_
  std::map<std::uint32_t, Shared> shared_;      // by identifier; guarded by mutex_
  std::map<std::string, std::uint32_t> used_;   // the source each key uses; main thread
  // Per key, a count of its choices begun, releases and new bindings: a choice whose count
  // moved on while the desktop was asked is dropped. Main thread.
  std::map<std::string, std::uint64_t> asks_;
  std::unique_ptr<SerialTaskQueue> names_;  // where the nodes' names and sizes are read
  // The session of the choice whose dialog the user was asked last, while it is unanswered.
  QPointer<PortalScreenCastSession> asking_;
};

}  // namespace vorna::portal
