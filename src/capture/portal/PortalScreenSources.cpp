#include "capture/portal/PortalScreenSources.hpp"

#include <QSettings>
#include <algorithm>
#include <chrono>
#include <set>

#include "capture/CaptureSourceCatalog.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "capture/pipewire/PipeWireNodeShare.hpp"
#include "capture/portal/PortalParentWindow.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna::portal {

namespace {

const QString kTokenGroup = QStringLiteral("ScreenSharingRestoreTokens");

// Where a token for `sourceKey` was kept before tokens were kept per kind: of no kind known,
// it is never used, and goes when the key's next token is kept.
QString unkindedSettingsKey(const std::string& sourceKey) {
  // QSettings keys treat slashes as groups; the key is kept whole.
  return kTokenGroup + QLatin1Char('/') + QString::fromUtf8(QByteArray::fromStdString(sourceKey).toHex());
}

QString settingsKey(const std::string& sourceKey, PortalSourceKind kind) {
  return unkindedSettingsKey(sourceKey) +
         (kind == PortalSourceKind::display ? QStringLiteral("-display") : QStringLiteral("-window"));
}

constexpr const char* kDisplayName = "Display";
constexpr const char* kWindowName = "Window";

// How long the desktop's name for a node is waited for before the source is named by its kind.
constexpr std::chrono::milliseconds kNameTimeout{2000};

// What a window the desktop does not name is listed as: "Window 1", "Window 2", ...
std::string numberedWindowName(int number) { return std::string(kWindowName) + " " + std::to_string(number); }

// A shared source as the content lists it. A window's title is the desktop's name for it, else
// its number (`windowNumber`, from 1), else its kind: the portal gives no title. The size is
// the one last learnt (`Shared::connections`).
void describe(std::uint32_t id, PortalSourceKind kind, int width, int height, const std::optional<std::string>& name,
              int windowNumber, ShareableContent& content) {
  const Rect frame(0, 0, std::max(width, 0), std::max(height, 0));
  if (kind == PortalSourceKind::display) {
    content.displays.push_back(ShareableDisplay{id, frame});
    return;
  }
  ShareableWindow window;
  window.windowID = id;
  window.title = name ? *name : windowNumber > 0 ? numberedWindowName(windowNumber) : std::string(kWindowName);
  window.frame = frame;
  window.isOnScreen = true;
  window.isChosenByUser = true;
  content.windows.push_back(window);
}

}  // namespace

void PortalRestoreTokens::forgetUnscoped() {
  QSettings settings;
  settings.beginGroup(kTokenGroup);
  for (const QString& key : settings.childKeys()) {
    // "<hex of the source key>" or "<hex>-display" / "<hex>-window".
    const QByteArray sourceKey = QByteArray::fromHex(key.section(QLatin1Char('-'), 0, 0).toLatin1());
    if (!sourceKey.contains('/')) settings.remove(key);
  }
  settings.endGroup();
}

std::optional<QString> PortalRestoreTokens::token(const std::string& sourceKey, PortalSourceKind kind) const {
  QSettings settings;
  const QString value = settings.value(settingsKey(sourceKey, kind)).toString();
  if (value.isEmpty() || value.size() > PortalScreenCastSession::kMaxRestoreTokenLength) return std::nullopt;
  return value;
}

void PortalRestoreTokens::setToken(const std::string& sourceKey, PortalSourceKind kind,
                                   const std::optional<QString>& token) {
  QSettings settings;
  settings.remove(unkindedSettingsKey(sourceKey));
  const QString key = settingsKey(sourceKey, kind);
  if (token && token->size() <= PortalScreenCastSession::kMaxRestoreTokenLength) {
    settings.setValue(key, *token);
  } else {
    settings.remove(key);
  }
}

constexpr const char* kChooseDisplayID = "portal-choose-display";
constexpr const char* kChooseWindowID = "portal-choose-window";

PortalScreenSources::PortalScreenSources(QDBusConnection bus, PortalSourceBounds bounds)
    : bus_(std::move(bus)), bounds_(bounds), names_(std::make_unique<SerialTaskQueue>()) {
  tokens_.forgetUnscoped();
  QCoro::connect(offer(), this, [this](const PortalScreenCastOffer& offered) {
    const std::lock_guard lock(mutex_);
    offer_ = offered;
  });
}

