/*
 * Answers which icon file stands for a symbol name, from a constant table searched by halves.
 * symbolIconFile takes its range from symbolIconEntries, so a caller that walks the entries sees
 * the same data the lookup uses. The search relies on the order of the names: an entry added out
 * of place can make the lookup miss it or its neighbours. Several symbols may share one file, as
 * the waveform ones do, but a symbol should appear once, since the lookup stops at the first
 * match.
 */
#include "ui/style/SymbolIconTable.hpp"

#include <algorithm>

namespace vorna {

namespace {

// Symbol name -> Bootstrap Icons file (without ".svg") in the `:/symbols` resource.
// Sorted by symbol name: looked up by binary search.
constexpr SymbolIconEntry kEntries[] = {
    {"1.circle", "1-circle"},
    {"2.circle", "2-circle"},
    {"accessibility", "universal-access"},
    {"accessibility.fill", "universal-access-circle"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.clockwise.icloud", "cloud-arrow-down"},
    {"arrow.counterclockwise", "arrow-counterclockwise"},
    {"arrow.down.circle.fill", "arrow-down-circle-fill"},
    {"arrow.down.left", "arrow-down-left"},
    {"arrow.down.right", "arrow-down-right"},
    {"arrow.down.to.line.compact", "arrow-bar-down"},
    {"arrow.left.to.line", "arrow-bar-left"},
    {"arrow.left.to.line.compact", "arrow-bar-left"},
    {"arrow.right.circle.fill", "arrow-right-circle-fill"},
    {"arrow.right.to.line", "arrow-bar-right"},
    {"arrow.right.to.line.compact", "arrow-bar-right"},
    {"arrow.triangle.2.circlepath", "arrow-repeat"},
    {"arrow.up.and.down.and.arrow.left.and.right", "arrows-move"},
    {"arrow.up.arrow.down.circle", "arrow-down-up"},
    {"arrow.up.arrow.down.circle.fill", "arrow-down-up"},
    {"arrow.up.left", "arrow-up-left"},
    {"arrow.up.left.and.arrow.down.right", "arrows-angle-expand"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.up.to.line.compact", "arrow-bar-up"},
    {"arrow.uturn.backward", "arrow-90deg-left"},
    {"arrow.uturn.forward", "arrow-90deg-right"},
    {"backward.end", "skip-start"},
    {"backward.end.fill", "skip-start-fill"},
    {"bookmark.fill", "bookmark-fill"},
    {"camera.fill", "camera-fill"},
    {"camera.slash", "camera-video-off"},
    {"checklist", "list-check"},
    {"checkmark.circle", "check-circle"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"checkmark.icloud", "cloud-check"},
    {"chevron.down", "chevron-down"},
    {"chevron.up", "chevron-up"},
    {"circle", "circle"},
    {"display", "display"},
    {"display.fill", "display-fill"},
    {"doc.text", "file-text"},
    {"dot.scope", "bullseye"},
    {"envelope", "envelope"},
    {"exclamationmark.triangle.fill", "exclamation-triangle-fill"},
    {"externaldrive.badge.timemachine", "device-hdd"},
    {"eye", "eye"},
    {"eye.slash", "eye-slash"},
    {"film.stack", "collection-play"},
    {"folder", "folder"},
    {"forward.end", "skip-end"},
    {"gearshape", "gear"},
    {"hand.raised", "hand-index-thumb"},
    {"info.circle", "info-circle"},
    {"keyboard", "keyboard"},
    {"lock.shield.fill", "shield-lock-fill"},
    {"lock.trianglebadge.exclamationmark", "shield-exclamation"},
    {"mic", "mic"},
    {"mic.fill", "mic-fill"},
    {"mic.slash", "mic-mute"},
    {"minus", "dash-lg"},
    {"minus.magnifyingglass", "zoom-out"},
    {"pause.fill", "pause-fill"},
    {"pencil", "pencil"},
    {"pencil.circle", "pencil-square"},
    {"photo.badge.plus", "image"},
    {"play.fill", "play-fill"},
    {"plus", "plus-lg"},
    {"plus.magnifyingglass", "zoom-in"},
    {"plus.square.fill", "plus-square-fill"},
    {"plus.viewfinder", "plus-square-dotted"},
    {"questionmark.video", "patch-question"},
    {"record.circle", "record-circle"},
    {"record.circle.fill", "record-circle-fill"},
    {"rectangle", "app"},
    {"rectangle.dashed", "bounding-box"},
    {"rectangle.inset.filled", "aspect-ratio-fill"},
    {"rectangle.on.rectangle", "window-stack"},
    {"rectangle.on.rectangle.fill", "window-stack"},
    {"rectangle.portrait.on.rectangle.portrait", "files"},
    {"rectangle.split.2x1", "layout-split"},
    {"scissors", "scissors"},
    {"slider.horizontal.3", "sliders"},
    {"speaker.slash.fill", "volume-mute-fill"},
    {"speaker.wave.2.fill", "volume-up-fill"},
    {"square", "square"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"square.fill", "square-fill"},
    {"square.on.circle", "intersect"},
    {"square.stack.3d.up", "stack"},
    {"squareshape.dotted.squareshape", "bounding-box-circles"},
    {"timeline.selection", "distribute-horizontal"},
    {"trash", "trash"},
    {"video", "camera-video"},
    {"video.badge.waveform", "camera-reels"},
    {"video.fill", "camera-video-fill"},
    {"waveform", "soundwave"},
    {"waveform.circle", "soundwave"},
    {"waveform.circle.fill", "soundwave"},
    {"xmark", "x-lg"},
    {"xmark.circle", "x-circle"},
};

}  // namespace

// The span views the constant array itself and takes its length from it, so a new entry needs no
// count changed. It copies nothing and stays valid for the whole run of the program.
std::span<const SymbolIconEntry> symbolIconEntries() { return kEntries; }

// The match is exact and case-sensitive, with no fallback from a variant to its base name:
// "eye.fill" gives null although "eye" is known. The pointer returned is to a string literal, so
// the caller neither frees it nor has to copy it to keep it.
const char* symbolIconFile(std::string_view symbolName) {
  const auto entries = symbolIconEntries();
  // Finds the first entry whose name is not less than the one asked for. Names compare character
  // by character, not by the rules of a language: digits come before letters, a dot before both,
  // and a name before any longer name that starts with it. So "eye" stands before "eye.slash", and
  // "square.stack.3d.up" before "squareshape.dotted.squareshape".
  const auto it = std::lower_bound(entries.begin(), entries.end(), symbolName,
                                   [](const SymbolIconEntry& e, std::string_view name) { return e.symbol < name; });
  // The search gives a position even for an unknown name, so the name found must be compared.
  // "eyes" lands on "film.stack", which differs, and gives null; "zoom" sorts after the last entry
  // and lands on the end, which must be tested first because it cannot be dereferenced.
  if (it == entries.end() || it->symbol != symbolName) return nullptr;
  return it->file;
}

}  // namespace vorna
