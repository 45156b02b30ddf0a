#include "resources/ResourceImages.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>

#include "resources/ResourceImageTable.h"

namespace {

const ResourceImageData* FindResourceImage(const char* name) {
  for (size_t i = 0; i < kResourceImageCount; ++i) {
    if (std::strcmp(kResourceImages[i].name, name) == 0) return &kResourceImages[i];
  }
  return nullptr;
}

}  // namespace

wxBitmap LoadResourceImage(const char* name) {
  const ResourceImageData* data = name != nullptr ? FindResourceImage(name) : nullptr;
  if (data == nullptr) return wxBitmap();
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(data->bytes, data->size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxBitmap();
  return wxBitmap(image);
}