std::optional<PortalScreenCastOffer> PortalScreenSources::offered() const {
  const std::lock_guard lock(mutex_);
  return offer_;
}

std::vector<CaptureSourceOption> PortalScreenSources::chooserOptions() const {
  std::vector<CaptureSourceOption> options;
  const auto add = [&](const char* id, SourceKind kind, const char* name) {
    CaptureSourceOption option;
    option.id = id;
    option.kind = kind;
    option.displayName = name;
    options.push_back(option);
  };
  const std::lock_guard lock(mutex_);
  if (!offer_ || offer_->displays) add(kChooseDisplayID, SourceKind::displayCapture, "Choose a Display…");
  if (!offer_ || offer_->windows) add(kChooseWindowID, SourceKind::windowCapture, "Choose a Window…");
  return options;
}

std::vector<ScreenSourceNote> PortalScreenSources::chooserNotes() const {
  const std::lock_guard lock(mutex_);
  if (!offer_) return {};
  if (offer_->displays && !offer_->windows) return {{SourceKind::windowCapture, kDisplaysOnlyText}};
  if (offer_->windows && !offer_->displays) return {{SourceKind::displayCapture, kWindowsOnlyText}};
  return {};
}

bool PortalScreenSources::isChooserOption(const CaptureSourceOption& option) const {
  return option.id == kChooseDisplayID || option.id == kChooseWindowID;
}

namespace {

// A choice of the portal's as the catalogue lists it.
ScreenSourceChoice sourceChoice(const PortalChoice& chosen) {
  ScreenSourceChoice choice;
  choice.failure = chosen.failure.toStdString();
  if (chosen.outcome == PortalOutcome::cancelled) choice.outcome = ScreenSourceChoice::Outcome::cancelled;
  if (chosen.display) {
    choice.outcome = ScreenSourceChoice::Outcome::chosen;
    choice.option = CaptureSourceCatalog::displayOption(*chosen.display, 1);
    choice.option->displayName = chosen.name.value_or(kDisplayName);
  }
  if (chosen.window) {
    choice.outcome = ScreenSourceChoice::Outcome::chosen;
    choice.option = CaptureSourceCatalog::windowOption(*chosen.window);
  }
  return choice;
}

PortalSourceKind portalKind(SourceKind kind) {
  return kind == SourceKind::windowCapture ? PortalSourceKind::window : PortalSourceKind::display;
}

}  // namespace

QCoro::Task<ScreenSourceChoice> PortalScreenSources::choose(CaptureSourceOption chooserOption, std::string sourceKey) {
  co_return sourceChoice(co_await choose(portalKind(chooserOption.kind), std::move(sourceKey)));
}

QCoro::Task<ScreenSourceChoice> PortalScreenSources::restore(SourceKind kind, std::string sourceKey) {
  co_return sourceChoice(co_await restore(portalKind(kind), std::move(sourceKey)));
}

PortalScreenSources::~PortalScreenSources() {
  // Streams still running may give up on their source from now on: nothing is told any longer.
  const std::lock_guard lock(mutex_);
  for (auto& [id, source] : shared_) source.connections.share()->revoke();
}

QCoro::Task<PortalScreenCastOffer> PortalScreenSources::offer() { return PortalScreenCastSession::offer(bus_); }

QCoro::Task<PortalChoice> PortalScreenSources::choose(PortalSourceKind kind, std::string sourceKey) {
  return share(kind, std::move(sourceKey), Asking::user);
}

QCoro::Task<PortalChoice> PortalScreenSources::restore(PortalSourceKind kind, std::string sourceKey) {
  return share(kind, std::move(sourceKey), Asking::restore);
}

