#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// The name under which the desktop shows an application (its task bar, its window list): the
// `Name` of the `[Desktop Entry]` group of `<applicationID>.desktop`, in the `applications`
// folder of the first of `dataFolders` that holds the file. The name in the first of
// `languages` the entry has (`Name[de_DE]`, then `Name[de]`), else its unlocalised one;
// escapes (\s, \n, \t, \r, \\) read as what they stand for.
//
// Nothing for an id that cannot be a desktop entry's (empty, with a slash, starting with a
// dot: never a path outside the folders), no entry, or an entry without a name that is not
// blank. An id may end in ".desktop" (some applications set theirs so). Reads files; any thread.
std::optional<std::string> desktopEntryName(std::string_view applicationID,
                                            const std::vector<std::filesystem::path>& dataFolders,
                                            const std::vector<std::string>& languages);

// Where desktop entries are looked for, by the XDG base directory rules: $XDG_DATA_HOME (else
// $HOME/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
// `variable` reads one variable of the environment.
std::vector<std::filesystem::path> xdgDataFolders(
    const std::function<std::optional<std::string>(const char*)>& variable);

// The languages of the messages' locale, most specific first: "de_DE" and "de" for
// LC_ALL, LC_MESSAGES or LANG (the first set) "de_DE.UTF-8@euro"; none for C and POSIX.
std::vector<std::string> messageLanguages(const std::function<std::optional<std::string>(const char*)>& variable);

// `desktopEntryName` with this process's environment.
std::optional<std::string> desktopEntryName(std::string_view applicationID);

}  // namespace vorna
