// The window and display listing against the real X server of the test run. Other test
// processes may have windows of their own on it, so each test looks only at the windows it
// made, identified by their ids.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <set>

#include "XTestWindows.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/x11/ProcessName.hpp"
#include "capture/x11/ShareableContentReader.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna {
namespace {

using test::TestWindowSpec;
using test::XTestWindows;

// A process id that no process can have (above the kernel's largest pid_max).
constexpr std::uint32_t kUnknownPid = 0x7ffffff0;

// Gives this test process's id in decimal, which keeps its titles and classes apart from those of
// test processes running beside it. `to_chars` writes no terminating zero, so the string is built
// from the start and the returned end pointer; 16 characters are enough for a 32-bit number.
std::string tag() {
  char digits[16];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, ::getpid()).ptr);
}

// Describes a window that meets the size and title rules unless the arguments break them: 400 x
// 300 is well above the 120 x 80 minimum. The pid belongs to no process, so the application can
// only be named after `className`; a test that needs a real process overwrites `pid` afterwards.
TestWindowSpec titled(std::string title, std::string className, std::uint16_t width = 400, std::uint16_t height = 300) {
  TestWindowSpec spec;
  spec.netWmName = std::move(title);
  spec.wmClass = std::make_pair(std::string("instance"), std::move(className));
  spec.pid = kUnknownPid;
  spec.width = width;
  spec.height = height;
  return spec;
}

// Each helper reads the whole server through a new provider, then narrows the result to the
// windows the test knows. `ours` holds the ids that count; a window made with `x.create` directly,
// as in the client list test, stays out of `ourWindowOptions`.
class X11ShareableContentTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on without a server.
  void SetUp() override { ASSERT_TRUE(x.connected()) << "no X server at DISPLAY"; }

  xcb_window_t make(const TestWindowSpec& spec) {
    const xcb_window_t w = x.create(spec);
    ours.insert(w);
    return w;
  }

  // The catalogue's window options of this test's windows, in the catalogue's order.
  std::vector<CaptureSourceOption> ourWindowOptions() {
    // The provider is given nothing of `x` and reads over a connection of its own. The server
    // promises no order between connections, so the windows have to be on the server before the
    // listing starts.
    x.sync();
    x11::X11ShareableContentProvider provider;
    const auto content = provider.currentContent();
    // `ASSERT_TRUE` returns without a value and cannot be used in a function with a result, so the
    // failure is recorded here and the empty case is left by hand below.
    EXPECT_TRUE(content.has_value());
    std::vector<CaptureSourceOption> result;
    if (!content) return result;
    for (auto& option : CaptureSourceCatalog::screenSourceOptions(*content)) {
      // Display options carry no window id, so the id is tested before it is read. Callers can
      // rely on this and dereference `windowID` of every returned option.
      if (option.windowID && ours.contains(*option.windowID)) result.push_back(option);
    }
    return result;
  }

  // Looks the window up in the provider's content before the catalogue filters it, which gives
  // access to the layer and the on-screen state. An empty result means either that there was no
  // content or that the window is not in it.
  std::optional<ShareableWindow> ourWindow(xcb_window_t id) {
    x.sync();
    x11::X11ShareableContentProvider provider;
    const auto content = provider.currentContent();
    if (!content) return std::nullopt;
    for (const auto& w : content->windows) {
      if (w.windowID == id) return w;
    }
    return std::nullopt;
  }

  XTestWindows x;
  std::set<std::uint32_t> ours;
};

std::vector<std::string> namesOf(const std::vector<CaptureSourceOption>& options) {
  std::vector<std::string> names;
  for (const auto& o : options) names.push_back(o.displayName);
  return names;
}

