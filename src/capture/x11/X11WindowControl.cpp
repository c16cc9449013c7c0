/*
 * Finds, describes and moves other clients' windows through blocking X requests. Each query takes
 * the connection first, and what it tells about a window comes from describeWindows, so process,
 * title and frame are judged alike throughout. Moving a window turns the wanted outer frame into a
 * client size, picks a route by whether a window manager will act on the request, waits for the
 * answer where one does, and reads the frame back. A missing connection or an unreadable window
 * ends a call with nothing or false, and the next call may open a new connection.
 */
#include "capture/x11/X11WindowControl.hpp"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "capture/x11/SizeHints.hpp"
#include "capture/x11/WindowDescriptions.hpp"
#include "capture/x11/WindowProperties.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

namespace {

// _NET_MOVERESIZE_WINDOW flags: north-west gravity (x and y are the frame's top-left corner),
// all four values given, sent on the user's behalf (as a pager does).
constexpr std::uint32_t kMoveResizeFlags = 1U | (0xFU << 8) | (2U << 12);

// A window position and size the X protocol can carry.
struct ConfigureValues {
  std::int32_t x, y;
  std::uint32_t width, height;
};

// Gives nothing when a value is not finite or lies outside the range, which is tested before
// rounding: a width of 0.6 is refused although it would round to 1. Positions are signed 16-bit,
// sizes 1 to 65535. Halves round away from zero, so 10.5 becomes 11 and -10.5 becomes -11.
std::optional<ConfigureValues> configureValues(double x, double y, double width, double height) {
  const auto isPosition = [](double v) {
    return std::isfinite(v) && v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
  };
  const auto isSize = [](double v) {
    return std::isfinite(v) && v >= 1 && v <= std::numeric_limits<std::uint16_t>::max();
  };
  if (!isPosition(x) || !isPosition(y) || !isSize(width) || !isSize(height)) return std::nullopt;
  return ConfigureValues{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)),
                         static_cast<std::uint32_t>(std::lround(width)),
                         static_cast<std::uint32_t>(std::lround(height))};
}

// Empties the event queue without blocking; xcb hands each event over to the caller, who has to
// free it.
void discardPendingEvents(xcb_connection_t* connection) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
}

}  // namespace

X11WindowControl::X11WindowControl(std::optional<std::string> displayName, std::optional<xcb_window_t> root)
    : displayName_(std::move(displayName)), rootOverride_(root) {}

X11WindowControl::~X11WindowControl() = default;

XcbConnection* X11WindowControl::connection() {
  if (connection_ && !connection_->isUsable()) connection_.reset();
  // When opening fails the pointer stays null, so the next call tries again.
  if (!connection_) connection_ = XcbConnection::open(displayName_);
  return connection_.get();
}

xcb_window_t X11WindowControl::root(const XcbConnection& x) const { return rootOverride_.value_or(x.root()); }

std::optional<WindowDescription> X11WindowControl::describe(const XcbConnection& x, xcb_window_t window) const {
  const xcb_window_t one[] = {window};
  auto described = describeWindows(x, root(x), one);
  if (described.empty()) return std::nullopt;
  return std::move(described.front());
}

bool X11WindowControl::isTrusted() {
  XcbConnection* x = connection();
  if (x == nullptr) return false;
  return !rootIsManaged(*x) || windowManagerSupportsMoveResize(*x);
}