QCoro::Task<PortalChoice> PortalScreenSources::share(PortalSourceKind kind, std::string sourceKey, Asking asking) {
  const PortalChoice cancelled{PortalOutcome::cancelled, std::nullopt, std::nullopt, {}, std::nullopt};
  std::optional<QString> token;
  if (asking == Asking::restore) {
    token = tokens_.token(sourceKey, kind);
    if (!token) co_return cancelled;
  }
  const std::uint64_t ask = ++asks_[sourceKey];
  // The sources may go while the desktop is asked: the choice then ends with nothing.
  const QPointer<PortalScreenSources> alive(this);
  auto session = std::make_unique<PortalScreenCastSession>(bus_);
  if (asking == Asking::user) {
    // One dialog at a time: the one still open for an earlier choice goes.
    if (asking_) asking_->close();
    asking_ = session.get();
  }
  // The parent's name stays valid while the desktop's dialog is up, and is let go with its answer.
  PortalParentWindow parent(activeTopLevelWindow());
  PortalScreenCastResult result = co_await session->open(kind, token, parent.identifier());
  parent = PortalParentWindow();
  // Closed for a later choice: neither the user's answer nor a refusal.
  if (!alive || session->isClosedByApplication()) co_return cancelled;
  if (asking_ == session.get()) asking_ = nullptr;
  PortalChoice choice{result.outcome, std::nullopt, std::nullopt, result.failure, std::nullopt};
  if (result.outcome == PortalOutcome::cancelled) {
    // The user closed a dialog they did not ask for: the desktop no longer knew the token,
    // which is let go so that it does not ask again.
    if (asking == Asking::restore) {
      if (asks_[sourceKey] == ask) tokens_.setToken(sourceKey, kind, std::nullopt);
    } else {
      lastDialogCancelled_ = true;
    }
  }
  if (result.outcome != PortalOutcome::granted) co_return choice;
  lastDialogCancelled_ = false;

  PortalScreenCastGrant grant = std::move(*result.grant);
  const std::uint32_t id = nextID_++;
  // A stream that took the connection opened ahead has another opened, on the main thread while
  // the sources exist (a call still posted goes with this object).
  PortalSourceConnections connections(grant, [this, id] {
    QMetaObject::invokeMethod(
        this, [this, id] { openReadyRemote(id); }, Qt::QueuedConnection);
  });
  // Connections of their own: the probe's, which goes with it, and one for the first stream,
  // which so neither shares the grant's with a reader that went before it.
  const std::optional<QDBusUnixFileDescriptor> probeRemote = co_await session->openRemote();
  const std::optional<QDBusUnixFileDescriptor> ready = co_await session->openRemote();
  if (!alive) co_return cancelled;
  if (ready) connections.offerReadyRemote(*ready);
  PortalNodeLook look;
  std::optional<QFuture<PortalNodeLook>> reading =
      connections.readLook(*names_, bus_, kNameTimeout, bounds_.firstPicture, probeRemote);
  if (reading) look = co_await settled(std::move(*reading));
  if (!alive) co_return cancelled;
  if (asks_[sourceKey] != ask) {
    // Released, or chosen or bound again, while the desktop was asked: the session closes
    // with this, and the token kept stays, since the choice that stands is another one.
    co_return cancelled;
  }
  // The token given replaces the one kept (a desktop that gives none keeps nothing: the one
  // kept was used up or refused).
  tokens_.setToken(sourceKey, kind, grant.restoreToken);
  choice.name = look.name;
  const int windowNumber = kind == PortalSourceKind::window && !look.name ? freeWindowNumber() : 0;
  Shared shared{std::move(session), std::move(grant), look.name, windowNumber, std::move(connections)};
  const std::shared_ptr<pipewire::PipeWireNodeShare>& node = shared.connections.share();
  if (look.size) node->learnSize(*look.size);
  // A stream giving up on the source ends it, on the main thread while the sources exist
  // (revoked in the destructor; a call still posted goes with this object).
  node->setGiveUpHandler([this, id] {
    QMetaObject::invokeMethod(
        this, [this, id] { end(id); }, Qt::QueuedConnection);
  });
  const auto [width, height] = node->size();
  ShareableContent described;
  describe(id, kind, width, height, shared.name, shared.windowNumber, described);
  if (!described.displays.empty()) choice.display = described.displays.front();
  if (!described.windows.empty()) choice.window = described.windows.front();
  // The desktop ending the session ends the source; its streams stop on their own.
  connect(shared.session.get(), &PortalScreenCastSession::closed, this, [this, id] { end(id); });
  keep(id, sourceKey, std::move(shared));
  co_return choice;
}

int PortalScreenSources::freeWindowNumber() const {
  std::set<int> taken;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, source] : shared_) taken.insert(source.windowNumber);
  }
  int number = 1;
  while (taken.count(number) != 0) ++number;
  return number;
}

