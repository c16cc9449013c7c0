// vorna-screen-painter: covers the whole screen of an X display with a picture that changes at
// every paint, for the recording comparison (bench/compare-with-ffmpeg), and draws any of its
// paints again without a display, so that a recorded frame can be held against the picture it
// was taken of. Each paint carries its own number in its top-left corner, as 16 blocks of
// 32 x 32 pixels (white for a set bit, lowest bit first): a recorded file tells which paint each
// of its frames shows. The screens:
//   noise   a large textured picture at another offset at each paint (a jump, not a scroll, so
//           the encoder finds little to reuse): the worst case, the default
//   text    a page of code-like text (coloured, antialiased glyphs beside line numbers on a
//           dark editor's background) scrolling steadily: a typical screen
//   mixed   a desktop with an editor window whose text scrolls, a still photograph-like
//           picture, a panel playing a panning picture (a video) and a small box crossing it
//
//   vorna-screen-painter [--screen noise|text|mixed] [--fps N] [--seconds N]
//   vorna-screen-painter [--screen ...] --render WIDTHxHEIGHT < NUMBERS > FRAMES
//
// Paints at 40 per second by default (faster than a 30 fps capture, so that every capture
// finds a paint it has not seen), until killed or for the given seconds. Uses DISPLAY. The
// painter's window shows no pointer, so that a recorder that draws the pointer draws nothing.
// --render reads paint numbers (one a line) and writes each paint, as the painter shows it on a
// screen of that size, as raw BGRA (bgr0) pixels, without an X display.

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 32;
constexpr int kBits = 16;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xffffff;

std::uint32_t hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

std::uint32_t rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 |
         static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// A picture in memory, 0x00RRGGBB a pixel (what a 24-bit X server's ZPixmap holds).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  Picture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A texture with detail at several scales: cells of 8 and 64 pixels with random colours, and
// fine noise.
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

Picture noiseTexture(int width, int height) {
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.at(x, y) = texel(x, y);
  return p;
}

