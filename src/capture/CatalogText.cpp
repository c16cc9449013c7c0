#include "capture/CatalogText.hpp"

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

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return false;
  return toQString(text).contains(toQString(part), Qt::CaseInsensitive);
}

}  // namespace vorna::catalog_text
