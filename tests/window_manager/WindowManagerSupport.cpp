/*
 * Asks the X server over one xcb connection how a window manager has framed, listed and placed the
 * windows. Nearly every query sends a request and waits at once for its reply, and a missing reply
 * becomes an empty result instead of an error. The property readers share one routine for 32-bit
 * lists. Counting reparents works through events instead: a window has to be watched first, and
 * the count grows only as queued events are read. Queries need a connection that succeeded, since
 * they use the root window found when connecting.
 */
#include "WindowManagerSupport.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vorna::test {

namespace {

// xcb hands out replies allocated with malloc, which the caller has to free; the deleter is a
// function pointer, so it must be passed along with each pointer.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* value) {
  return Reply<T>(value, &std::free);
}

}  // namespace

ManagedScreen::ManagedScreen() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, and that one must be disconnected
  // too. Both pointers then stay null, which is what `connected` reports.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

ManagedScreen::~ManagedScreen() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

std::optional<std::vector<std::uint32_t>> ManagedScreen::cardinals(xcb_window_t window, const char* property) {
  // The 1 asks for the atom only if it exists already, so looking up an unknown property does not
  // create its name on the server.
  const auto atom = reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(property)), property),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
  // Reads at most 1024 values of 32 bits, 4096 bytes; a longer property is cut there.
  const auto value = reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
  if (!value || value->type == XCB_ATOM_NONE || value->format != 32) return std::nullopt;
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
  // The length is in bytes: 16 bytes make four values.
  return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(value.get()) / 4);
}

bool ManagedScreen::windowManagerRuns() {
  const auto check = cardinals(screen_->root, "_NET_SUPPORTING_WM_CHECK");
  return check && !check->empty() && check->front() != XCB_WINDOW_NONE;
}

// Climbs from parent to parent until the next one is the root, because a window manager may nest
// the content several windows deep inside its frame.
std::optional<xcb_window_t> ManagedScreen::frameOf(xcb_window_t window) {
  xcb_window_t current = window;
  while (true) {
    const auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == screen_->root) {
      if (current == window) return std::nullopt;  // not framed
      return current;
    }
    current = tree->parent;
  }
}

void ManagedScreen::watchFraming(xcb_window_t window) {
  watched_ = window;
  framings_ = 0;
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  // No reply is awaited here, so without the flush the request could stay in xcb's buffer and a
  // reparent be missed.
  xcb_flush(connection_);
}

int ManagedScreen::framings() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The top bit only marks events sent by another client; masking it off leaves the event's
    // type.
    if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
      const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
      if (reparent->window == watched_ && reparent->parent != screen_->root) ++framings_;
    }
    std::free(event);
  }
  return framings_;
}

std::optional<QRect> ManagedScreen::outerRect(xcb_window_t window) {
  const auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  const auto origin = reply(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr));
  // The translated origin lies inside the border, so the border is taken off again: origin 10,20
  // with border 1 and size 300x200 gives 9,19 and 302x202.
  if (!geometry || !origin) return std::nullopt;
  const int border = geometry->border_width;
  return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
               geometry->height + 2 * border);
}

std::optional<std::array<std::uint32_t, 4>> ManagedScreen::frameExtents(xcb_window_t window) {
  const auto values = cardinals(window, "_NET_FRAME_EXTENTS");
  if (!values || values->size() != 4) return std::nullopt;
  return std::array<std::uint32_t, 4>{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

std::vector<xcb_window_t> ManagedScreen::clientsOf(std::uint32_t processID) {
  std::vector<xcb_window_t> found;
  for (const std::uint32_t window :
       cardinals(screen_->root, "_NET_CLIENT_LIST").value_or(std::vector<std::uint32_t>{})) {
    const auto pid = cardinals(window, "_NET_WM_PID");
    if (pid && !pid->empty() && pid->front() == processID) found.push_back(window);
  }
  return found;
}

std::optional<QRect> ManagedScreen::workArea() {
  const auto values = cardinals(screen_->root, "_NET_WORKAREA");
  if (!values || values->size() < 4) return std::nullopt;
  return QRect(int((*values)[0]), int((*values)[1]), int((*values)[2]), int((*values)[3]));
}

QRect ManagedScreen::screen() const { return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels); }

QImage ManagedScreen::grabScreen() {
  const QRect whole = screen();
  const auto image = reply(xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 0,
                    static_cast<std::uint16_t>(whole.width()), static_cast<std::uint16_t>(whole.height()), ~0U),
      nullptr));
  // The test server's screen is 24 bits deep, four bytes a pixel.
  if (!image || image->depth != 24) return {};
  const auto bytes = static_cast<qsizetype>(xcb_get_image_data_length(image.get()));
  if (bytes < qsizetype(whole.width()) * whole.height() * 4) return {};
  // The QImage only wraps the reply's memory, which is freed on return; the copy gives the result
  // pixels of its own.
  return QImage(xcb_get_image_data(image.get()), whole.width(), whole.height(), whole.width() * 4, QImage::Format_RGB32)
      .copy();
}

}  // namespace vorna::test