// A photograph's fine texture at (x, y): from -6 to 6, smooth over a few pixels (random values
// every 4 pixels, interpolated).
double grainAt(int x, int y, std::uint32_t seed) {
  const auto value = [seed](int gx, int gy) {
    return static_cast<double>(hash(static_cast<std::uint32_t>(gx * 7919 + gy * 104729) + seed) % 13) - 6;
  };
  const int gx = x / 4, gy = y / 4;
  const double fx = (x % 4) / 4.0, fy = (y % 4) / 4.0;
  const double top = value(gx, gy) * (1 - fx) + value(gx + 1, gy) * fx;
  const double bottom = value(gx, gy + 1) * (1 - fx) + value(gx + 1, gy + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

// A photograph-like picture: smooth shapes of light and colour with a fine texture.
Picture photograph(int width, int height, std::uint32_t seed) {
  Picture p(width, height);
  struct Blob {
    double x, y, radius;
    double r, g, b;
  };
  std::vector<Blob> blobs;
  for (std::uint32_t i = 0; i < 14; ++i) {
    const std::uint32_t h = hash(seed * 131 + i);
    blobs.push_back(Blob{(h & 0xff) / 255.0 * width, ((h >> 8) & 0xff) / 255.0 * height,
                         (0.15 + ((h >> 16) & 0xff) / 255.0 * 0.35) * std::max(width, height),
                         static_cast<double>(hash(h) & 0xff), static_cast<double>(hash(h + 1) & 0xff),
                         static_cast<double>(hash(h + 2) & 0xff)});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double r = 40 + 60.0 * y / height, g = 60 + 40.0 * x / width, b = 90, weight = 1;
      for (const Blob& blob : blobs) {
        const double dx = (x - blob.x) / blob.radius, dy = (y - blob.y) / blob.radius;
        const double w = std::exp(-3 * (dx * dx + dy * dy)) * 2;
        r += blob.r * w;
        g += blob.g * w;
        b += blob.b * w;
        weight += w;
      }
      const int grain = static_cast<int>(std::lround(grainAt(x, y, seed)));
      p.at(x, y) = rgb(static_cast<int>(r / weight) + grain, static_cast<int>(g / weight) + grain,
                       static_cast<int>(b / weight) + grain);
    }
  }
  return p;
}

// Glyph coverage (0-255) of a character cell, from a few strokes drawn with smooth edges, as a
// font's antialiased glyphs look: a different shape for each of 64 characters.
class Glyphs {
 public:
  explicit Glyphs(int scale) : width_(8 * scale), height_(17 * scale), cover_(64) {
    for (int c = 0; c < 64; ++c) {
      std::vector<std::uint8_t>& cell = cover_[static_cast<std::size_t>(c)];
      cell.assign(static_cast<std::size_t>(width_) * height_, 0);
      const std::uint32_t h = hash(static_cast<std::uint32_t>(c) * 2654435761U + 5);
      const bool tall = (h & 3) == 0;  // an ascender, as in b, d, k, l
      const double top = tall ? 3 : 6, bottom = 13;
      struct Stroke {
        double x0, y0, x1, y1;
      };
      std::vector<Stroke> strokes;
      const int count = 2 + static_cast<int>((h >> 2) % 3);
      for (int s = 0; s < count; ++s) {
        const std::uint32_t k = hash(h + static_cast<std::uint32_t>(s) * 977);
        const double xs[] = {1.5, 4, 6.5};
        const double ys[] = {top, (top + bottom) / 2, bottom};
        strokes.push_back(Stroke{xs[k % 3], ys[(k >> 2) % 3], xs[(k >> 4) % 3], ys[(k >> 6) % 3]});
        if (strokes.back().x0 == strokes.back().x1 && strokes.back().y0 == strokes.back().y1)
          strokes.back().y1 = bottom;
      }
      // 4 x 4 samples a pixel, a stroke 1.1 pixels wide.
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          int inside = 0;
          for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
              const double px = (x + (sx + 0.5) / 4) / scale, py = (y + (sy + 0.5) / 4) / scale;
              for (const Stroke& st : strokes) {
                const double vx = st.x1 - st.x0, vy = st.y1 - st.y0;
                const double length2 = vx * vx + vy * vy;
                const double t =
                    length2 > 0 ? std::clamp(((px - st.x0) * vx + (py - st.y0) * vy) / length2, 0.0, 1.0) : 0;
                const double dx = px - (st.x0 + t * vx), dy = py - (st.y0 + t * vy);
                if (dx * dx + dy * dy <= 0.55 * 0.55) {
                  ++inside;
                  break;
                }
              }
            }
          }
          cell[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(inside * 255 / 16);
        }
      }
    }
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws character `c` (0-63) in `colour` over `page`'s pixels at (x, y).
  void draw(Picture& page, int c, int x, int y, std::uint32_t colour) const {
    const std::vector<std::uint8_t>& cell = cover_[static_cast<std::size_t>(c & 63)];
    for (int gy = 0; gy < height_ && y + gy < page.height; ++gy) {
      for (int gx = 0; gx < width_ && x + gx < page.width; ++gx) {
        const int a = cell[static_cast<std::size_t>(gy) * width_ + gx];
        if (a == 0) continue;
        std::uint32_t& pixel = page.at(x + gx, y + gy);
        int channels[3];
        for (int ch = 0; ch < 3; ++ch) {
          const int under = static_cast<int>((pixel >> (8 * ch)) & 0xff);
          const int over = static_cast<int>((colour >> (8 * ch)) & 0xff);
          channels[ch] = (under * (255 - a) + over * a + 127) / 255;
        }
        pixel = rgb(channels[2], channels[1], channels[0]);
      }
    }
  }

 private:
  int width_;
  int height_;
  std::vector<std::vector<std::uint8_t>> cover_;
};

