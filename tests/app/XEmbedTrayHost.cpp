/*
 * Speaks the system tray and XEmbed protocols over its own raw XCB connection. The constructor
 * creates the strip window, takes the tray selection, announces itself, then hooks the
 * connection's socket to the Qt event loop. From then on readEvents() turns server events into
 * dock() and undock() calls, which keep the list of icon windows and their places in the strip in
 * step. The geometry and pixel queries wait for a server reply, while clicks are only queued and
 * flushed.
 */
#include "XEmbedTrayHost.hpp"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorna::test {
namespace {

constexpr std::uint32_t kRequestDock = 0;
constexpr std::uint32_t kEmbeddedNotify = 0;
// Room for eight icons: 8 * 22 = 176 pixels, so on a screen 1280 pixels wide the strip starts at x
// = 1104.
constexpr int kStripWidth = 8 * XEmbedTrayHost::kIconSize;

// XCB allocates replies with malloc and leaves them to the caller, hence free as the deleter; it
// is not called for a null reply.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

// Blocks for a round trip to the server. The 0 argument (only_if_exists) has the server create a
// name it does not know yet, so only a failed request gives XCB_ATOM_NONE.
xcb_atom_t XEmbedTrayHost::atom(const char* name) const {
  ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

XEmbedTrayHost::XEmbedTrayHost() {
  connection_ = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even on failure, which the destructor still has to release.
  // Leaving here keeps manager_ at 0, which is what isRunning() reports.
  if (xcb_connection_has_error(connection_)) return;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;

  manager_ = xcb_generate_id(connection_);
  // The values must follow the order of the mask bits, lowest first: background,
  // override-redirect, event mask. Override-redirect keeps a window manager from moving or framing
  // the strip, and the substructure mask reports what happens to the icons inside it.
  const std::uint32_t values[] = {0x202020, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, manager_, screen_->root,
                    static_cast<std::int16_t>(screen_->width_in_pixels - kStripWidth), 0, kStripWidth, kIconSize, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  const std::uint32_t horizontal = 0;
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, manager_, atom("_NET_SYSTEM_TRAY_ORIENTATION"),
                      XCB_ATOM_CARDINAL, 32, 1, &horizontal);
  xcb_map_window(connection_, manager_);

  const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
  opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
  // Ownership is requested before the MANAGER message goes out, so that a client reacting to it
  // finds an owner to send its dock request to.
  xcb_set_selection_owner(connection_, manager_, selection, XCB_CURRENT_TIME);

  xcb_client_message_event_t announce{};
  announce.response_type = XCB_CLIENT_MESSAGE;
  announce.format = 32;
  announce.window = screen_->root;
  announce.type = atom("MANAGER");
  announce.data.data32[0] = XCB_CURRENT_TIME;
  announce.data.data32[1] = selection;
  announce.data.data32[2] = manager_;
  xcb_send_event(connection_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&announce));
  xcb_flush(connection_);

  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

XEmbedTrayHost::~XEmbedTrayHost() {
  // The notifier watches the connection's descriptor, so it has to go before the disconnect closes
  // that descriptor.
  notifier_.reset();
  // Closing the connection destroys the strip; docked icons go back to the root window.
  if (connection_) xcb_disconnect(connection_);
}

void XEmbedTrayHost::readEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The top bit marks events made with SendEvent, as dock requests are: a client message then
    // arrives as 161, and 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
    switch (event->response_type & 0x7f) {
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == opcode_ && message->data.data32[1] == kRequestDock) dock(message->data.data32[2]);
        break;
      }
      case XCB_DESTROY_NOTIFY:
        undock(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
      case XCB_UNMAP_NOTIFY:
        undock(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
        break;
      case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        // The reparenting that dock() asks for is reported here too; only a move to another parent
        // means the icon has left.
        if (reparent->parent != manager_) undock(reparent->window);
        break;
      }
      default:
        break;
    }
    std::free(event);
  }
}

void XEmbedTrayHost::dock(xcb_window_t icon) {
  if (std::find(icons_.begin(), icons_.end(), icon) != icons_.end()) return;
  // Taken before the icon is added, so the count is its index: the third icon gets 2 * 22 = 44.
  const auto x = static_cast<std::int16_t>(icons_.size() * kIconSize);
  icons_.push_back(icon);
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, icon, XCB_CW_EVENT_MASK, &mask);
  xcb_reparent_window(connection_, icon, manager_, x, 0);
  const std::uint32_t size[] = {kIconSize, kIconSize};
  xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_map_window(connection_, icon);

  xcb_client_message_event_t embedded{};
  embedded.response_type = XCB_CLIENT_MESSAGE;
  embedded.format = 32;
  embedded.window = icon;
  embedded.type = atom("_XEMBED");
  embedded.data.data32[0] = XCB_CURRENT_TIME;
  embedded.data.data32[1] = kEmbeddedNotify;
  embedded.data.data32[3] = manager_;
  embedded.data.data32[4] = 0;
  // With an empty event mask the server delivers the event to the client that created the icon
  // window.
  xcb_send_event(connection_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&embedded));
  xcb_flush(connection_);
}

void XEmbedTrayHost::undock(xcb_window_t icon) {
  const auto it = std::find(icons_.begin(), icons_.end(), icon);
  // One departure can be reported more than once, for example as an unmap and then a destroy, so
  // an unknown window is ignored.
  if (it == icons_.end()) return;
  icons_.erase(it);
  // The icons left close up, so each one's place stays where the strip shows it.
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    const std::uint32_t x = static_cast<std::uint32_t>(i * kIconSize);
    xcb_configure_window(connection_, icons_[i], XCB_CONFIG_WINDOW_X, &x);
  }
  xcb_flush(connection_);
}

// Drains the queue itself because waiting for a reply can already have moved events off the
// socket, where the notifier no longer sees them. The reference is to the live list, which later
// events change.
const std::vector<xcb_window_t>& XEmbedTrayHost::icons() {
  readEvents();
  return icons_;
}

// Only the position comes from the server; the size is the fixed icon size. A failed request gives
// a null rectangle.
QRect XEmbedTrayHost::iconGeometry(xcb_window_t icon) const {
  ReplyPtr<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, icon, screen_->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!at) return {};
  return {at->dst_x, at->dst_y, kIconSize, kIconSize};
}

QColor XEmbedTrayHost::iconPixel(xcb_window_t icon, QPoint at) const {
  ReplyPtr<xcb_get_image_reply_t> image(
      xcb_get_image_reply(connection_,
                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, icon, static_cast<std::int16_t>(at.x()),
                                        static_cast<std::int16_t>(at.y()), 1, 1, ~0u),
                          nullptr),
      &std::free);
  if (!image || xcb_get_image_data_length(image.get()) < 3) return {};
  const std::uint8_t* data = xcb_get_image_data(image.get());
  // 24-bit TrueColor in the server's byte order (little endian here): blue, green, red.
  return QColor(data[2], data[1], data[0]);
}

// The button events carry no position and act wherever the pointer is, so the motion must come
// first. Returning does not mean that the icon's client has handled the click.
void XEmbedTrayHost::click(QPoint screenPoint, int button) const {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                      static_cast<std::int16_t>(screenPoint.x()), static_cast<std::int16_t>(screenPoint.y()), 0);
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  xcb_flush(connection_);
}

}  // namespace vorna::test
