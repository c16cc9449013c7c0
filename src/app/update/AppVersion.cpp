/*
 * Turns dotted version text into a list of integers and orders two such lists number by number, so
 * 1.10 ranks above 1.9, which comparing the text would get the other way round.
 */
#include "app/update/AppVersion.hpp"

#include <QStringList>
#include <algorithm>

namespace vorna {

namespace {

constexpr qsizetype maxParts = 4;
// Nine digits reach at most 999999999, which still fits a 32-bit int, so `toInt` below cannot
// overflow.
constexpr qsizetype maxDigits = 9;

}  // namespace

std::optional<AppVersion> AppVersion::parse(const QString& text) {
  const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
  if (pieces.size() > maxParts) {
    return std::nullopt;
  }
  std::vector<int> parts;
  for (const QString& piece : pieces) {
    // Splitting empty text gives one empty piece and "1..2" has an empty middle one, so this test
    // refuses both.
    if (piece.isEmpty() || piece.size() > maxDigits ||
        !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      return std::nullopt;
    }
    parts.push_back(piece.toInt());
  }
  return AppVersion(std::move(parts));
}

std::strong_ordering AppVersion::operator<=>(const AppVersion& other) const {
  const size_t count = std::max(parts_.size(), other.parts_.size());
  for (size_t i = 0; i < count; ++i) {
    const int mine = i < parts_.size() ? parts_[i] : 0;
    const int theirs = i < other.parts_.size() ? other.parts_[i] : 0;
    if (mine != theirs) {
      return mine <=> theirs;
    }
  }
  return std::strong_ordering::equal;
}

}  // namespace vorna
