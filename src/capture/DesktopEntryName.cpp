/*
 * Turns an application id into the name its desktop entry gives. The id is first checked and made
 * into a file name, then looked for in the data folders in order; the first file found settles the
 * answer, even when it yields no name. Its `Name` keys are read into a map, which is searched by
 * language before the plain key. The overload that takes only an id supplies folders and languages
 * from the process environment, while the others take them, or the variable reader, as arguments.
 */
#include "capture/DesktopEntryName.hpp"

#include <cstdlib>
#include <fstream>
#include <map>

namespace vorna {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";
constexpr std::string_view kEntrySuffix = ".desktop";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string unescaped(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      // The backslash is dropped and the character after it kept, so a doubled backslash yields a
      // single one.
      default:
        text += value[i];
        break;
    }
  }
  return text;
}

// The `Name` keys of the `[Desktop Entry]` group of the entry at `path`, by key ("Name",
// "Name[de]"), their values unescaped.
std::map<std::string, std::string> nameKeys(const std::filesystem::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream file(path);
  bool inEntry = false;
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // The group comes first in a valid entry; another group ends it.
      if (inEntry) break;
      inEntry = text == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || !text.starts_with("Name")) continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(trimmed(text.substr(0, equals)));
    // The prefix test above also lets through keys such as "NameX"; only the plain key and the
    // bracketed ones get past here.
    if (key != "Name" && !(key.starts_with("Name[") && key.ends_with(']'))) continue;
    // Trimming comes before unescaping, so a space written as \s at either end survives. `emplace`
    // keeps the first value when a key is repeated.
    keys.emplace(key, unescaped(trimmed(text.substr(equals + 1))));
  }
  return keys;
}

std::optional<std::string> variableValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> desktopEntryName(std::string_view applicationID,
                                            const std::vector<std::filesystem::path>& dataFolders,
                                            const std::vector<std::string>& languages) {
  std::string_view id = trimmed(applicationID);
  if (id.ends_with(kEntrySuffix)) id.remove_suffix(kEntrySuffix.size());
  // The id becomes part of a path below, so a slash or a leading dot would let it lead elsewhere.
  // Testing after the suffix is removed makes ".desktop" alone count as empty.
  if (id.empty() || id.front() == '.' || id.find('/') != std::string_view::npos ||
      id.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string file = std::string(id) + std::string(kEntrySuffix);
  for (const std::filesystem::path& folder : dataFolders) {
    const std::filesystem::path path = folder / "applications" / file;
    // With an error code the check answers false for a path it cannot examine instead of throwing,
    // and the search moves on to the next folder.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // The first entry of the id is the one the desktop uses, named or not.
    const std::map<std::string, std::string> keys = nameKeys(path);
    for (const std::string& language : languages) {
      const auto localised = keys.find("Name[" + language + "]");
      // A blank translation is passed over, so the next language or the plain name gets its turn.
      if (localised != keys.end() && !trimmed(localised->second).empty()) return localised->second;
    }
    const auto name = keys.find("Name");
    if (name != keys.end() && !trimmed(name->second).empty()) return name->second;
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> xdgDataFolders(
    const std::function<std::optional<std::string>(const char*)>& variable) {
  std::vector<std::filesystem::path> folders;
  const std::optional<std::string> home = variable("XDG_DATA_HOME");
  if (home && !home->empty()) {
    folders.emplace_back(*home);
  } else if (const std::optional<std::string> user = variable("HOME"); user && !user->empty()) {
    folders.push_back(std::filesystem::path(*user) / ".local" / "share");
  }
  std::optional<std::string> dirs = variable("XDG_DATA_DIRS");
  if (!dirs || dirs->empty()) dirs = "/usr/local/share:/usr/share";
  std::string_view rest = *dirs;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // Without a colon `substr` takes the whole remainder, and the loop ends after that folder.
    const std::string_view folder = rest.substr(0, colon);
    // Relative folders are not valid there.
    if (folder.starts_with('/')) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

std::vector<std::string> messageLanguages(const std::function<std::optional<std::string>(const char*)>& variable) {
  std::string locale;
  // The order is the precedence: LC_ALL overrides the other two. A variable that is set but empty
  // counts as unset, and the next one is asked.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = variable(name);
    if (value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]: the codeset and modifier do not name a language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::vector<std::string> languages{locale};
  // "de_DE" is followed by "de", the fallback for entries translated without a territory. An
  // underscore in first place has no language before it, so nothing is added.
  if (const std::size_t underscore = locale.find('_'); underscore != std::string::npos && underscore > 0) {
    languages.push_back(locale.substr(0, underscore));
  }
  return languages;
}

std::optional<std::string> desktopEntryName(std::string_view applicationID) {
  return desktopEntryName(applicationID, xdgDataFolders(variableValue), messageLanguages(variableValue));
}

}  // namespace vorna
