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

namespace {

// The formatter of the card's fields for one locale. Building it (the pattern generator loads
// the locale's data) costs far more than formatting, so the last one is kept. Main thread only.
const icu::SimpleDateFormat* cardDateFormat(const QString& tag) {
  static QString cachedTag;
  static std::unique_ptr<icu::SimpleDateFormat> cached;
  if (cached && cachedTag == tag) {
    return cached.get();
  }
  cached.reset();
  cachedTag = tag;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag.toStdString(), status);
  if (U_FAILURE(status)) {
    locale = icu::Locale::getDefault();
    status = U_ZERO_ERROR;
  }
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) {
    return nullptr;
  }
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMddjmm"), status);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  cached = std::move(format);
  return cached.get();
}

}  // namespace

QString projectDateText(Date date, const QString& localeName) {
  const icu::SimpleDateFormat* format = cardDateFormat(localeName.isEmpty() ? QLocale().bcp47Name() : localeName);
  if (!format) {
    return {};
  }
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.secondsSince1970() * 1000.0), text);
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
