/*
 * Asks the X server what windows say about themselves and sorts them by role. The work runs in two
 * passes over the same list: the first sends ten requests per window and stores the cookies, the
 * second redeems them in the same order and builds a description from the answers. The role comes
 * from the atoms a window announces, and two predicates then group the roles for callers. Nothing
 * is kept between calls.
 */
#include "capture/x11/WindowDescriptions.hpp"

#include <limits>
#include <utility>

namespace vorna::x11 {

namespace {

// The cookies of one window's ten requests, held from the sending pass to the reading pass, where
// each is redeemed once.
struct PendingWindow {
  xcb_window_t window;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t netWmName;
  xcb_get_property_cookie_t wmName;
  xcb_get_property_cookie_t pid;
  xcb_get_property_cookie_t wmClass;
  xcb_get_property_cookie_t frameExtents;
  xcb_get_property_cookie_t state;
  xcb_get_property_cookie_t type;
};

XcbReply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return takeReply(xcb_get_property_reply, c, cookie);
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
  for (const std::uint32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace

// The outer loop runs over the window's own list, so that order decides and not the table's: an
// unknown atom followed by UTILITY and NORMAL gives `utility`. The table is built on each call
// because the server assigns these atom numbers at run time.
WindowType windowTypeOf(const xcb_ewmh_connection_t& e, std::span<const std::uint32_t> types) {
  const std::pair<xcb_atom_t, WindowType> known[] = {
      {e._NET_WM_WINDOW_TYPE_NORMAL, WindowType::normal},
      {e._NET_WM_WINDOW_TYPE_DIALOG, WindowType::dialog},
      {e._NET_WM_WINDOW_TYPE_UTILITY, WindowType::utility},
      {e._NET_WM_WINDOW_TYPE_TOOLBAR, WindowType::toolbar},
      {e._NET_WM_WINDOW_TYPE_SPLASH, WindowType::splash},
      {e._NET_WM_WINDOW_TYPE_MENU, WindowType::menu},
      {e._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, WindowType::dropdownMenu},
      {e._NET_WM_WINDOW_TYPE_POPUP_MENU, WindowType::popupMenu},
      {e._NET_WM_WINDOW_TYPE_TOOLTIP, WindowType::tooltip},
      {e._NET_WM_WINDOW_TYPE_NOTIFICATION, WindowType::notification},
      {e._NET_WM_WINDOW_TYPE_COMBO, WindowType::combo},
      {e._NET_WM_WINDOW_TYPE_DND, WindowType::dnd},
      {e._NET_WM_WINDOW_TYPE_DOCK, WindowType::dock},
      {e._NET_WM_WINDOW_TYPE_DESKTOP, WindowType::desktop},
  };
  for (const std::uint32_t atom : types) {
    // A table entry whose atom is NONE must not match a zero in the window's list.
    if (atom == XCB_ATOM_NONE) continue;
    for (const auto& [knownAtom, type] : known) {
      if (atom == knownAtom) return type;
    }
  }
  return WindowType::normal;
}

// Without a default label the compiler can warn about a new type that is missing here. The last
// return covers values outside the enumeration and counts them as transient.
bool isTransientRole(WindowType type) {
  switch (type) {
    case WindowType::normal:
    case WindowType::dialog:
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::splash:
      return false;
    case WindowType::menu:
    case WindowType::dropdownMenu:
    case WindowType::popupMenu:
    case WindowType::tooltip:
    case WindowType::notification:
    case WindowType::combo:
    case WindowType::dnd:
    case WindowType::dock:
    case WindowType::desktop:
      return true;
  }
  return true;
}

// Not the opposite of `isTransientRole`: toolbars and splash screens are neither transient nor a
// source.
bool isSourceWindowType(WindowType type) {
  return type == WindowType::normal || type == WindowType::dialog || type == WindowType::utility;
}

std::vector<WindowDescription> describeWindows(const XcbConnection& connection, xcb_window_t root,
                                               std::span<const xcb_window_t> windows) {
  xcb_connection_t* c = connection.get();
  const xcb_ewmh_connection_t& ewmh = connection.ewmh();

  std::vector<PendingWindow> pending;
  pending.reserve(windows.size());
  for (const xcb_window_t w : windows) {
    // The window's own corner (0, 0) is translated into `root` because the position in a geometry
    // answer is relative to the parent, which may be a frame the window manager put around the
    // window.
    pending.push_back({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                       xcb_translate_coordinates(c, w, root, 0, 0), requestProperty(c, w, ewmh._NET_WM_NAME),
                       requestProperty(c, w, XCB_ATOM_WM_NAME), requestProperty(c, w, ewmh._NET_WM_PID),
                       requestProperty(c, w, XCB_ATOM_WM_CLASS), requestProperty(c, w, ewmh._NET_FRAME_EXTENTS),
                       requestProperty(c, w, ewmh._NET_WM_STATE), requestProperty(c, w, ewmh._NET_WM_WINDOW_TYPE)});
  }

  std::vector<WindowDescription> described;
  described.reserve(pending.size());
  for (const PendingWindow& p : pending) {
    // Every answer is taken, even after a failure, so none is left waiting in the connection.
    auto attributes = takeReply(xcb_get_window_attributes_reply, c, p.attributes);
    auto geometry = takeReply(xcb_get_geometry_reply, c, p.geometry);
    auto origin = takeReply(xcb_translate_coordinates_reply, c, p.origin);
    auto netWmName = takeProperty(c, p.netWmName);
    auto wmName = takeProperty(c, p.wmName);
    auto pid = takeProperty(c, p.pid);
    auto wmClass = takeProperty(c, p.wmClass);
    auto frameExtents = takeProperty(c, p.frameExtents);
    auto state = takeProperty(c, p.state);
    auto type = takeProperty(c, p.type);
    // Only these three answers are required. A missing property leaves its field at the default,
    // since the property readers accept a null reply.
    if (!attributes || !geometry || !origin) continue;

    WindowDescription d;
    d.window = p.window;
    d.title = textProperty(netWmName.get(), ewmh.UTF8_STRING);
    // The fallback applies when the first name is absent or not 8-bit; one that is present but
    // empty stays as an empty title.
    if (!d.title) d.title = textProperty(wmName.get(), ewmh.UTF8_STRING);
    const auto pids = property32(pid.get(), XCB_ATOM_CARDINAL);
    // Zero and numbers above 2147483647 leave `processID` unset, so the cast below cannot turn
    // negative.
    if (!pids.empty() && pids.front() > 0 && pids.front() <= std::numeric_limits<std::int32_t>::max()) {
      d.processID = static_cast<std::int32_t>(pids.front());
    }
    d.windowClass = windowClassProperty(wmClass.get());

    d.clientArea = Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    d.frame = d.clientArea;
    const auto extents = property32(frameExtents.get(), XCB_ATOM_CARDINAL);
    if (extents.size() >= 4) {
      // Left, right, top, bottom.
      const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
      // A client area at (100, 130) of 800 x 600 with extents 2, 2, 30, 4 gives a frame at (98,
      // 100) of 804 x 634.
      d.frame = Rect(d.clientArea.x() - left, d.clientArea.y() - top, d.clientArea.width() + left + right,
                     d.clientArea.height() + top + bottom);
    }

    d.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    d.isInputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    d.isOverrideRedirect = attributes->override_redirect != 0;
    d.isHidden = ewmh._NET_WM_STATE_HIDDEN != XCB_ATOM_NONE &&
                 contains(property32(state.get(), XCB_ATOM_ATOM), ewmh._NET_WM_STATE_HIDDEN);
    d.type = windowTypeOf(ewmh, property32(type.get(), XCB_ATOM_ATOM));
    described.push_back(std::move(d));
  }
  return described;
}

}  // namespace vorna::x11