// A page of source code as an editor shows it: line numbers in a gutter, indented lines of
// words coloured as keywords, names, strings and comments, some lines empty. `columns` wide,
// `lines` long, on a dark background.
Picture codePage(const Glyphs& glyphs, int width, int lines, std::uint32_t seed) {
  const std::uint32_t background = rgb(30, 31, 36);
  const std::uint32_t gutter = rgb(38, 39, 45);
  const std::array<std::uint32_t, 5> colours{rgb(212, 212, 212), rgb(86, 156, 214), rgb(206, 145, 120),
                                             rgb(106, 153, 85), rgb(220, 220, 170)};
  const int cw = glyphs.width(), lh = glyphs.height() + glyphs.height() / 6;
  Picture page(width, lines * lh, background);
  const int gutterWidth = 6 * cw;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < gutterWidth; ++x) page.at(x, y) = gutter;
  int indent = 0;
  for (int line = 0; line < lines; ++line) {
    const int top = line * lh + (lh - glyphs.height()) / 2;
    // The line's number, right-aligned in the gutter.
    std::string number = std::to_string(line + 1);
    for (std::size_t i = 0; i < number.size(); ++i) {
      glyphs.draw(page, number[i] - '0', gutterWidth - cw * static_cast<int>(number.size() - i + 1), top,
                  rgb(110, 118, 129));
    }
    const std::uint32_t h = hash(seed * 7919 + static_cast<std::uint32_t>(line));
    if (h % 9 == 0) continue;  // an empty line
    indent = std::clamp(indent + static_cast<int>((h >> 4) % 3) - 1, 0, 5);
    const bool comment = (h >> 8) % 7 == 0;
    int column = 4 * indent;
    const int length = 12 + static_cast<int>((h >> 12) % 70);
    int word = 0;
    while (column < length) {
      const std::uint32_t w = hash(h + static_cast<std::uint32_t>(word++) * 31);
      const int letters = 2 + static_cast<int>(w % 10);
      const std::uint32_t colour = comment ? colours[3] : colours[word == 1 ? 1 : (w >> 8) % 5 == 3 ? 0 : (w >> 8) % 5];
      for (int i = 0; i < letters && column < length; ++i, ++column) {
        glyphs.draw(page, 10 + static_cast<int>(hash(w + static_cast<std::uint32_t>(i)) % 54),
                    gutterWidth + cw + column * cw, top, colour);
      }
      ++column;  // a space
    }
  }
  return page;
}

// Where a paint puts its pixels: the X server's pixmaps and window, or a picture in memory.
// Both take the same two operations, which neither blends nor scales, so that both show the
// same pixels.
class Surface {
 public:
  virtual ~Surface() = default;
  // Copies `w` x `h` pixels of source picture `source` at (sx, sy) to (dx, dy).
  virtual void copy(int source, int sx, int sy, int dx, int dy, int w, int h) = 0;
  virtual void fill(std::uint32_t colour, int x, int y, int w, int h) = 0;
};

// One screen: its pictures, made once, and what a paint draws with them.
class Screen {
 public:
  virtual ~Screen() = default;
  const std::vector<Picture>& sources() const { return sources_; }
  virtual void paint(Surface& surface, std::uint32_t number) const = 0;

 protected:
  std::vector<Picture> sources_;
};

class NoiseScreen : public Screen {
 public:
  static constexpr int kMargin = 256;  // the texture is this much larger than the screen each way
  NoiseScreen(int width, int height) : width_(width), height_(height) {
    sources_.push_back(noiseTexture(width + kMargin, height + kMargin));
  }
  void paint(Surface& surface, std::uint32_t number) const override {
    const std::uint32_t jump = hash(number + 1);
    surface.copy(0, static_cast<int>(jump % kMargin), static_cast<int>((jump >> 8) % kMargin), 0, 0, width_, height_);
  }

 private:
  int width_, height_;
};

// Draws rows [offset, offset + h) of a page `pageHeight` rows high (read round and round) at
// (dx, dy), `w` wide.
void scrolledPage(Surface& surface, int source, int pageHeight, int offset, int dx, int dy, int w, int h) {
  offset %= pageHeight;
  const int first = std::min(h, pageHeight - offset);
  surface.copy(source, 0, offset, dx, dy, w, first);
  if (first < h) surface.copy(source, 0, 0, dx, dy + first, w, h - first);
}

class TextScreen : public Screen {
 public:
  TextScreen(int width, int height) : width_(width), height_(height), scale_(std::max(1, height / 1080)) {
    const Glyphs glyphs(scale_);
    sources_.push_back(codePage(glyphs, width, 2 * height / (glyphs.height() * 7 / 6) + 1, 1));
  }
  // Scrolls by 3 rows a paint at 1080 (120 a second at 40 paints a second: a page read as it
  // scrolls), by as many more as the text is larger.
  void paint(Surface& surface, std::uint32_t number) const override {
    scrolledPage(surface, 0, sources_[0].height, static_cast<int>(number) * 3 * scale_, 0, 0, width_, height_);
  }

 private:
  int width_, height_, scale_;
};

