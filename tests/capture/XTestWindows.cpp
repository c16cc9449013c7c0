/*
 * Makes and changes X windows over one connection, as a separate application would. create() turns
 * a spec into a window, writes its properties and maps it last; the property setters share
 * setCardinals() and setText(), with names resolved through atom(). The methods that change a
 * window's size, stacking, colour or mapping wait in sync(), while create(), destroy() and the
 * property setters leave it to the caller. Apart from connected() and root(), the methods need a
 * working connection.
 */
#include "XTestWindows.hpp"

#include <cstdlib>
#include <vector>

namespace vorna::test {

XTestWindows::XTestWindows(const char* display) {
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    // xcb_connect returns an object even on failure, and it has to be released too. connection_
    // stays null, which is what connected() reports and the destructor checks.
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  root_ = screen->root;
  visual_ = screen->root_visual;
}

XTestWindows::~XTestWindows() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_atom_t XTestWindows::atom(const std::string& name) {
  // The 0 asks the server to create the atom if it does not exist yet. Each call is a round trip,
  // which also sends out the requests buffered before it.
  const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
  const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return result;
}

void XTestWindows::setCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::uint32_t* values,
                                std::uint32_t count) {
  // With format 32 the count is in values, not bytes: four frame extents are passed as 4, not 16.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32, count, values);
}

void XTestWindows::setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
  // With format 8 the length is in bytes and no terminator is added, so zero bytes inside the text
  // are kept.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                      static_cast<std::uint32_t>(text.size()), text.data());
}

void XTestWindows::setWindows(xcb_window_t window, const std::string& property,
                              std::initializer_list<xcb_window_t> values) {
  const std::vector<std::uint32_t> list(values.begin(), values.end());
  setCardinals(window, atom(property), XCB_ATOM_WINDOW, list.data(), static_cast<std::uint32_t>(list.size()));
}

void XTestWindows::setAtoms(xcb_window_t window, const std::string& property,
                            std::initializer_list<std::string> names) {
  std::vector<std::uint32_t> atoms;
  for (const std::string& name : names) atoms.push_back(atom(name));
  setCardinals(window, atom(property), XCB_ATOM_ATOM, atoms.data(), static_cast<std::uint32_t>(atoms.size()));
}

void XTestWindows::destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }

std::optional<std::array<std::int32_t, 4>> XTestWindows::geometry(xcb_window_t window,
                                                                  std::optional<xcb_window_t> reference) {
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  // Translates the window's own corner (0, 0) into the reference's coordinates. A window at (100,
  // 50) on the root, measured against one at (90, 20), gives (10, 30).
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, reference.value_or(root_), 0, 0), nullptr);
  std::optional<std::array<std::int32_t, 4>> result;
  // Both replies are needed, since the window can disappear between the two requests.
  if (size != nullptr && origin != nullptr) {
    result = std::array<std::int32_t, 4>{origin->dst_x, origin->dst_y, size->width, size->height};
  }
  std::free(size);
  std::free(origin);
  return result;
}

std::optional<xcb_window_t> XTestWindows::frame(xcb_window_t window) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
  std::optional<xcb_window_t> result;
  // The root window has no parent, so asking for its frame gives nothing as well.
  if (tree != nullptr && tree->parent != root_ && tree->parent != XCB_WINDOW_NONE) result = tree->parent;
  std::free(tree);
  return result;
}