bool X11WindowControl::rootIsManaged(const XcbConnection& x) const {
  const auto attributes =
      takeReply(xcb_get_window_attributes_reply, x.get(), xcb_get_window_attributes(x.get(), root(x)));
  // all_event_masks joins the selections of all clients. The server grants substructure
  // redirection on a window to one client at a time, and the one holding it on the root acts as
  // the window manager.
  return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

std::optional<ControlledWindow> X11WindowControl::focusedWindow(std::int32_t processID) {
  XcbConnection* x = connection();
  if (x == nullptr) return std::nullopt;
  const auto reply =
      takeReply(xcb_get_property_reply, x->get(), requestProperty(x->get(), root(*x), x->ewmh()._NET_ACTIVE_WINDOW));
  const auto active = property32(reply.get(), XCB_ATOM_WINDOW);
  // The property can hold None while no window is active.
  if (active.empty() || active.front() == XCB_WINDOW_NONE) return std::nullopt;
  const auto description = describe(*x, active.front());
  if (!description || description->processID != processID) return std::nullopt;
  return description->window;
}

std::optional<ControlledWindow> X11WindowControl::mainWindow(std::int32_t processID) {
  XcbConnection* x = connection();
  if (x == nullptr) return std::nullopt;
  const auto list = windowsOf(*x, processID);
  // An unreadable list and a process without windows both give nothing here; `windows` keeps the
  // two apart.
  if (!list || list->empty()) return std::nullopt;
  return list->front();
}

std::optional<std::vector<ControlledWindow>> X11WindowControl::windows(std::int32_t processID) {
  XcbConnection* x = connection();
  if (x == nullptr) return std::nullopt;
  return windowsOf(*x, processID);
}

std::optional<std::vector<ControlledWindow>> X11WindowControl::windowsOf(const XcbConnection& x,
                                                                         std::int32_t processID) const {
  xcb_connection_t* c = x.get();
  // Both requests go out before either reply is awaited, which saves a round trip. The tree reply
  // is collected even when the list is used, since xcb would otherwise keep it queued.
  const auto stackingCookie = requestProperty(c, root(x), x.ewmh()._NET_CLIENT_LIST_STACKING);
  const auto treeCookie = xcb_query_tree(c, root(x));
  const auto stacking = takeReply(xcb_get_property_reply, c, stackingCookie);
  const auto tree = takeReply(xcb_query_tree_reply, c, treeCookie);

  // Both lists run from the bottom of the stack to the top.
  std::vector<xcb_window_t> candidates;
  const bool managed = propertyExists(stacking.get());
  if (managed) {
    const auto list = property32(stacking.get(), XCB_ATOM_WINDOW);
    candidates.assign(list.begin(), list.end());
  } else if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
  } else {
    return std::nullopt;
  }
  // A stack of A, B, C from the bottom becomes C, B, A. `mainWindow` takes the first match as the
  // frontmost, so describeWindows has to keep this order.
  std::reverse(candidates.begin(), candidates.end());

  std::vector<ControlledWindow> result;
  for (const WindowDescription& d : describeWindows(x, root(x), candidates)) {
    if (d.processID != processID || d.isInputOnly || isTransientRole(d.type)) continue;
    // The root's children include popups that no window manager handles; a window manager's own
    // list is not filtered on this point.
    if (!managed && d.isOverrideRedirect) continue;
    if (!d.isViewable && !d.isHidden) continue;  // withdrawn: not a window the user has
    result.push_back(d.window);
  }
  // A connection lost midway could leave the list short or empty, which would read as windows
  // having closed.
  if (!x.isUsable()) return std::nullopt;
  return result;
}

std::optional<std::string> X11WindowControl::title(ControlledWindow window) {
  XcbConnection* x = connection();
  if (x == nullptr) return std::nullopt;
  const auto description = describe(*x, window);
  // A window without a title and one that cannot be described give the same answer.
  return description ? description->title : std::nullopt;
}

std::optional<Rect> X11WindowControl::frame(ControlledWindow window) {
  XcbConnection* x = connection();
  if (x == nullptr) return std::nullopt;
  const auto description = describe(*x, window);
  if (!description) return std::nullopt;
  return description->frame;
}

bool X11WindowControl::windowManagerSupportsMoveResize(const XcbConnection& x) const {
  const xcb_atom_t moveResize = x.ewmh()._NET_MOVERESIZE_WINDOW;
  // A missing atom is 0; refusing it here keeps a zero entry in the list from passing for support.
  if (moveResize == XCB_ATOM_NONE) return false;
  const auto reply =
      takeReply(xcb_get_property_reply, x.get(), requestProperty(x.get(), root(x), x.ewmh()._NET_SUPPORTED));
  const auto supported = property32(reply.get(), XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), moveResize) != supported.end();
}

// Looks at the window's actual parent, not the root: a window manager may have put the window
// inside a frame of its own. Override-redirect windows bypass redirection whatever the parent's
// mask says. The parent's attributes need a second round trip, because the tree reply names the
// parent.
bool X11WindowControl::configureIsRedirected(const XcbConnection& x, xcb_window_t window) const {
  xcb_connection_t* c = x.get();
  const auto attributesCookie = xcb_get_window_attributes(c, window);
  const auto treeCookie = xcb_query_tree(c, window);
  const auto attributes = takeReply(xcb_get_window_attributes_reply, c, attributesCookie);
  const auto tree = takeReply(xcb_query_tree_reply, c, treeCookie);
  if (!attributes || !tree || attributes->override_redirect != 0) return false;
  const auto parent = takeReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, tree->parent));
  return parent && (parent->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

// The caller must have selected StructureNotify on the window before sending its request, or the
// answer may never be delivered here. Returning says nothing about success: a timeout and a broken
// connection end the wait just as an answer does.
void X11WindowControl::awaitConfigureNotify(const XcbConnection& x, xcb_window_t window) const {
  xcb_connection_t* c = x.get();
  // Requests still in xcb's output buffer would leave the server nothing to answer while this
  // waits.
  xcb_flush(c);
  const auto deadline = std::chrono::steady_clock::now() + settleTimeout;
  while (x.isUsable()) {
    // The queue is emptied before polling, because events xcb has already read no longer make the
    // socket readable.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      // Synthetic events (sent by a window manager that only moved the frame) count as well.
      const bool answered = (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
                            reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == window;
      std::free(event);
      if (answered) return;
    }
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as expired.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (remaining <= 0) return;
    pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&descriptor, 1, static_cast<int>(remaining));
  }
}

