// The name a desktop shows for an application id (a KDE window's stream carries only the id):
// its desktop entry's, found and read as the desktop finds and reads it.
#include <gtest/gtest.h>

#include <map>

#include "capture/DesktopEntryName.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using Environment = std::map<std::string, std::string>;

// The environment is captured by copy, so the returned function stays valid after the argument is
// gone. A missing variable gives nullopt, while one set to nothing gives an empty string.
std::function<std::optional<std::string>(const char*)> reader(const Environment& environment) {
  return [environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

class DesktopEntryNameTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    // The user's folder holds an entry that hides the system's of the same id.
    test::writeFile(user / "applications/org.kde.dolphin.desktop",
                    "[Desktop Entry]\nType=Application\nName=Dolphin (mine)\n");
    test::writeFile(system / "applications/org.kde.dolphin.desktop", "[Desktop Entry]\nName=Dolphin\n");
    // Two German names allow for a fallback by language, the plain Name is written with spaces
    // around its equals sign, and the action's Name stands last, where a reader that ignored
    // groups would take it up.
    test::writeFile(system / "applications/org.gnome.Clocks.desktop",
                    "# A comment\n[Desktop Entry]\nGenericName=Clocks app\nName[de]=Uhren\nName[de_CH]=Zyt\n"
                    "Name = Clocks\n[Desktop Action New]\nName=New Alarm\n");
    // After C++ escaping the file holds \s for each space and a double backslash at the end, which
    // is read as a single one.
    test::writeFile(system / "applications/org.example.Escaped.desktop", "[Desktop Entry]\nName=\\sTwo\\sWords\\\\\n");
    test::writeFile(system / "applications/org.example.Nameless.desktop", "[Desktop Entry]\nName=  \n");
    test::writeFile(system / "applications/org.example.Elsewhere.desktop",
                    "[Desktop Entry]\nType=Application\n[Desktop Action Open]\nName=Open\n");
    test::writeFile(dir / "secret.desktop", "[Desktop Entry]\nName=Outside\n");
  }

  const std::filesystem::path user = dir / "user";
  const std::filesystem::path system = dir / "system";
};

TEST_F(DesktopEntryNameTest, AnApplicationIsNamedAsItsDesktopEntryNamesIt) {
  struct Case {
    const char* what;
    const char* id;
    std::vector<std::string> languages;
    std::optional<std::string> expected;
  };
  // The languages are tried in the given order. The entry has no name for de_AT, so de gives
  // Uhren; it has none for fr_FR or fr either, so the plain Name gives Clocks. An id names a file
  // below applications, so one that is a path or dots must give no name.
  const Case cases[] = {
      {"the user's entry before the system's", "org.kde.dolphin", {}, "Dolphin (mine)"},
      {"the unlocalised name, not a generic name or an action's", "org.gnome.Clocks", {}, "Clocks"},
      {"the most specific language first", "org.gnome.Clocks", {"de_CH", "de"}, "Zyt"},
      {"then the language alone", "org.gnome.Clocks", {"de_AT", "de"}, "Uhren"},
      {"a language the entry has not", "org.gnome.Clocks", {"fr_FR", "fr"}, "Clocks"},
      {"an id ending in .desktop", "org.gnome.Clocks.desktop", {}, "Clocks"},
      {"escapes", "org.example.Escaped", {}, " Two Words\\"},
      {"a blank name", "org.example.Nameless", {}, std::nullopt},
      {"a name in another group only", "org.example.Elsewhere", {}, std::nullopt},
      {"no entry", "org.freedesktop.weston.simple-egl", {}, std::nullopt},
      {"an empty id", "", {}, std::nullopt},
      {"an id that is a path", "../secret", {}, std::nullopt},
      {"an id that is an absolute path", "/etc/passwd", {}, std::nullopt},
      {"an id of dots", "..", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The user's folder stands before the system's, and this order is what lets the user's Dolphin
    // hide the other.
    EXPECT_EQ(desktopEntryName(c.id, {user, system}, c.languages), c.expected);
  }
}

TEST(DesktopEntryNameEnvironmentTest, TheFoldersAndLanguagesFollowTheEnvironment) {
  struct FolderCase {
    const char* what;
    Environment environment;
    std::vector<std::filesystem::path> expected;
  };
  // HOME serves to build the user's folder when XDG_DATA_HOME is unset; the last row has no HOME,
  // so no user folder comes out. From "/a:relative::/b" the relative and the empty part are
  // dropped, leaving /a and /b in their order. Empty variables count as unset.
  const FolderCase folders[] = {
      {"nothing set but HOME", {{"HOME", "/home/u"}}, {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
      {"both set, a relative folder left out",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a:relative::/b"}},
       {"/data", "/a", "/b"}},
      {"empty values", {{"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}}, {"/usr/local/share", "/usr/share"}},
  };
  for (const FolderCase& c : folders) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xdgDataFolders(reader(c.environment)), c.expected);
  }
  struct LanguageCase {
    const char* what;
    Environment environment;
    std::vector<std::string> expected;
  };
  // The codeset and modifier are cut off, and the language without its territory follows:
  // de_DE.UTF-8@euro gives de_DE, then de. The value sv has no territory, so it is listed once.
  // The C locale gives an empty list, with which desktopEntryName() takes the plain Name.
  const LanguageCase languages[] = {
      {"LANG with a codeset and modifier", {{"LANG", "de_DE.UTF-8@euro"}}, {"de_DE", "de"}},
      {"LC_ALL before LANG", {{"LC_ALL", "fr_CA.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"fr_CA", "fr"}},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "sv"}, {"LANG", "de_DE"}}, {"sv"}},
      {"the C locale", {{"LANG", "C.UTF-8"}}, {}},
      {"nothing set", {}, {}},
  };
  for (const LanguageCase& c : languages) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(messageLanguages(reader(c.environment)), c.expected);
  }
}

}  // namespace
}  // namespace vorna
