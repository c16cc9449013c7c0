#pragma once

// The time texts of the timeline editor: one formatter for every minutes-and-seconds text of
// the header, the toolbar summary and the lanes.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// "%02d:%02d" of the time's whole seconds (cut towards zero): minutes never wrap, so ten
// hours read "600:00". Times below 0 or not finite read "00:00".
std::string timeLabel(double seconds);

// "%.1f" of max(0, end - start) followed by "s", as in 7.0s, with a point under every locale.
std::string spanLengthText(double start, double end);

// A time range in words, for a screen reader: "From 5 seconds to 1 minute 12 seconds, 67.0
// seconds long". Times count whole seconds (cut towards zero, as timeLabel); the length keeps
// a tenth, as spanLengthText.
std::string spokenTimeRange(double start, double end);

// The summary of the In/Out range: "Range edit 00:05 - 00:12 · 7.0s" with both points (the
// lower first), "In 00:05" or "Out 00:12" with one, else "Chunk selected" when a chunk is
// selected, else "No range".
std::string rangeSummary(std::optional<double> in, std::optional<double> out, bool hasSelectedSegment);

// The parts one after another. Texts are built by appending, never by prepending to a
// temporary (which GCC 12's release builds misread as overlapping copies).
std::string joinedText(std::initializer_list<std::string_view> parts);

// The separator of summary texts: space, middle dot, space.
inline constexpr const char* kSummaryDot = " \u00B7 ";

}  // namespace vorna
