/*
 * Turns seconds into the timeline's written and spoken texts. Times and lengths are held within 0
 * to 1e15 before they are formatted, and rangeSummary and spokenTimeRange build their sentences
 * from the smaller formatters through joinedText.
 */
#include "ui/timeline/TimelineTimeText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorna {

std::string timeLabel(double seconds) {
  // Whole seconds fit a long long up to far beyond any recording; larger values clamp.
  const double whole = std::isfinite(seconds) ? std::trunc(std::clamp(seconds, 0.0, 1e15)) : 0.0;
  const auto n = static_cast<long long>(whole);
  char text[48];
  // 125.9 is cut to 125, which gives 125 / 60 = 2 and 125 % 60 = 5, so "02:05".
  std::snprintf(text, sizeof text, "%02lld:%02lld", n / 60, n % 60);
  return text;
}

std::string spanLengthText(double start, double end) {
  const double length = std::clamp(end - start, 0.0, 1e15);
  // to_chars, unlike printf, keeps the point under every locale (a German one writes 7,0).
  char text[48];
  // One byte stays free for the "s" written at result.ptr; the longest number, 1e15 with one
  // decimal, takes 18 characters.
  const auto result =
      std::to_chars(text, text + sizeof text - 1, std::isfinite(length) ? length : 0.0, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return "0.0s";
  *result.ptr = 's';
  return std::string(text, result.ptr + 1);
}

namespace {

// "0 seconds", "1 second", "1 minute", "2 minutes 5 seconds".
std::string spokenTime(double seconds) {
  // Cut exactly as in timeLabel, so the spoken and the written time agree on the second.
  const double whole = std::isfinite(seconds) ? std::trunc(std::clamp(seconds, 0.0, 1e15)) : 0.0;
  const auto n = static_cast<long long>(whole);
  const auto counted = [](long long count, const char* unit) {
    std::string text = std::to_string(count);
    text += ' ';
    text += unit;
    if (count != 1) text += 's';
    return text;
  };
  if (n < 60) return counted(n, "second");
  std::string text = counted(n / 60, "minute");
  if (n % 60 != 0) {
    text += ' ';
    text += counted(n % 60, "second");
  }
  return text;
}

}  // namespace

std::string spokenTimeRange(double start, double end) {
  std::string length = spanLengthText(start, end);
  length.pop_back();  // the "s"
  // The views point into temporary strings that live until this statement ends; joinedText copies
  // them before that.
  return joinedText({"From ", spokenTime(start), " to ", spokenTime(end), ", ", length, " seconds long"});
}

std::string joinedText(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

std::string rangeSummary(std::optional<double> in, std::optional<double> out, bool hasSelectedSegment) {
  if (in && out) {
    // Out may lie before In, and spanLengthText would then give 0.0s, so the points are ordered
    // first.
    const double lower = std::min(*in, *out);
    const double upper = std::max(*in, *out);
    return joinedText(
        {"Range edit ", timeLabel(lower), " - ", timeLabel(upper), kSummaryDot, spanLengthText(lower, upper)});
  }
  if (in) return joinedText({"In ", timeLabel(*in)});
  if (out) return joinedText({"Out ", timeLabel(*out)});
  return hasSelectedSegment ? "Chunk selected" : "No range";
}

}  // namespace vorna
