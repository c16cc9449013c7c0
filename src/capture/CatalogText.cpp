/*
 * Reads UTF-8 into QString to trim, normalise and search it, and hands results back as UTF-8 or
 * code points. Both orderings first bring their texts to form C, so a precomposed letter equals
 * the same letter written with a combining accent. The natural order on `std::string_view` only
 * converts and defers to the one on code points, which lets a caller convert each text once for
 * many comparisons.
 */
#include "capture/CatalogText.hpp"

#include <QList>
#include <QString>

namespace vorna::catalog_text {

namespace {
QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

std::string trimmed(std::string_view text) { return toQString(text).trimmed().toStdString(); }

std::string normalizedC(std::string_view text) {
  return toQString(text).normalized(QString::NormalizationForm_C).toStdString();
}

int plainCompare(std::string_view a, std::string_view b) {
  // UTF-8 preserves code point order under a byte-wise (unsigned) comparison.
  const std::string na = normalizedC(a);
  const std::string nb = normalizedC(b);
  const int c = na.compare(nb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::u32string codePoints(std::string_view text) {
  const QList<uint> units = toQString(text).normalized(QString::NormalizationForm_C).toUcs4();
  return std::u32string(units.begin(), units.end());
}

int naturalCompare(std::string_view a, std::string_view b) { return naturalCompare(codePoints(a), codePoints(b)); }

int naturalCompare(std::u32string_view a, std::u32string_view b) {
  const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  // Where a run of digits ends, from `at`.
  const auto runEnd = [&](std::u32string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
  };
  int zeros = 0;  // the first difference in leading zeros, for equal texts otherwise
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t endA = runEnd(a, i);
      const std::size_t endB = runEnd(b, j);
      // The significant digits: the run without its leading zeros (one digit at least).
      std::size_t startA = i;
      while (startA + 1 < endA && a[startA] == U'0') ++startA;
      std::size_t startB = j;
      while (startB + 1 < endB && b[startB] == U'0') ++startB;
      const std::u32string_view digitsA = a.substr(startA, endA - startA);
      const std::u32string_view digitsB = b.substr(startB, endB - startB);
      // Without leading zeros the longer run is the larger number, so no run is converted to an
      // integer and none can overflow: for "Window 2" and "Window 10", 1 digit against 2 gives -1.
      if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size() ? -1 : 1;
      if (const int c = digitsA.compare(digitsB); c != 0) return c < 0 ? -1 : 1;
      // Only remembered, since later text outranks it: "a01b" against "a1c" is still decided by b
      // before c, while "a01" against "a1" ends with 1.
      if (zeros == 0 && startA - i != startB - j) zeros = startA - i < startB - j ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return zeros;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  // QString finds an empty string in every text, so this case is answered first.
  if (part.empty()) return false;
  return toQString(text).contains(toQString(part), Qt::CaseInsensitive);
}

}  // namespace vorna::catalog_text
