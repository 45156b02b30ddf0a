// The images compiled into the program: PNG bytes under their names. The
// table is generated at build time (EmbedImages.cmake); only ResourceImages
// reads it.
#ifndef MELVANE_UI_RESOURCES_RESOURCEIMAGETABLE_H
#define MELVANE_UI_RESOURCES_RESOURCEIMAGETABLE_H

#include <cstddef>

struct ResourceImageData {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

extern const ResourceImageData kResourceImages[];
extern const size_t kResourceImageCount;

#endif  // MELVANE_UI_RESOURCES_RESOURCEIMAGETABLE_H
