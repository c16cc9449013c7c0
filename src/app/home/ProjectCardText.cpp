#include "app/home/ProjectCardText.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <cmath>
#include <limits>
#include <memory>

namespace vorna {

QString projectDurationText(double seconds) {
  // Converting a value outside the integer range to an integer is undefined; clamp first.
  constexpr double kMaxSeconds = static_cast<double>(std::numeric_limits<int>::max());
  long long whole = 0;
  if (std::isfinite(seconds) && seconds > 0) {
    whole = static_cast<long long>(std::trunc(std::min(seconds, kMaxSeconds)));
  } else if (std::isinf(seconds) && seconds > 0) {
    whole = static_cast<long long>(kMaxSeconds);
  }
  return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

QString projectDateText(Date date, const QString& localeName) {
  const QString tag = localeName.isEmpty() ? QLocale().bcp47Name() : localeName;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(tag.toStdString(), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
  }
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) {
    return {};
  }
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMddjmm"), status);
  if (U_FAILURE(status)) {
    return {};
  }
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) {
    return {};
  }
  icu::UnicodeString text;
  format.format(static_cast<UDate>(date.secondsSince1970() * 1000.0), text);
  return QString::fromUtf16(text.getBuffer(), text.length());
}

QString singleLineName(const QString& name) {
  QString line = name;
  for (QChar& character : line) {
    if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
        character == QChar::ParagraphSeparator) {
      character = QLatin1Char(' ');
    }
  }
  return line;
}

}  // namespace vorna
