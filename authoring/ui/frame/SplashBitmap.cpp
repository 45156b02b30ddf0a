#include "frame/SplashBitmap.h"

#include <wx/dcmemory.h>
#include <wx/font.h>

#include "resources/ResourceImages.h"

namespace {

void DrawCentred(wxDC& dc, const wxString& text, int width, int y) {
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (width - extent.x) / 2, y);
}

}  // namespace

wxBitmap BuildSplashBitmap() {
  wxBitmap bitmap = LoadResourceImage("SPLASH_BMP");
  if (!bitmap.IsOk()) return bitmap;
  const int width = bitmap.GetWidth();
  const int height = bitmap.GetHeight();
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  dc.SetTextForeground(*wxBLACK);
  DrawCentred(dc, wxGetTranslation("mXMF Authoring tool optimized for handsets"), width,
              height - 90);
  DrawCentred(dc, wxString::FromUTF8("incorporating VIRELCO\xE2\x80\x99s Tesk\xC2\xAE software"),
              width, height - 75);
  dc.SetTextForeground(wxColour(100, 100, 100));
  DrawCentred(dc, wxString::Format(wxGetTranslation("version %s "), "V1.0 build 90"), width,
              height - 40);
  DrawCentred(dc, wxString::FromUTF8("Copyright \xC2\xA9 2026 Quenbrook"), width, height - 25);
  dc.DrawText(wxString::FromUTF8("Tesk\xC2\xAE is a trademark of VIRELCO."), 22, 62);
  dc.DrawText(wxGetTranslation("Other names are trademarks of their owners."), 15, 73);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}
