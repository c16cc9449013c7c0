/*
 * Binds key combinations for the whole desktop through passive key grabs on the root window, over
 * an X connection of its own. `bind` replaces the previous set, records one state per shortcut and
 * announces the result; a socket notifier then wakes `readEvents`, which matches key presses
 * against the held grabs and emits the action. `grabs_` and `ignoredModifiers_` link the two
 * halves: the mask used for grabbing must also be the one used for matching. Without a connection
 * nothing is grabbed and every shortcut is reported as not offered.
 */
#include "capture/x11/X11GlobalShortcuts.hpp"

#include <array>
#include <cstdlib>

#include "capture/x11/KeyboardMapping.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

namespace {

// The X protocol's BadAccess code, which GrabKey returns when another client already holds the
// same combination.
constexpr std::uint8_t kBadAccess = 10;

QString keysText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

}  // namespace

X11GlobalShortcuts::X11GlobalShortcuts(const std::optional<std::string>& displayName)
    : connection_(XcbConnection::open(displayName)) {
  if (!connection_) return;
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
  // The notifier goes first, so it no longer watches the socket while the grabs are released on
  // the connection.
  notifier_.reset();
  if (connection_) releaseGrabs();
}

QString X11GlobalShortcuts::reach() const {
  if (!connection_) return globalShortcutsNotOfferedText();
  return QStringLiteral("These keys start and end a take while another app is in front.");
}

// Needs an open connection. Each grab is undone with the exact keycode and modifiers it was made
// with, and the flush sends the requests out.
void X11GlobalShortcuts::releaseGrabs() {
  for (const Grab& made : grabs_) xcb_ungrab_key(connection_->get(), made.keycode, connection_->root(), made.modifiers);
  grabs_.clear();
  xcb_flush(connection_->get());
}

// Grabs one keycode in all lock states, or not at all. A passive grab matches the modifier state
// exactly, so Caps Lock or NumLock would otherwise stop a shortcut from working. With Control
// 0x04, Caps Lock 0x02 and NumLock 0x10 the states are 0x04, 0x06, 0x14 and 0x16. Returns 0 and
// appends to `made` on success, else the first error code with `made` untouched.
std::uint8_t X11GlobalShortcuts::grab(xcb_keycode_t keycode, std::uint16_t modifiers, std::vector<Grab>& made,
                                      GlobalShortcutAction action) {
  const auto capsLock = static_cast<std::uint16_t>(ignoredModifiers_ & XCB_MOD_MASK_LOCK);
  const auto numLock = static_cast<std::uint16_t>(ignoredModifiers_ & ~XCB_MOD_MASK_LOCK);
  const std::array<std::uint16_t, 4> variants{0, capsLock, numLock, ignoredModifiers_};
  std::vector<xcb_void_cookie_t> cookies;
  std::vector<Grab> tried;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    // A keyboard without NumLock gives the same variant twice; one grab of it is enough.
    bool repeated = false;
    for (std::size_t j = 0; j < i; ++j) repeated = repeated || variants[j] == variants[i];
    if (repeated) continue;
    const auto state = static_cast<std::uint16_t>(modifiers | variants[i]);
    cookies.push_back(xcb_grab_key_checked(connection_->get(), 1, connection_->root(), state, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    tried.push_back(Grab{action, keycode, state});
  }
  // All requests are sent before the first one is checked, and every cookie is checked even after
  // a refusal, so each granted variant is known and can be given back.
  std::uint8_t refused = 0;
  std::vector<Grab> granted;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* error = xcb_request_check(connection_->get(), cookies[i]);
    if (error == nullptr) {
      granted.push_back(tried[i]);
    } else {
      refused = refused != 0 ? refused : error->error_code;
      std::free(error);
    }
  }
  if (refused != 0) {
    for (const Grab& g : granted) xcb_ungrab_key(connection_->get(), g.keycode, connection_->root(), g.modifiers);
    xcb_flush(connection_->get());
    return refused;
  }
  made.insert(made.end(), granted.begin(), granted.end());
  return 0;
}

