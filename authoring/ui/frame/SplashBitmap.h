// The splash picture with the program's texts drawn on it.
#ifndef MELVANE_UI_FRAME_SPLASHBITMAP_H
#define MELVANE_UI_FRAME_SPLASHBITMAP_H

#include <wx/bitmap.h>

// "SPLASH_BMP" with its texts, or an invalid bitmap when the image is missing.
wxBitmap BuildSplashBitmap();

#endif  // MELVANE_UI_FRAME_SPLASHBITMAP_H
