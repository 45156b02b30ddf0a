// Taking XMF and Mobile XMF files apart into the Standard MIDI File and the
// DLS collection they carry, and reading what the convertor's file list shows
// of them. Plain operations on files, GUI thread or any single thread; paths
// and texts are UTF-8 bytes.
#ifndef MELVANE_CORE_XMF_XMFEXTRACTION_H
#define MELVANE_CORE_XMF_XMFEXTRACTION_H

#include <kxcore/kxString.h>

// Why an extraction failed.
enum class XmfExtractFailure {
  None,
  BadXmf,      // missing, unreadable, no XMF, or damaged where the SMF lies
  NoSmf,       // an SMF was wanted and the file holds none
  WriteFailed  // an output file could not be written; the old ones stay
};

// Parts an extraction wrote as the XMF file holds them although strict
// readers refuse them: a song the library's reader cannot read or that holds
// a data byte above 0x7F in a channel message, a collection the strict DLS
// reader refuses. They are written all the same, so that what can be
// recovered is, and the caller warns.
struct XmfExtractDamage {
  bool smf = false;
  bool dls = false;
};

// Writes the first SMF of the XMF file to `smfPath` and its first DLS to
// `dlsPath`, replacing what is there; an empty path means that part is not
// wanted. True when the file was read, its header accepted (any version) and,
// when wanted, an SMF found and everything wanted written. A missing DLS never
// fails the extraction: `dlsPath` comes back empty instead. On failure no
// output file has changed, and `failure` (when given) says why. `damage`
// (when given) tells which written parts strict readers refuse.
bool ExtractXmf(const kxString& xmfPath, const kxString& smfPath, kxString& dlsPath,
                XmfExtractFailure* failure = nullptr, XmfExtractDamage* damage = nullptr);

// Reads a well-formed XMF file: its size in bytes, its version ("1.00",
// "1.01", or "2.00" for any other), and its title and copyright (empty when
// absent). False when the file cannot be read or decoded; `version` is then
// empty and the other outputs are unchanged.
bool ReadXmfInfo(const kxString& path, int32& size, kxString& version, kxString& title,
                 kxString& copyright);

#endif  // MELVANE_CORE_XMF_XMFEXTRACTION_H
