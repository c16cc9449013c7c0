#pragma once

#include <string>

namespace vorna {

// `seconds` with exactly three decimals and a point ("12.346", "-0.000"), rounded to the
// nearest millisecond, independent of the locale. Ids and keys are built from it.
std::string millisecondText(double seconds);

}  // namespace vorna
