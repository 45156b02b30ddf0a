// One job of the XMF convertor: which Standard MIDI File and DLS file become
// which XMF file, with what metadata and optimisations. Filled by the caller
// and read by BuildXmf. Texts are UTF-8 bytes; an empty title, copyright or
// comment leaves that item out of the file.
#ifndef MELVANE_CORE_XMF_XMFCONVERSIONREQUEST_H
#define MELVANE_CORE_XMF_XMFCONVERSIONREQUEST_H

#include <kxcore/kxString.h>

struct XmfConversionRequest {
  XmfConversionRequest();
  ~XmfConversionRequest();

  kxString outputPath;     // the XMF file to write
  bool mobileXmf = false;  // Mobile XMF 2.00, else XMF 1.00
  kxString title;
  kxString copyright;
  kxString comment;
  kxString smfPath;
  kxString dlsPath;           // empty: an XMF without DLS
  bool optimizeDls = false;   // drop what the song never plays
  bool optimizeTesk = false;  // check against the Tesk 4.4 player, convert articulations
};

#endif  // MELVANE_CORE_XMF_XMFCONVERSIONREQUEST_H