bool X11WindowControl::setFrame(ControlledWindow window, Rect target) {
  XcbConnection* x = connection();
  if (x == nullptr) return false;
  xcb_connection_t* c = x->get();
  const auto before = describe(*x, window);
  if (!before) return false;

  // The decorations keep their size; the client area takes the rest.
  const Rect t = target.standardized();
  const Rect client = before->clientArea;
  // For a frame at (100, 100) of 500 x 400 around a client area at (104, 124) of 492 x 372, the
  // margins are 4 left, 24 top, 4 right and 4 bottom. A target at (0, 0) of 800 x 600 then asks
  // for a client area at (4, 24) of 792 x 572.
  const double left = client.x() - before->frame.x();
  const double top = client.y() - before->frame.y();
  const double right = before->frame.maxX() - client.maxX();
  const double bottom = before->frame.maxY() - client.maxY();
  const auto requested =
      configureValues(t.x() + left, t.y() + top, t.width() - left - right, t.height() - top - bottom);
  const auto outer = configureValues(t.x(), t.y(), t.width(), t.height());
  // A target smaller than the decorations fails here: 6 wide with margins of 4 and 4 leaves -2.
  if (!requested || !outer) return false;

  const SizeLimits limits = takeSizeLimits(c, requestSizeLimits(c, window));
  // A window's hints can ask for more than X can carry.
  constexpr std::uint32_t kLargestSize = std::numeric_limits<std::uint16_t>::max();
  const std::uint32_t width = std::min(limits.limitWidth(requested->width), kLargestSize);
  const std::uint32_t height = std::min(limits.limitHeight(requested->height), kLargestSize);

  const bool viaMoveResize = windowManagerSupportsMoveResize(*x);
  const bool redirected = viaMoveResize || configureIsRedirected(*x, window);
  // An old ConfigureNotify still queued would end the wait below at once.
  discardPendingEvents(c);
  if (redirected) {
    // Selected before the request goes out, so a quick answer is not missed. The mask belongs to
    // this connection; other clients' selections on the window stay as they are.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
  }

  bool sent = true;
  if (viaMoveResize) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x->ewmh()._NET_MOVERESIZE_WINDOW;
    message.data.data32[0] = kMoveResizeFlags;
    // The message mixes two rectangles: the position is the outer frame's, the size the client
    // area's. A negative position travels as its 32-bit two's complement.
    message.data.data32[1] = static_cast<std::uint32_t>(outer->x);
    message.data.data32[2] = static_cast<std::uint32_t>(outer->y);
    message.data.data32[3] = width;
    message.data.data32[4] = height;
    xcb_send_event(c, 0, root(*x), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  } else {
    // A window manager reads a redirected request in root coordinates; done directly, the
    // position is the parent's.
    std::int32_t parentX = 0, parentY = 0;
    // Returning early inside this branch leaves no event mask behind, as none was selected without
    // redirection.
    if (!redirected) {
      const auto tree = takeReply(xcb_query_tree_reply, c, xcb_query_tree(c, window));
      if (!tree) return false;
      if (tree->parent != root(*x)) {
        const auto origin =
            takeReply(xcb_translate_coordinates_reply, c, xcb_translate_coordinates(c, tree->parent, root(*x), 0, 0));
        if (!origin) return false;
        parentX = origin->dst_x;
        parentY = origin->dst_y;
      }
    }
    // With the parent's origin at (50, 30) in the root, a client position of (204, 124) is sent as
    // (154, 94).
    const std::uint32_t values[] = {static_cast<std::uint32_t>(requested->x - parentX),
                                    static_cast<std::uint32_t>(requested->y - parentY), width, height};
    const std::uint16_t mask =
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    // The check waits for the server's verdict. For a redirected request, no error means only that
    // it was passed on.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_configure_window_checked(c, window, mask, values));
    sent = error == nullptr;
    std::free(error);
  }

  if (redirected) {
    // A refused request brings no ConfigureNotify, so waiting would just use up the timeout.
    if (sent) awaitConfigureNotify(*x, window);
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
    discardPendingEvents(c);
  }
  if (!sent) return false;

  // X requests report no acceptance: what the window became tells.
  const auto after = describe(*x, window);
  if (!after) return false;
  // Any change of frame counts as success, since size hints or the window manager may settle on
  // something near the target. An unchanged frame counts only when it already was the target.
  return after->frame == t || after->frame != before->frame;
}

}  // namespace vorna::x11
