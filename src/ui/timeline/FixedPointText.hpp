#pragma once

// Numbers written with a fixed count of decimals and a full stop, whatever the user's locale
// (printf's "%.3f" follows LC_NUMERIC and would give "1,500" under a German locale). Pure.

#include <string>

namespace vorna {

// `value` with `decimals` digits after the point, rounded to nearest as printf rounds
// ("%.*f"); "nan" or "inf" for values that are not finite.
std::string fixedPointText(double value, int decimals);

// As fixedPointText, left-padded with zeros to at least `width` characters ("%0*.*f").
std::string zeroPaddedFixedPointText(double value, int width, int decimals);

}  // namespace vorna
