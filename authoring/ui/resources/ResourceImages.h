// The program's own images, compiled in and found by name: the player
// buttons ("APP_PLAY", "APP_PLAY_DESABLED", "APP_STOP", "APP_STOP_DESABLED"),
// the toolbar's "APP_BAR_*" and the tree's "TREE_*" images (16 by 16, with
// transparency), "APP_ICON" and "SPLASH_BMP". GUI thread only.
#ifndef MELVANE_UI_RESOURCES_RESOURCEIMAGES_H
#define MELVANE_UI_RESOURCES_RESOURCEIMAGES_H

#include <wx/bitmap.h>

// The image of that name, or an invalid bitmap (IsOk false) when the program
// holds none of that name or its data does not decode.
wxBitmap LoadResourceImage(const char* name);

#endif  // MELVANE_UI_RESOURCES_RESOURCEIMAGES_H