void X11GlobalShortcuts::bind(const std::vector<GlobalShortcut>& shortcuts) {
  states_.clear();
  if (!connection_) {
    for (const GlobalShortcut& shortcut : shortcuts) {
      states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, globalShortcutsNotOfferedText()});
    }
    emit statesChanged();
    return;
  }
  releaseGrabs();
  const KeyboardMapping keyboard = KeyboardMapping::read(connection_->get());
  // Read anew on each call, since the modifier that carries NumLock depends on the keyboard
  // mapping.
  ignoredModifiers_ = static_cast<std::uint16_t>(keyboard.numLockMask() | KeyboardMapping::capsLockMask());
  for (const GlobalShortcut& shortcut : shortcuts) {
    GlobalShortcutState state{shortcut.action, shortcut.keys, false, {}};
    // A shortcut without keys is unbound on purpose and so carries no problem text.
    if (shortcut.keys.isEmpty()) {
      states_.push_back(state);
      continue;
    }
    // A passive grab takes the combination from every client, also where it types text.
    if (!isAllowedGlobalShortcut(shortcut.keys)) {
      state.problem = globalShortcutWithoutModifierProblem(shortcut.keys);
      states_.push_back(state);
      continue;
    }
    // Only the first combination of the sequence is bound.
    const QKeyCombination combination = shortcut.keys[0];
    const std::optional<std::uint32_t> keysym = keysymOf(combination.key());
    const std::optional<std::uint16_t> modifiers = keyboard.modifierMask(combination.keyboardModifiers());
    const std::vector<xcb_keycode_t> keycodes = keysym ? keyboard.keycodes(*keysym) : std::vector<xcb_keycode_t>{};
    if (keycodes.empty() || !modifiers) {
      state.problem = QStringLiteral("This keyboard has no %1.").arg(keysText(shortcut.keys));
      states_.push_back(state);
      continue;
    }
    std::vector<Grab> made;
    std::uint8_t refused = 0;
    // One keysym can sit on several keys. The shortcut counts as bound only when every one of them
    // was granted; otherwise the keys already won are released below.
    for (xcb_keycode_t keycode : keycodes) {
      const std::uint8_t error = grab(keycode, *modifiers, made, shortcut.action);
      refused = refused != 0 ? refused : error;
    }
    if (refused != 0) {
      for (const Grab& g : made) xcb_ungrab_key(connection_->get(), g.keycode, connection_->root(), g.modifiers);
      xcb_flush(connection_->get());
      state.problem = refused == kBadAccess
                          ? QStringLiteral("Another app already uses %1.").arg(keysText(shortcut.keys))
                          : QStringLiteral("The desktop refused %1.").arg(keysText(shortcut.keys));
    } else {
      grabs_.insert(grabs_.end(), made.begin(), made.end());
      state.isBound = true;
    }
    states_.push_back(state);
  }
  emit statesChanged();
}

void X11GlobalShortcuts::readEvents() {
  // Reads until the queue is empty, because one wake-up of the notifier can stand for several
  // events.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
    XcbReply<xcb_generic_event_t> owned(event);
    // The top bit only marks events sent by another client, so it is masked off before the
    // comparison.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The lock bits and the mouse button bits above 0xff are dropped. With an ignored mask of
    // 0x12, a press in state 0x14 becomes 0x04 and matches any lock variant of a Control grab.
    const auto state = static_cast<std::uint16_t>(press->state & ~ignoredModifiers_ & 0xff);
    for (const Grab& made : grabs_) {
      if (made.keycode == press->detail && (made.modifiers & ~ignoredModifiers_) == state) {
        emit activated(made.action);
        // One press emits at most one action. Leaving the loop here also means `grabs_` is not
        // walked further after a slot that may have called `bind`.
        break;
      }
    }
  }
  // A broken socket can stay readable and would wake the notifier again and again.
  if (!connection_->isUsable()) notifier_->setEnabled(false);
}

}  // namespace vorna::x11