TEST_F(X11ShareableContentTest, ListsTheWindowsOfTheServerWithTheirProperties) {
  const std::string t = tag();
  TestWindowSpec spec = titled("  Report " + t + "  ", "Editor" + t);
  spec.x = 30;
  spec.y = 40;
  spec.width = 500;
  spec.height = 350;
  const xcb_window_t w = make(spec);

  const auto options = ourWindowOptions();
  ASSERT_EQ(options.size(), 1U);
  const CaptureSourceOption& o = options[0];
  EXPECT_EQ(o.id, "window-" + std::to_string(w));
  EXPECT_EQ(o.kind, SourceKind::windowCapture);
  EXPECT_EQ(o.displayName, "Report " + t);  // trimmed
  EXPECT_EQ(o.detail, "Editor" + t);        // the class stands in for an unknown process's name
  EXPECT_EQ(o.applicationName, "Editor" + t);
  EXPECT_EQ(o.bundleIdentifier, "Editor" + t);
  EXPECT_EQ(o.processID, static_cast<std::int32_t>(kUnknownPid));
  EXPECT_EQ(o.windowID, w);
  EXPECT_EQ(o.windowFrame, Rect(30, 40, 500, 350));
}

TEST_F(X11ShareableContentTest, NamesTheApplicationAfterItsClassOrItsExecutablesFullName) {
  const std::string t = tag();
  TestWindowSpec spec = titled("Own " + t, "OwnClass" + t);
  // A running process, so its name could be looked up; the expectations below show that the class
  // still comes first.
  spec.pid = static_cast<std::uint32_t>(::getpid());
  make(spec);
  TestWindowSpec latin1;  // WM_NAME only, in Latin-1, and no class or pid: no application
  // The single byte E9 is e-acute in Latin-1; the expected display name holds the same letter as
  // the two UTF-8 bytes C3 A9, so the title must be converted and not passed through.
  latin1.wmName = "Caf\xE9 " + t;
  make(latin1);

  const auto options = ourWindowOptions();
  ASSERT_EQ(options.size(), 2U);
  // This window was made second but comes first, because options are sorted by application name
  // and "App" sorts before "OwnClass".
  EXPECT_EQ(options[0].displayName, "Caf\xC3\xA9 " + t);
  EXPECT_EQ(options[0].detail, "App");
  EXPECT_EQ(options[0].applicationName, "App");
  EXPECT_FALSE(options[0].processID.has_value());
  EXPECT_FALSE(options[0].bundleIdentifier.has_value());
  EXPECT_EQ(options[1].applicationName, "OwnClass" + t);  // the class, though the process is known
  EXPECT_EQ(options[1].processID, ::getpid());
  EXPECT_EQ(options[1].bundleIdentifier, "OwnClass" + t);
}

