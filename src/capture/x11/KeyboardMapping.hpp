#pragma once

#include <xcb/xcb.h>

#include <QKeyCombination>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorna::x11 {

// The X keysym of a Qt key without its modifiers: a letter as its lower-case keysym, the other
// printable Latin-1 keys as themselves, function, cursor and editing keys by table. Nothing for
// a key that has no keysym here (a modifier alone, a key Qt does not know).
std::optional<std::uint32_t> keysymOf(Qt::Key key);

// What the X server's keyboard is now: which key codes give a keysym, and which modifier bits
// Alt, Super, NumLock stand on. Read once from the server; any thread that owns `connection`.
class KeyboardMapping {
 public:
  static KeyboardMapping read(xcb_connection_t* connection);

  // The key codes that give `keysym` at any level.
  std::vector<xcb_keycode_t> keycodes(std::uint32_t keysym) const;
  // The modifier bits of Qt's modifiers (Shift, Control, Alt, Meta as Super); nothing for a
  // modifier the keyboard has no bit for.
  std::optional<std::uint16_t> modifierMask(Qt::KeyboardModifiers modifiers) const;
  // NumLock's bit (0 when the keyboard has no NumLock) and CapsLock's: the states a grab must
  // also be made in, since the server matches a grab's modifiers exactly.
  std::uint16_t numLockMask() const { return numLock_; }
  static constexpr std::uint16_t capsLockMask() { return XCB_MOD_MASK_LOCK; }

 private:
  xcb_keycode_t minKeycode_ = 0;
  int keysymsPerKeycode_ = 0;
  std::vector<std::uint32_t> keysyms_;
  std::uint16_t alt_ = 0;
  std::uint16_t super_ = 0;
  std::uint16_t numLock_ = 0;
};

}  // namespace vorna::x11
