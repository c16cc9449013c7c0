// The name a shared source is listed under, from what the desktop tells of its node: a window
// as the desktop shows it to the user (its application's desktop entry, its title, its
// application's id, in that order), a display by the node's description.
#include <gtest/gtest.h>

#include "capture/portal/PortalSourceName.hpp"

namespace vorna::portal {
namespace {

using pipewire::PipeWireNodeNames;

// Each row runs through the same two lookups, so the expected name shows which step won: the
// entry, then the node's own title, then the KWin title, and last the bare application id.
TEST(PortalSourceName, AWindowIsNamedByItsEntryElseItsTitleElseItsApplicationAndADisplayByItsDescription) {
  const ApplicationNaming entries = [](const std::string& id) -> std::optional<std::string> {
    if (id == "org.kde.dolphin") return "Dolphin";
    return std::nullopt;
  };
  // It answers for org.kde.dolphin as well, so the Dolphin rows would come out as "Home — Files"
  // if this lookup were consulted before the entry.
  const ApplicationNaming kwinTitles = [](const std::string& id) -> std::optional<std::string> {
    if (id == "org.kde.dolphin" || id == "rig-mover") return "Home — Files";
    return std::nullopt;
  };
  struct Case {
    const char* what;
    PortalSourceKind kind;
    PipeWireNodeNames names;
    // Empty means no name at all. A display with only "eDP-1" ends here, since the id that would
    // name a window is not used for a display.
    std::optional<std::string> named;
  };
  const Case cases[] = {
      {"a window whose application has an entry, titled by the desktop too",
       PortalSourceKind::window,
       {"Home — Files", "org.kde.dolphin"},
       "Dolphin"},
      {"a window whose application has an entry",
       PortalSourceKind::window,
       {std::nullopt, "org.kde.dolphin"},
       "Dolphin"},
      {"a window titled by the node", PortalSourceKind::window, {"Terminal", "org.example.None"}, "Terminal"},
      {"a window titled by KWin", PortalSourceKind::window, {std::nullopt, "rig-mover"}, "Home — Files"},
      {"a window of an application known by its id alone",
       PortalSourceKind::window,
       {std::nullopt, "org.example.None"},
       "org.example.None"},
      {"a window the desktop names in no way", PortalSourceKind::window, {}, std::nullopt},
      {"a display with a description", PortalSourceKind::display, {"Built-in Screen", "eDP-1"}, "Built-in Screen"},
      {"a display KWin names by its connector", PortalSourceKind::display, {std::nullopt, "eDP-1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(portalSourceName(c.kind, c.names, entries, kwinTitles), c.named);
  }
}

TEST(PortalSourceName, KWinIsAskedOnlyWhereNeitherAnEntryNorTheNodeNamesTheWindow) {
  int asked = 0;
  const ApplicationNaming none = [](const std::string&) { return std::nullopt; };
  // Counts through a reference, so a call made through a copy of this lambda still reaches the
  // same counter.
  const ApplicationNaming counting = [&](const std::string&) -> std::optional<std::string> {
    ++asked;
    return std::nullopt;
  };
  // Three calls that are settled without KWin: by the entry, by the title "Terminal", and, for the
  // display, by its kind, although it has no description.
  portalSourceName(
      PortalSourceKind::window, {std::nullopt, "org.kde.dolphin"},
      [](const std::string&) -> std::optional<std::string> { return "Dolphin"; }, counting);
  portalSourceName(PortalSourceKind::window, {"Terminal", "org.example.None"}, none, counting);
  portalSourceName(PortalSourceKind::display, {std::nullopt, "eDP-1"}, none, counting);
  EXPECT_EQ(asked, 0);
  // With no entry and no title the lookup runs, and exactly once although it finds nothing.
  portalSourceName(PortalSourceKind::window, {std::nullopt, "rig-mover"}, none, counting);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace vorna::portal
