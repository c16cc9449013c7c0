// vorna-screen-painter: covers the whole screen of an X display with a detailed picture that
// changes at every paint, for the recording comparison (bench/compare-with-ffmpeg): what a
// recorder must keep up with when every frame is new. Each paint shows a large textured
// picture at another offset (a jump, not a scroll, so the encoder finds little to reuse) and,
// in its top-left corner, its own number as 16 blocks of 32 x 32 pixels (white for a set
// bit, lowest bit first), so that a recorded file tells which paint each of its frames shows.
//
//   vorna-screen-painter [--fps N] [--seconds N]
//
// Paints at 40 per second by default (faster than a 30 fps capture, so that every capture
// finds a paint it has not seen), until killed or for the given seconds. Uses DISPLAY.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kMargin = 256;  // the texture is this much larger than the screen each way
constexpr int kBlock = 32;
constexpr int kBits = 16;

std::uint32_t hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A texture with detail at several scales: cells of 8 and 64 pixels with random colours,
// and fine noise.
std::uint32_t texel(int x, int y) {
  const std::uint32_t coarse = hash(static_cast<std::uint32_t>((x / 64) * 7919 + (y / 64) * 104729));
  const std::uint32_t fine = hash(static_cast<std::uint32_t>((x / 8) * 31337 + (y / 8) * 7331 + 17));
  const std::uint32_t noise = hash(static_cast<std::uint32_t>(x * 2654435761U + y * 40503U));
  std::uint32_t pixel = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int value = static_cast<int>((coarse >> (8 * channel)) & 0xff) / 2 +
                      static_cast<int>((fine >> (8 * channel)) & 0xff) / 3 +
                      static_cast<int>((noise >> (8 * channel)) & 0x1f);
    pixel |= static_cast<std::uint32_t>(std::min(255, value)) << (8 * channel);
  }
  return pixel;
}

}  // namespace

int main(int argc, char** argv) {
  int fps = 40;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fps" && i + 1 < argc) {
      fps = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: vorna-screen-painter [--fps N] [--seconds N]\n");
      return 2;
    }
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "vorna-screen-painter: no X display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int width = screen->width_in_pixels;
  const int height = screen->height_in_pixels;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t windowValues[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, windowValues);
  xcb_map_window(c, window);

  const int textureWidth = width + kMargin;
  const int textureHeight = height + kMargin;
  const xcb_pixmap_t texture = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, texture, window, static_cast<std::uint16_t>(textureWidth),
                    static_cast<std::uint16_t>(textureHeight));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  // Uploaded in bands that fit one request.
  const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
  const int bandRows = std::max<int>(1, static_cast<int>(maxBytes / (static_cast<std::size_t>(textureWidth) * 4)));
  std::vector<std::uint32_t> band(static_cast<std::size_t>(textureWidth) * bandRows);
  for (int top = 0; top < textureHeight; top += bandRows) {
    const int rows = std::min(bandRows, textureHeight - top);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < textureWidth; ++x) band[static_cast<std::size_t>(y) * textureWidth + x] = texel(x, top + y);
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, texture, gc, static_cast<std::uint16_t>(textureWidth),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, screen->root_depth,
                  static_cast<std::uint32_t>(rows) * textureWidth * 4,
                  reinterpret_cast<const std::uint8_t*>(band.data()));
  }
  const xcb_pixmap_t back = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, back, window, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height));
  xcb_flush(c);

  const auto period = std::chrono::microseconds(1'000'000 / fps);
  const auto began = std::chrono::steady_clock::now();
  auto next = began;
  for (std::uint32_t paint = 0;; ++paint) {
    if (seconds > 0 && std::chrono::steady_clock::now() - began >= std::chrono::duration<double>(seconds)) break;
    const std::uint32_t jump = hash(paint + 1);
    const auto dx = static_cast<std::int16_t>(jump % kMargin);
    const auto dy = static_cast<std::int16_t>((jump >> 8) % kMargin);
    // Composed off screen and shown with one request, which the server carries out whole:
    // a grab never sees the picture without its number.
    xcb_copy_area(c, texture, back, gc, dx, dy, 0, 0, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height));
    // The number: black behind every block, white where a bit is set.
    const std::uint32_t black[] = {screen->black_pixel};
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, black);
    const xcb_rectangle_t strip{0, 0, kBlock * kBits, kBlock};
    xcb_poly_fill_rectangle(c, back, gc, 1, &strip);
    std::vector<xcb_rectangle_t> set;
    for (int bit = 0; bit < kBits; ++bit) {
      if (((paint & 0xffffU) >> bit) & 1U) set.push_back({static_cast<std::int16_t>(bit * kBlock), 0, kBlock, kBlock});
    }
    const std::uint32_t white[] = {screen->white_pixel};
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, white);
    if (!set.empty()) xcb_poly_fill_rectangle(c, back, gc, static_cast<std::uint32_t>(set.size()), set.data());
    xcb_copy_area(c, back, window, gc, 0, 0, 0, 0, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height));
    // A round trip: the paint is done before the next is timed.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (xcb_connection_has_error(c)) return 1;
    next += period;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  xcb_disconnect(c);
  return 0;
}
