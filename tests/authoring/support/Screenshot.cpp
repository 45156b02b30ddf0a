// Screen pictures read from the X server itself: the toolkit's screen DC can
// hand back an earlier picture once another top-level window has been shown
// in the process.
#include "Screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// One colour channel of an X pixel, from the visual's mask (8 bits each).
unsigned char ScreenChannel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  return static_cast<unsigned char>((pixel & mask) >> __builtin_ctzl(mask));
}

}  // namespace

wxImage ScreenImage(const wxRect& rect) {
  wxImage image(rect.width, rect.height);  // black
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return image;
  const wxRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                      DisplayHeight(display, DefaultScreen(display)));
  const wxRect shown = rect.Intersect(screen);
  if (!shown.IsEmpty()) {
    XImage* picture = XGetImage(display, DefaultRootWindow(display), shown.x, shown.y, shown.width,
                                shown.height, AllPlanes, ZPixmap);
    for (int y = 0; picture != nullptr && y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const unsigned long pixel = XGetPixel(picture, x, y);
        image.SetRGB(
            shown.x - rect.x + x, shown.y - rect.y + y, ScreenChannel(pixel, picture->red_mask),
            ScreenChannel(pixel, picture->green_mask), ScreenChannel(pixel, picture->blue_mask));
      }
    }
    if (picture != nullptr) XDestroyImage(picture);
  }
  XCloseDisplay(display);
  return image;
}