TEST_F(X11ShareableContentTest, AWindowWithoutAClassIsNamedAfterTheFullNameOfItsExecutable) {
  // A helper whose executable's name is longer than the 15 characters of a process's short name.
  const std::string name = "vorna-window-owner-with-a-long-name";
  // The process id in the directory name keeps test processes running side by side from replacing
  // or deleting each other's copy.
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / ("vorna-exe-" + tag());
  std::filesystem::create_directories(directory);
  std::filesystem::copy_file("/bin/sleep", directory / name, std::filesystem::copy_options::overwrite_existing);
  const pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  // The child only replaces its image. If that fails, `_exit` ends it without running the exit
  // handlers and stream flushes inherited from the test process.
  if (helper == 0) {
    const std::string path = (directory / name).string();
    ::execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Runs however the test is left, including by a failed assertion. The helper is killed and then
  // reaped, so no zombie remains, and the directory is removed with an error code because a
  // destructor must not throw. It is set up only after the check on `helper`: a pid of -1 from a
  // failed fork would make `kill` signal every process it may reach.
  struct Cleanup {
    pid_t pid;
    std::filesystem::path directory;
    ~Cleanup() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }
  } cleanup{helper, directory};
  // The helper has replaced its image once its short name is the new one.
  for (int i = 0; i < 200 && x11::processName(helper) != name.substr(0, 15); ++i) ::usleep(10'000);
  // The loop gives up after 200 waits of 10 ms, about two seconds, so its outcome is checked here.
  // The short name is "vorna-window-ow", the first 15 of 35 characters; until the exec, the helper
  // still runs as a copy of the test process.
  ASSERT_EQ(x11::processName(helper), name.substr(0, 15));

  // No class is set, since a class would be preferred to the executable's name.
  TestWindowSpec spec;
  spec.netWmName = "Helper " + tag();
  spec.pid = static_cast<std::uint32_t>(helper);
  make(spec);
  const auto options = ourWindowOptions();
  ASSERT_EQ(options.size(), 1U);
  EXPECT_EQ(options[0].applicationName, name);
  EXPECT_EQ(options[0].detail, name);
  EXPECT_EQ(options[0].processID, helper);
}

TEST_F(X11ShareableContentTest, FiltersTooSmallUntitledAndSystemWindows) {
  const std::string t = tag();
  TestWindowSpec dockRole = titled("Panel " + t, "Panel" + t);
  dockRole.windowType = "_NET_WM_WINDOW_TYPE_DOCK";
  TestWindowSpec tooltip = titled("Tip " + t, "Tip" + t);
  tooltip.windowType = "_NET_WM_WINDOW_TYPE_TOOLTIP";
  TestWindowSpec popup = titled("Popup " + t, "Popup" + t);
  popup.overrideRedirect = true;
  TestWindowSpec dialog = titled("Dialog " + t, "Dialog" + t);
  dialog.windowType = "_NET_WM_WINDOW_TYPE_DIALOG";
  TestWindowSpec toolbar = titled("Toolbar " + t, "Toolbar" + t);
  toolbar.windowType = "_NET_WM_WINDOW_TYPE_TOOLBAR";
  TestWindowSpec splash = titled("Splash " + t, "Splash" + t);
  splash.windowType = "_NET_WM_WINDOW_TYPE_SPLASH";
  TestWindowSpec minimised = titled("Minimised " + t, "Minimised" + t);
  minimised.mapped = false;
  minimised.hidden = true;

  // Each entry breaks one rule and keeps the others: 119 is one short of the minimum width, 79 one
  // short of the minimum height, and the blank title is empty once trimmed. The rest have a valid
  // size and title, so only their window type or override-redirect flag can refuse them.
  const TestWindowSpec refused[] = {
      titled("Narrow " + t, "A" + t, 119, 300),
      titled("Low " + t, "A" + t, 300, 79),
      titled(" \t\n ", "A" + t),
      dockRole,
      tooltip,
      popup,
      toolbar,
      splash,
  };
  // Made through `make` as well, so that a window offered by mistake appears in the comparison
  // below.
  for (const auto& spec : refused) make(spec);
  // Exactly the minimum in both directions: the limits themselves are accepted.
  const xcb_window_t smallest = make(titled("Smallest " + t, "A" + t, 120, 80));
  const xcb_window_t dockTools = make(titled("Tools " + t, "Dock Tools"));
  const xcb_window_t dialogWindow = make(dialog);
  const xcb_window_t minimisedWindow = make(minimised);
  // Titles and names are no rule: these are ordinary windows of other applications.
  const xcb_window_t wallpaperNotes = make(titled("My WallPaper notes " + t, "A" + t));
  const xcb_window_t cursorStyles = make(titled("Cursor styles.md " + t, "Editor" + t));
  const xcb_window_t spotlightApp = make(titled("Plain " + t, "Spotlight search"));
  const xcb_window_t dockApp = make(titled("Dock window " + t, "Dock"));

  const auto options = ourWindowOptions();
  std::set<std::uint32_t> offered;
  for (const auto& o : options) offered.insert(*o.windowID);
  EXPECT_EQ(offered, (std::set<std::uint32_t>{smallest, dockTools, dialogWindow, minimisedWindow, wallpaperNotes,
                                              cursorStyles, spotlightApp, dockApp}))
      << ::testing::PrintToString(namesOf(options));

  const auto dialogState = ourWindow(dialogWindow);
  ASSERT_TRUE(dialogState);
  EXPECT_EQ(dialogState->windowLayer, 0);
  EXPECT_TRUE(dialogState->isOnScreen);
  const auto minimisedState = ourWindow(minimisedWindow);
  ASSERT_TRUE(minimisedState);
  EXPECT_FALSE(minimisedState->isOnScreen);
}

TEST_F(X11ShareableContentTest, TheApplicationsOwnWindowsAreNeverOffered) {
  const std::string t = tag();
  TestWindowSpec own = titled("Own " + t, "Own" + t);
  own.pid = static_cast<std::uint32_t>(::getpid());
  const xcb_window_t ownWindow = make(own);
  const xcb_window_t other = make(titled("Other " + t, "Other" + t));
  x.sync();
  std::set<std::uint32_t> offered;
  // The exclusion is tested through `systemCatalog`; the static `screenSourceOptions` used by
  // `ourWindowOptions` does offer a window with this process's id, as the class name test relies
  // on.
  for (const auto& o : CaptureSourceCatalog::systemCatalog().screenSourceOptions()) {
    if (o.windowID) offered.insert(*o.windowID);
  }
  // Shows that the listing worked; with an empty list the next check would pass for nothing.
  EXPECT_TRUE(offered.contains(other));
  EXPECT_FALSE(offered.contains(ownWindow));
}

TEST_F(X11ShareableContentTest, FloatingHelpersAreListedAboveLayerZero) {
  TestWindowSpec utility = titled("Palette " + tag(), "Palette");
  utility.windowType = "_NET_WM_WINDOW_TYPE_UTILITY";
  const auto window = ourWindow(make(utility));
  ASSERT_TRUE(window);
  EXPECT_NE(window->windowLayer, 0);
}

TEST_F(X11ShareableContentTest, DropsDuplicatesAndSortsByApplicationThenTitle) {
  const std::string t = tag();
  TestWindowSpec zoom = titled("b call " + t, "Zoom" + t);
  zoom.x = 10;
  // Copied after `x` is set, so the twin shares size, place, class and pid with the first window.
  TestWindowSpec twin = zoom;
  twin.netWmName = "b call " + t + "  ";  // the same after trimming, at the same place: one entry
  const xcb_window_t calendarB = make(titled("week " + t, "calendar" + t));
  const xcb_window_t zoomB = make(zoom);
  make(twin);
  const xcb_window_t zoomA = make(titled("a call " + t, "Zoom" + t));
  // Code points after normalisation: a decomposed "e" + acute is U+00E9, after "f".
  const xcb_window_t zoomAccent =
      make(titled("e\xCC\x81"
                  "clair " +
                      t,
                  "Zoom" + t));
  // The accented title is split into two literals because a hex escape takes in every hex digit
  // after it, and the "c" of "clair" is one. Left decomposed, that title would start with a plain
  // "e" (U+0065) and sort before this "f" (U+0066).
  const xcb_window_t zoomF = make(titled("f call " + t, "Zoom" + t));
  TestWindowSpec moved = zoom;
  moved.x = 300;  // same title elsewhere: a window of its own
  const xcb_window_t zoomMoved = make(moved);

  // "Zoom" comes before "calendar" because Z is 0x5A and c is 0x63. Of the two identical entries
  // the one made first, `zoomB`, is expected to remain.
  const auto options = ourWindowOptions();
  std::vector<std::uint32_t> order;
  for (const auto& o : options) order.push_back(*o.windowID);
  // Capital letters sort first; equal titles keep the server's order.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{zoomA, zoomB, zoomMoved, zoomF, zoomAccent, calendarB}))
      << ::testing::PrintToString(namesOf(options));
}

// Twenty terminals opened one after the other are offered by their number: 1, 2 ... 10 ... 20.
TEST_F(X11ShareableContentTest, NumberedWindowsAreOfferedByTheirNumber) {
  const std::string t = tag();
  std::vector<std::string> titles;
  for (int n = 1; n <= 20; ++n) titles.push_back("Terminal " + std::to_string(n) + " " + t);
  // All share one class, so the title alone decides the order. Compared character by character,
  // "Terminal 10" would come before "Terminal 2".
  for (const std::string& title : titles) make(titled(title, "Term" + t));
  EXPECT_EQ(namesOf(ourWindowOptions()), titles);
}

TEST_F(X11ShareableContentTest, ListsTheDisplaysOfRandr) {
  x11::X11ShareableContentProvider provider;
  const auto content = provider.currentContent();
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->displays.empty());
  const auto options = CaptureSourceCatalog::screenSourceOptions(*content);
  // At least, not exactly: windows of other test processes may add options after the displays.
  ASSERT_GE(options.size(), content->displays.size());
  const CaptureSourceOption& first = options[0];
  EXPECT_EQ(first.displayName, "Display 1");
  EXPECT_EQ(first.kind, SourceKind::displayCapture);
  EXPECT_EQ(first.id, "display-" + std::to_string(content->displays[0].displayID));
  EXPECT_EQ(first.displayID, content->displays[0].displayID);
  // The test server has one 1920 x 1080 screen.
  EXPECT_EQ(first.detail, "1920x1080");
  EXPECT_EQ(content->displays[0].frame, Rect(0, 0, 1920, 1080));
}

