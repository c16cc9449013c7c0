#include "capture/x11/ShareableContentReader.hpp"

#include <xcb/randr.h>

#include <utility>
#include <vector>

#include "capture/x11/ProcessName.hpp"
#include "capture/x11/WindowDescriptions.hpp"
#include "capture/x11/WindowProperties.hpp"

namespace vorna::x11 {

namespace {

// Ordinary windows; floating helpers sit one level up, as utility panels do elsewhere.
constexpr int kNormalWindowLayer = 0;
constexpr int kFloatingWindowLayer = 3;

int layerOf(WindowType type) {
  return type == WindowType::normal || type == WindowType::dialog ? kNormalWindowLayer : kFloatingWindowLayer;
}

std::optional<ShareableApplication> applicationOf(const WindowDescription& d) {
  std::optional<std::string> className;
  if (d.windowClass && !d.windowClass->className.empty()) className = d.windowClass->className;
  if (!d.processID && !className) return std::nullopt;

  ShareableApplication application;
  application.processID = d.processID;
  application.bundleIdentifier = className;
  // The class is the name an application gives itself; the executable's full name stands in
  // for a window without one (a process's short name is cut to 15 characters).
  std::optional<std::string> name = className;
  if (!name && d.processID) name = executableName(*d.processID);
  if (!name && d.processID) name = processName(*d.processID);
  application.applicationName = name.value_or("");
  return application;
}

std::vector<ShareableDisplay> displaysOf(const xcb_randr_get_monitors_reply_t* monitors, xcb_window_t root,
                                         const xcb_get_geometry_reply_t& rootGeometry) {
  std::vector<ShareableDisplay> displays;
  if (monitors != nullptr) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t& m = *it.data;
      ShareableDisplay display;
      // An output identifier stays with its connector; a monitor without outputs is known by
      // its name.
      display.displayID = m.nOutput > 0 ? xcb_randr_monitor_info_outputs(&m)[0] : m.name;
      display.frame = Rect(m.x, m.y, m.width, m.height);
      displays.push_back(display);
    }
  }
  if (displays.empty()) displays.push_back({root, Rect(0, 0, rootGeometry.width, rootGeometry.height)});
  return displays;
}

}  // namespace

std::optional<ShareableContent> readShareableContent(const XcbConnection& connection, xcb_window_t root) {
  xcb_connection_t* c = connection.get();
  if (!connection.isUsable()) return std::nullopt;

  // First round trip: the monitors, the root's size and both candidate window lists.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  const bool hasRandr = randr != nullptr && randr->present != 0;
  std::optional<xcb_randr_query_version_cookie_t> versionCookie;
  std::optional<xcb_randr_get_monitors_cookie_t> monitorsCookie;
  if (hasRandr) {
    // Monitors need RandR 1.5; the server answers GetMonitors only after the version is agreed.
    versionCookie = xcb_randr_query_version(c, 1, 5);
    monitorsCookie = xcb_randr_get_monitors(c, root, 1);
  }
  const auto rootGeometryCookie = xcb_get_geometry(c, root);
  const auto clientListCookie = requestProperty(c, root, connection.ewmh()._NET_CLIENT_LIST);
  const auto treeCookie = xcb_query_tree(c, root);

  XcbReply<xcb_randr_get_monitors_reply_t> monitors;
  if (hasRandr) {
    auto version = takeReply(xcb_randr_query_version_reply, c, *versionCookie);
    monitors = takeReply(xcb_randr_get_monitors_reply, c, *monitorsCookie);
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5)) {
      monitors.reset();
    }
  }
  auto rootGeometry = takeReply(xcb_get_geometry_reply, c, rootGeometryCookie);
  auto clientList = takeReply(xcb_get_property_reply, c, clientListCookie);
  auto tree = takeReply(xcb_query_tree_reply, c, treeCookie);
  if (!rootGeometry || !tree) return std::nullopt;

  const bool managed = propertyExists(clientList.get());
  std::vector<xcb_window_t> windows;
  if (managed) {
    const auto list = property32(clientList.get(), XCB_ATOM_WINDOW);
    windows.assign(list.begin(), list.end());
  } else {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }

  ShareableContent content;
  content.displays = displaysOf(monitors.get(), root, *rootGeometry);

  // Second round trip: every window's details.
  for (const WindowDescription& d : describeWindows(connection, root, windows)) {
    // Override-redirect windows (menus, tooltips, on-screen displays) bypass the window manager.
    if (d.isInputOnly || d.isOverrideRedirect || !isSourceWindowType(d.type)) continue;
    ShareableWindow window;
    window.windowID = d.window;
    window.title = d.title;
    window.frame = d.frame;
    window.isOnScreen = d.isViewable && !d.isHidden;
    window.windowLayer = layerOf(d.type);
    window.owningApplication = applicationOf(d);
    content.windows.push_back(std::move(window));
  }
  if (!connection.isUsable()) return std::nullopt;
  return content;
}

}  // namespace vorna::x11
