/*
 * Translates Qt keys and modifiers into the keysyms, key codes and modifier bits of an X server.
 * `read` copies the server's keysym and modifier tables into an object; `keycodes` and
 * `modifierMask` then answer from that copy without asking the server. What `keysymOf` returns is
 * what `keycodes` searches for. A later change of the keyboard is not seen until `read` is called
 * again.
 */
#include "capture/x11/KeyboardMapping.hpp"

#include <array>
#include <utility>

#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

namespace {

constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kSuperR = 0xffec;
constexpr std::uint32_t kNumLock = 0xff7f;

constexpr std::array<std::pair<Qt::Key, std::uint32_t>, 16> kSpecialKeys{{
    {Qt::Key_Pause, 0xff13},
    {Qt::Key_ScrollLock, 0xff14},
    {Qt::Key_Print, 0xff61},
    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},
    {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},
    {Qt::Key_PageUp, 0xff55},
    {Qt::Key_PageDown, 0xff56},
    {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},
    {Qt::Key_Escape, 0xff1b},
    {Qt::Key_Return, 0xff0d},
    {Qt::Key_Tab, 0xff09},
}};

}  // namespace

std::optional<std::uint32_t> keysymOf(Qt::Key key) {
  const int code = static_cast<int>(key);
  // Letters come before the printable range, which would return the upper-case code: Key_A is 0x41
  // and must give 0x61.
  if (code >= Qt::Key_A && code <= Qt::Key_Z) return static_cast<std::uint32_t>(code - Qt::Key_A + 'a');
  if (code >= 0x20 && code <= 0x7e) return static_cast<std::uint32_t>(code);
  // The function keys' keysyms are consecutive, so F5 gives 0xffbe + 4 = 0xffc2.
  if (code >= Qt::Key_F1 && code <= Qt::Key_F35) return static_cast<std::uint32_t>(0xffbe + (code - Qt::Key_F1));
  for (const auto& [qtKey, keysym] : kSpecialKeys) {
    if (qtKey == key) return keysym;
  }
  return std::nullopt;
}

KeyboardMapping KeyboardMapping::read(xcb_connection_t* connection) {
  KeyboardMapping mapping;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  mapping.minKeycode_ = setup->min_keycode;
  // Key codes 8 to 255, the widest range X allows, make 248, which still fits the byte the request
  // takes.
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  // Both requests go out before either answer is awaited, so they share one round trip.
  const auto keysymsCookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
  const auto modifiersCookie = xcb_get_modifier_mapping(connection);
  if (auto reply = takeReply(xcb_get_keyboard_mapping_reply, connection, keysymsCookie)) {
    mapping.keysymsPerKeycode_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    mapping.keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
  }
  // The customary places, which stay for Alt and Super when the modifier table cannot be read or
  // does not show them. NumLock drops to 0 when the table was read without finding it.
  mapping.alt_ = XCB_MOD_MASK_1;
  mapping.super_ = XCB_MOD_MASK_4;
  mapping.numLock_ = XCB_MOD_MASK_2;
  if (auto reply = takeReply(xcb_get_modifier_mapping_reply, connection, modifiersCookie)) {
    // Eight modifiers, each with `keycodes_per_modifier` key codes; a modifier's bit is 1 << index.
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    bool foundNumLock = false;
    // Indices 0 to 2 are Shift, Lock and Control, whose bits are fixed; the search begins at Mod1,
    // index 3 and bit 8.
    for (int modifier = 3; modifier < 8; ++modifier) {
      const auto bit = static_cast<std::uint16_t>(1U << modifier);
      for (int i = 0; i < perModifier; ++i) {
        const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
        if (keycode == 0 || mapping.keysymsPerKeycode_ == 0) continue;
        for (int level = 0; level < mapping.keysymsPerKeycode_; ++level) {
          // One row of keysyms per key code: with a minimum of 8 and 7 keysyms each, level 1 of
          // key code 64 is at 56 * 7 + 1 = 393.
          const std::size_t at =
              static_cast<std::size_t>(keycode - mapping.minKeycode_) * mapping.keysymsPerKeycode_ + level;
          if (at >= mapping.keysyms_.size()) continue;
          const std::uint32_t keysym = mapping.keysyms_[at];
          // A later modifier overwrites an earlier one, so the highest bit with a matching key
          // wins.
          if (keysym == kAltL || keysym == kAltR) mapping.alt_ = bit;
          if (keysym == kSuperL || keysym == kSuperR) mapping.super_ = bit;
          if (keysym == kNumLock) {
            mapping.numLock_ = bit;
            foundNumLock = true;
          }
        }
      }
    }
    if (!foundNumLock) mapping.numLock_ = 0;
  }
  return mapping;
}

std::vector<xcb_keycode_t> KeyboardMapping::keycodes(std::uint32_t keysym) const {
  std::vector<xcb_keycode_t> found;
  if (keysymsPerKeycode_ == 0) return found;
  for (std::size_t at = 0; at < keysyms_.size(); ++at) {
    if (keysyms_[at] != keysym) continue;
    const auto keycode = static_cast<xcb_keycode_t>(minKeycode_ + at / keysymsPerKeycode_);
    // A key code's keysyms lie side by side, so comparing with the last one found is enough to
    // list it once.
    if (found.empty() || found.back() != keycode) found.push_back(keycode);
  }
  return found;
}

std::optional<std::uint16_t> KeyboardMapping::modifierMask(Qt::KeyboardModifiers modifiers) const {
  std::uint16_t mask = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers.testFlag(Qt::ControlModifier)) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers.testFlag(Qt::AltModifier)) {
    // No mask at all, since one without this bit would stand for another combination.
    if (alt_ == 0) return std::nullopt;
    mask |= alt_;
  }
  if (modifiers.testFlag(Qt::MetaModifier)) {
    if (super_ == 0) return std::nullopt;
    mask |= super_;
  }
  return mask;
}

}  // namespace vorna::x11