TEST_F(X11ShareableContentTest, NoServerMeansNoContent) {
  x11::X11ShareableContentProvider provider(std::string(":4242"));
  EXPECT_FALSE(provider.currentContent().has_value());
}

// A window manager's view, played out below a window of the test standing in for the root:
// the client list names the managed windows, which sit inside frame windows whose extents
// are announced on the client.
TEST_F(X11ShareableContentTest, FollowsTheWindowManagersClientListAndFrames) {
  TestWindowSpec desktopSpec;
  desktopSpec.x = 50;
  desktopSpec.y = 60;
  desktopSpec.width = 900;
  desktopSpec.height = 700;
  // Frames are expected relative to this window, as they would be to a root: its own offset of 50,
  // 60 must not appear in them.
  const xcb_window_t desktop = make(desktopSpec);

  TestWindowSpec frameSpec;
  frameSpec.x = 10;
  frameSpec.y = 20;
  frameSpec.width = 410;
  frameSpec.height = 335;
  const xcb_window_t frame = x.create(frameSpec, desktop);
  TestWindowSpec clientSpec = titled("Managed", "Managed");
  clientSpec.x = 5;
  clientSpec.y = 30;
  clientSpec.width = 400;
  clientSpec.height = 300;
  // Left, right, top, bottom. They match the frame window: 5 + 400 + 5 = 410 wide and 30 + 300 + 5
  // = 335 high, with the client at 5, 30 inside it.
  clientSpec.frameExtents = std::array<std::uint32_t, 4>{5, 5, 30, 5};
  const xcb_window_t client = x.create(clientSpec, frame);

  TestWindowSpec hiddenSpec = titled("Hidden", "Managed");
  hiddenSpec.mapped = false;
  hiddenSpec.hidden = true;
  const xcb_window_t hidden = x.create(hiddenSpec, desktop);
  TestWindowSpec shownButHiddenSpec = titled("Marked hidden", "Managed");
  // Mapped, yet marked hidden: the mark outweighs the mapping, and the window is listed as off
  // screen.
  shownButHiddenSpec.hidden = true;
  const xcb_window_t shownButHidden = x.create(shownButHiddenSpec, desktop);
  x.create(titled("Unmanaged", "Managed"), desktop);  // a child, but not in the client list
  x.setWindows(desktop, "_NET_CLIENT_LIST", {hidden, client, shownButHidden, 0x7fffffff /* gone */});
  x.sync();

  const auto connection = x11::XcbConnection::open();
  ASSERT_TRUE(connection);
  const auto content = x11::readShareableContent(*connection, desktop);
  ASSERT_TRUE(content);
  // Of the four ids in the list the one without a window is skipped without failing the reading;
  // the other three keep the list's order.
  ASSERT_EQ(content->windows.size(), 3U);
  EXPECT_EQ(content->windows[0].windowID, hidden);
  EXPECT_FALSE(content->windows[0].isOnScreen);
  EXPECT_EQ(content->windows[1].windowID, client);
  EXPECT_TRUE(content->windows[1].isOnScreen);
  EXPECT_EQ(content->windows[1].title, "Managed");
  // Client at 10 + 5, 20 + 30 inside the desktop, grown by its extents.
  EXPECT_EQ(content->windows[1].frame, Rect(15 - 5, 50 - 30, 400 + 10, 300 + 35));
  EXPECT_EQ(content->windows[2].windowID, shownButHidden);
  EXPECT_FALSE(content->windows[2].isOnScreen);
}

}  // namespace
}  // namespace vorna
