#pragma once

// The texts of a project card that do not depend on a widget.

#include <QString>

#include "document/Date.hpp"

namespace vorna {

// "%02d:%02d" of whole minutes (not wrapped at 60) and seconds, the duration truncated towards
// zero. A duration that is negative or not a number reads "00:00"; one beyond the integer
// range is clamped to it.
QString projectDurationText(double seconds);

// The date with month and day in two digits, the hour with the locale's day period where it
// uses one, and the minute; no year, no seconds. Order and separators follow `localeName`
// (a BCP 47 tag; empty: the default QLocale's). Local time zone.
QString projectDateText(Date date, const QString& localeName = {});

// The name on one line: line breaks, tabs and other control characters become spaces.
QString singleLineName(const QString& name);

}  // namespace vorna
