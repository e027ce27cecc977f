// Screenshots through Xlib: one connection for the test process, kept open;
// a window gone meanwhile is an error the connection ignores (Xlib's own
// handler would end the process).
#include "tests/support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <mutex>

namespace testsupport {

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

Display* captureDisplay() {
  static std::once_flag once;
  static Display* display = nullptr;
  std::call_once(once, [] {
    XSetErrorHandler(ignoreError);
    display = XOpenDisplay(nullptr);
  });
  return display;
}

// Where a colour's bits lie in a pixel: the shift that brings them down and
// how many there are.
struct TChannel {
  int Shift = 0, Bits = 0;
  explicit TChannel(unsigned long Mask) {
    if (!Mask) return;
    while (!(Mask & 1)) {
      Mask >>= 1;
      ++Shift;
    }
    while (Mask & 1) {
      Mask >>= 1;
      ++Bits;
    }
  }
  std::uint32_t Byte(unsigned long Pixel) const {
    const unsigned long v = (Pixel >> Shift) & ((1ul << Bits) - 1);
    return Bits >= 8 ? static_cast<std::uint32_t>(v >> (Bits - 8)) : static_cast<std::uint32_t>(v << (8 - Bits));
  }
};

}  // namespace

bool CaptureWindow(const std::string& Window, int& Width, int& Height, std::vector<std::uint32_t>& Pixels) {
  Display* display = captureDisplay();
  if (!display) return false;
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  ::Window window = DefaultRootWindow(display);
  if (Window != "root") {
    char* end = nullptr;
    window = std::strtoul(Window.c_str(), &end, 10);
    if (Window.empty() || *end) return false;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width <= 0 || attributes.height <= 0)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image) return false;
  const bool trueColour = image->red_mask && image->green_mask && image->blue_mask;
  if (trueColour) {
    const TChannel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    Width = image->width;
    Height = image->height;
    Pixels.resize(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        Pixels[static_cast<std::size_t>(y) * Width + x] = red.Byte(p) << 16 | green.Byte(p) << 8 | blue.Byte(p);
      }
  }
  XDestroyImage(image);
  return trueColour;
}

}  // namespace testsupport