class MixedScreen : public Screen {
 public:
  MixedScreen(int width, int height) : width_(width), height_(height), scale_(std::max(1, height / 1080)) {
    const Glyphs glyphs(scale_);
    // 0: the desktop, 1: the editor's page, 2: the photograph, 3: the video's picture.
    Picture desktop(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) desktop.at(x, y) = rgb(40 + 50 * y / height, 70 + 30 * x / width, 110);
    sources_.push_back(std::move(desktop));
    editor_ = Box{width / 24, height / 10, width * 11 / 20, height * 4 / 5};
    sources_.push_back(codePage(glyphs, editor_.w, 2 * editor_.h / (glyphs.height() * 7 / 6) + 1, 2));
    photo_ = Box{width * 5 / 8, height / 10, width * 1 / 3, height * 3 / 8};
    sources_.push_back(photograph(photo_.w, photo_.h, 3));
    video_ = Box{width * 5 / 8, height * 9 / 16, width * 1 / 3, height * 1 / 3};
    sources_.push_back(photograph(video_.w * 2, video_.h, 4));
  }
  void paint(Surface& surface, std::uint32_t number) const override {
    const int n = static_cast<int>(number);
    const int bar = 28 * scale_;
    surface.copy(0, 0, 0, 0, 0, width_, height_);
    // The editor: a title bar, its page scrolling by a row a paint.
    surface.fill(rgb(60, 63, 65), editor_.x, editor_.y - bar, editor_.w, bar);
    surface.fill(rgb(200, 80, 70), editor_.x + bar / 3, editor_.y - bar * 2 / 3, bar / 3, bar / 3);
    scrolledPage(surface, 1, sources_[1].height, n * scale_, editor_.x, editor_.y, editor_.w, editor_.h);
    // The photograph, still, in a frame.
    surface.fill(rgb(60, 63, 65), photo_.x, photo_.y - bar, photo_.w, bar);
    surface.copy(2, 0, 0, photo_.x, photo_.y, photo_.w, photo_.h);
    // The video: its picture panning back and forth, and a box crossing it.
    surface.fill(kBlack, video_.x, video_.y - bar, video_.w, bar);
    const int period = 2 * video_.w;
    const int phase = (n * 2 * scale_) % period;
    surface.copy(3, phase < video_.w ? phase : period - phase, 0, video_.x, video_.y, video_.w, video_.h);
    const int box = 40 * scale_;
    const int travel = video_.w - box;
    const int at = (n * 5 * scale_) % (2 * travel);
    surface.fill(rgb(250, 200, 40), video_.x + (at < travel ? at : 2 * travel - at), video_.y + video_.h / 2 - box / 2,
                 box, box);
  }

 private:
  struct Box {
    int x, y, w, h;
  };
  int width_, height_, scale_;
  Box editor_{}, photo_{}, video_{};
};

std::unique_ptr<Screen> makeScreen(std::string_view name, int width, int height) {
  if (name == "noise") return std::make_unique<NoiseScreen>(width, height);
  if (name == "text") return std::make_unique<TextScreen>(width, height);
  if (name == "mixed") return std::make_unique<MixedScreen>(width, height);
  return nullptr;
}

// A paint: the screen's picture, then its number over it: black behind every block, white
// where a bit is set.
void paintNumbered(const Screen& screen, Surface& surface, std::uint32_t number) {
  screen.paint(surface, number);
  surface.fill(kBlack, 0, 0, kBlock * kBits, kBlock);
  for (int bit = 0; bit < kBits; ++bit) {
    if (((number & 0xffffU) >> bit) & 1U) surface.fill(kWhite, bit * kBlock, 0, kBlock, kBlock);
  }
}

class MemorySurface : public Surface {
 public:
  MemorySurface(const Screen& screen, int width, int height) : screen_(screen), out_(width, height) {}
  void copy(int source, int sx, int sy, int dx, int dy, int w, int h) override {
    const Picture& from = screen_.sources()[static_cast<std::size_t>(source)];
    for (int y = 0; y < h; ++y) {
      if (dy + y < 0 || dy + y >= out_.height || sy + y >= from.height) continue;
      const int width = std::min({w, from.width - sx, out_.width - dx});
      std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(sy + y) * from.width + sx, width,
                  out_.pixels.begin() + static_cast<std::ptrdiff_t>(dy + y) * out_.width + dx);
    }
  }
  void fill(std::uint32_t colour, int x, int y, int w, int h) override {
    for (int row = std::max(0, y); row < std::min(out_.height, y + h); ++row) {
      for (int column = std::max(0, x); column < std::min(out_.width, x + w); ++column) out_.at(column, row) = colour;
    }
  }
  const Picture& picture() const { return out_; }

 private:
  const Screen& screen_;
  Picture out_;
};