void PortalScreenSources::bind(const CaptureSourceOption& option, const std::string& sourceKey) {
  std::optional<std::uint32_t> id;
  const bool isWindow = option.kind == SourceKind::windowCapture;
  const std::optional<std::uint32_t> named = isWindow ? option.windowID : option.displayID;
  if (named && (isWindow || option.kind == SourceKind::displayCapture)) {
    const std::lock_guard lock(mutex_);
    const auto found = shared_.find(*named);
    if (found != shared_.end() && (found->second.grant.kind == PortalSourceKind::window) == isWindow) id = *named;
  }
  const auto used = used_.find(sourceKey);
  if (id && used != used_.end() && used->second == *id) return;
  ++asks_[sourceKey];
  use(sourceKey, id);
}

void PortalScreenSources::release(const std::string& sourceKey) {
  ++asks_[sourceKey];
  use(sourceKey, std::nullopt);
}

void PortalScreenSources::use(const std::string& sourceKey, std::optional<std::uint32_t> id) {
  const auto before = used_.find(sourceKey);
  std::optional<std::uint32_t> previous;
  if (before != used_.end()) {
    previous = before->second;
    used_.erase(before);
  }
  if (id) used_[sourceKey] = *id;
  if (!previous || previous == id) return;
  const bool stillUsed =
      std::any_of(used_.begin(), used_.end(), [&](const auto& entry) { return entry.second == *previous; });
  if (!stillUsed) end(*previous);
}

void PortalScreenSources::end(std::uint32_t id) {
  std::optional<Shared> ended;  // its session closes outside the lock
  const std::lock_guard lock(mutex_);
  if (auto found = shared_.find(id); found != shared_.end()) {
    found->second.connections.share()->revoke();
    ended = std::move(found->second);
    shared_.erase(found);
  }
}

void PortalScreenSources::keep(std::uint32_t id, const std::string& sourceKey, Shared shared) {
  {
    const std::lock_guard lock(mutex_);
    shared_.emplace(id, std::move(shared));
  }
  use(sourceKey, id);
  openReadyRemote(id);
}

void PortalScreenSources::openReadyRemote(std::uint32_t id) {
  PortalScreenCastSession* session = nullptr;
  {
    const std::lock_guard lock(mutex_);
    const auto found = shared_.find(id);
    if (found == shared_.end() || found->second.connections.hasReadyRemote()) return;
    session = found->second.session.get();
  }
  QCoro::connect(session->openRemote(), this, [this, id](const std::optional<QDBusUnixFileDescriptor>& remote) {
    const std::lock_guard lock(mutex_);
    const auto found = shared_.find(id);  // the source may have ended meanwhile
    if (remote && found != shared_.end()) found->second.connections.offerReadyRemote(*remote);
  });
}

std::optional<ShareableContent> PortalScreenSources::currentContent() {
  ShareableContent content;
  const std::lock_guard lock(mutex_);
  for (const auto& [id, source] : shared_) {
    const auto [width, height] = source.connections.share()->size();
    describe(id, source.grant.kind, width, height, source.name, source.windowNumber, content);
  }
  return content;
}

std::optional<std::uint32_t> PortalScreenSources::nodeOf(std::uint32_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = shared_.find(id);
  if (found == shared_.end()) return std::nullopt;
  return found->second.grant.nodeId;
}

std::unique_ptr<ScreenCaptureStream> PortalScreenSources::start(const ScreenContentFilter& filter,
                                                                const ScreenStreamConfiguration& configuration,
                                                                ScreenStreamHandlers handlers) {
  const bool isWindow = filter.kind == ScreenContentFilter::Kind::window;
  const std::lock_guard lock(mutex_);
  const auto found = shared_.find(isWindow ? filter.windowID : filter.displayID);
  if (found == shared_.end() || (found->second.grant.kind == PortalSourceKind::window) != isWindow) {
    throw ScreenCaptureStreamError(isWindow ? kScreenWindowClosedText : kScreenDisplayUnavailableText);
  }
  return found->second.connections.startStream(filter, configuration, std::move(handlers), bounds_.picture);
}

}  // namespace vorna::portal
