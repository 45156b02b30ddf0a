// One row of the convertor's file list: the Standard MIDI File it was added
// as or extracted to, and the XMF file it was added as or converted to.
#ifndef MELVANE_UI_CONVERTOR_MODEL_CONVERTORFILEITEM_H
#define MELVANE_UI_CONVERTOR_MODEL_CONVERTORFILEITEM_H

#include <wx/filename.h>

struct ConvertorFileItem {
  wxFileName smfFile;  // empty for a row added as an XMF file and not extracted
  wxFileName xmfFile;  // empty until the row's song is converted (or added as XMF)

  bool HasSong() const { return smfFile.IsOk(); }
  bool HasXmf() const { return xmfFile.IsOk(); }
};

#endif  // MELVANE_UI_CONVERTOR_MODEL_CONVERTORFILEITEM_H