class XcbSurface : public Surface {
 public:
  XcbSurface(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, const Screen& content)
      : c_(c), depth_(screen->root_depth) {
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window, 0, nullptr);
    for (const Picture& picture : content.sources()) sources_.push_back(upload(window, picture));
    back_ = xcb_generate_id(c);
    xcb_create_pixmap(c, depth_, back_, window, static_cast<std::uint16_t>(screen->width_in_pixels),
                      static_cast<std::uint16_t>(screen->height_in_pixels));
  }
  void copy(int source, int sx, int sy, int dx, int dy, int w, int h) override {
    xcb_copy_area(c_, sources_[static_cast<std::size_t>(source)], back_, gc_, static_cast<std::int16_t>(sx),
                  static_cast<std::int16_t>(sy), static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy),
                  static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  }
  void fill(std::uint32_t colour, int x, int y, int w, int h) override {
    const std::uint32_t values[] = {colour};
    xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t r{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                            static_cast<std::uint16_t>(h)};
    xcb_poly_fill_rectangle(c_, back_, gc_, 1, &r);
  }
  // Composed off screen and shown with one request, which the server carries out whole: a grab
  // never sees a picture without its number.
  void show(xcb_window_t window, int width, int height) {
    xcb_copy_area(c_, back_, window, gc_, 0, 0, 0, 0, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height));
  }

 private:
  // Uploaded in bands that fit one request.
  xcb_pixmap_t upload(xcb_window_t window, const Picture& picture) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, pixmap, window, static_cast<std::uint16_t>(picture.width),
                      static_cast<std::uint16_t>(picture.height));
    const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4 - 64;
    const int bandRows = std::max<int>(1, static_cast<int>(maxBytes / (static_cast<std::size_t>(picture.width) * 4)));
    for (int top = 0; top < picture.height; top += bandRows) {
      const int rows = std::min(bandRows, picture.height - top);
      xcb_put_image(
          c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc_, static_cast<std::uint16_t>(picture.width),
          static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, depth_,
          static_cast<std::uint32_t>(rows) * picture.width * 4,
          reinterpret_cast<const std::uint8_t*>(picture.pixels.data() + static_cast<std::size_t>(top) * picture.width));
    }
    return pixmap;
  }

  xcb_connection_t* c_;
  std::uint8_t depth_;
  xcb_gcontext_t gc_;
  xcb_pixmap_t back_;
  std::vector<xcb_pixmap_t> sources_;
};

int usage() {
  std::fprintf(stderr,
               "usage: vorna-screen-painter [--screen noise|text|mixed] [--fps N] [--seconds N]\n"
               "       vorna-screen-painter [--screen noise|text|mixed] --render WIDTHxHEIGHT < NUMBERS > FRAMES\n");
  return 2;
}

int render(std::string_view screenName, int width, int height) {
  const std::unique_ptr<Screen> screen = makeScreen(screenName, width, height);
  if (!screen) return usage();
  MemorySurface surface(*screen, width, height);
  std::uint32_t number = 0;
  while (std::cin >> number) {
    paintNumbered(*screen, surface, number);
    const Picture& out = surface.picture();
    if (std::fwrite(out.pixels.data(), 4, out.pixels.size(), stdout) != out.pixels.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int fps = 40;
  double seconds = 0;
  std::string screenName = "noise";
  int renderWidth = 0, renderHeight = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fps" && i + 1 < argc) {
      fps = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (argument == "--screen" && i + 1 < argc) {
      screenName = argv[++i];
    } else if (argument == "--render" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &renderWidth, &renderHeight) != 2 || renderWidth < kBlock * kBits ||
          renderHeight < kBlock)
        return usage();
    } else {
      return usage();
    }
  }
  if (renderWidth > 0) return render(screenName, renderWidth, renderHeight);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "vorna-screen-painter: no X display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int width = screen->width_in_pixels;
  const int height = screen->height_in_pixels;
  const std::unique_ptr<Screen> content = makeScreen(screenName, width, height);
  if (!content) return usage();

  // A pointer of no pixels over the window.
  const xcb_pixmap_t empty = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, empty, screen->root, 1, 1);
  const xcb_cursor_t noPointer = xcb_generate_id(c);
  xcb_create_cursor(c, noPointer, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t windowValues[] = {screen->black_pixel, 1, noPointer};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, windowValues);
  xcb_map_window(c, window);
  XcbSurface surface(c, screen, window, *content);
  xcb_flush(c);

  const auto period = std::chrono::microseconds(1'000'000 / fps);
  const auto began = std::chrono::steady_clock::now();
  auto next = began;
  for (std::uint32_t paint = 0;; ++paint) {
    if (seconds > 0 && std::chrono::steady_clock::now() - began >= std::chrono::duration<double>(seconds)) break;
    paintNumbered(*content, surface, paint);
    surface.show(window, width, height);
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