// Returns without waiting for the last requests: the map may still sit in the connection's buffer
// until sync() or another call that reads a reply. An input-only window takes no background, so
// backgroundPixel must be unset together with inputOnly.
xcb_window_t XTestWindows::create(const TestWindowSpec& spec, std::optional<xcb_window_t> parent) {
  const xcb_window_t window = xcb_generate_id(connection_);
  // Values in the order of their mask bits.
  std::uint32_t mask = XCB_CW_OVERRIDE_REDIRECT;
  std::vector<std::uint32_t> values;
  // The background's bit is lower than override-redirect's and the cursor's is higher, so the
  // values are pushed in exactly this sequence; another order would hand the server the wrong
  // value for each attribute.
  if (spec.backgroundPixel) {
    mask |= XCB_CW_BACK_PIXEL;
    values.push_back(*spec.backgroundPixel);
  }
  values.push_back(spec.overrideRedirect ? 1U : 0U);
  if (spec.invisibleCursor) {
    // A 1 x 1 shape whose mask shows nothing.
    const xcb_pixmap_t empty = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 1, empty, root_, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(connection_);
    const std::uint32_t clear = 0;
    xcb_create_gc(connection_, gc, empty, XCB_GC_FOREGROUND, &clear);
    const xcb_rectangle_t whole{0, 0, 1, 1};
    // A new pixmap's contents are undefined, so its single pixel is cleared explicitly. The pixmap
    // then serves as both source and mask, and a zero mask bit draws nothing.
    xcb_poly_fill_rectangle(connection_, empty, gc, 1, &whole);
    xcb_free_gc(connection_, gc);
    const xcb_cursor_t cursor = xcb_generate_id(connection_);
    xcb_create_cursor(connection_, cursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    // The server allows the pixmap to be freed once the cursor is made; the cursor itself lasts
    // until the connection closes.
    xcb_free_pixmap(connection_, empty);
    mask |= XCB_CW_CURSOR;
    values.push_back(cursor);
  }
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent.value_or(root_), spec.x, spec.y, spec.width,
                    spec.height, 0, spec.inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    spec.inputOnly ? XCB_COPY_FROM_PARENT : visual_, mask, values.data());
  // Properties are written before the window is mapped, so that a window manager finds them when
  // it first handles the window.
  if (spec.netWmName) setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), *spec.netWmName);
  if (spec.wmName) setText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, *spec.wmName);
  if (spec.pid) setCardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, &*spec.pid, 1);
  if (spec.wmClass) {
    // WM_CLASS holds two strings, each ended by a zero byte: "demo" and "Demo" take 10 bytes. The
    // zeros are built with a count because a "\0" literal would append nothing.
    const std::string text = spec.wmClass->first + std::string(1, '\0') + spec.wmClass->second + std::string(1, '\0');
    setText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, text);
  }
  if (spec.windowType) {
    const std::uint32_t type = atom(*spec.windowType);
    setCardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, &type, 1);
  }
  if (spec.frameExtents) {
    setCardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, spec.frameExtents->data(), 4);
  }
  if (spec.minimumSize || spec.maximumSize) {
    // WM_SIZE_HINTS: flags, four unused fields, minimum, maximum, then fields left at zero.
    std::uint32_t hints[18] = {};
    if (spec.minimumSize) {
      hints[0] |= 16;  // PMinSize
      hints[5] = spec.minimumSize->first;
      hints[6] = spec.minimumSize->second;
    }
    if (spec.maximumSize) {
      hints[0] |= 32;  // PMaxSize
      hints[7] = spec.maximumSize->first;
      hints[8] = spec.maximumSize->second;
    }
    setCardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints, 18);
  }
  if (spec.hidden) {
    const std::uint32_t state = atom("_NET_WM_STATE_HIDDEN");
    setCardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, &state, 1);
  }
  if (spec.mapped) xcb_map_window(connection_, window);
  return window;
}

void XTestWindows::resize(xcb_window_t window, std::uint16_t width, std::uint16_t height) {
  const std::uint32_t values[] = {width, height};
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  // The server has handled the request by now, but a window manager that redirects it may apply
  // the new size later, or change it. The same holds for raise() and map().
  sync();
}

void XTestWindows::raise(xcb_window_t window) {
  const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
  sync();
}

void XTestWindows::repaint(xcb_window_t window, std::uint32_t pixel) {
  xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXEL, &pixel);
  // A new background shows only where the window is next cleared, so it is cleared here. Zero
  // width and height reach to the window's far edges, and the first 0 asks for no expose events.
  xcb_clear_area(connection_, 0, window, 0, 0, 0, 0);
  sync();
}

void XTestWindows::unmap(xcb_window_t window) {
  xcb_unmap_window(connection_, window);
  sync();
}

void XTestWindows::map(xcb_window_t window) {
  xcb_map_window(connection_, window);
  sync();
}

std::pair<std::int16_t, std::int16_t> XTestWindows::warpPointer(std::int16_t x, std::int16_t y) {
  std::pair<std::int16_t, std::int16_t> previous{0, 0};
  if (xcb_query_pointer_reply_t* reply =
          xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr)) {
    previous = {reply->root_x, reply->root_y};
    std::free(reply);
  }
  // With no source window the move is unconditional, and (x, y) counts from the root's corner. If
  // the position query failed, the returned pair is (0, 0).
  xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, x, y);
  sync();
  return previous;
}

void XTestWindows::sync() {
  // The server handles a connection's requests in order, so a reply to this small query means that
  // all earlier ones are done. The focus it reports is not used.
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  std::free(reply);
}

}  // namespace vorna::test
