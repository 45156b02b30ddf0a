// Turns one Standard MIDI File and, optionally, one DLS file into an XMF 1.00
// or Mobile XMF 2.00 file on disk: the job the XMF convertor runs for every
// MIDI file it converts. GUI thread only; the Tesk 4.4 questions go through
// CurrentPrompts().
#ifndef MELVANE_CORE_XMF_XMFBUILD_H
#define MELVANE_CORE_XMF_XMFBUILD_H

#include <kxcore/kxException.h>
#include <sonakit/cTypes.h>
#include <wx/string.h>

#include <optional>

struct XmfConversionRequest;

// What the user learns of a written file besides its success.
struct XmfBuildNotes {
  // The song's first track (counted from 1) that does not end with End of
  // Track; the file holds the song as it is.
  std::optional<u32> trackWithoutEnd;
  // The optimised collection kept nothing the song sounds, and the file
  // holds the song alone.
  bool collectionAddsNothing = false;
};

// True when the XMF file was written; `notes` (when given) then says what
// the user should know of it. False, with nothing written, when the user
// answered No to a Tesk 4.4 question: the conversion was cancelled. Every
// failure throws kxException with a message for the user (missing inputs,
// an input that is no file or cannot be opened, in the words of Open, a
// song that strict readers refuse, a write-protected output, a DLS that
// cannot be read, optimised or re-serialised, a failed build, a model that
// cannot be serialised, a write that fails, with the system's reason, as
// Save gives it); the output file then stays as it was.
bool BuildXmf(const XmfConversionRequest& request, XmfBuildNotes* notes = nullptr);

// The notes in words for the convertor's log, translated; empty for none.
wxString XmfBuildNotesText(const XmfBuildNotes& notes);

// The exception for a failed build: status -1 and the text for the XMF
// builder's last-error word, empty for a word the builder does not give.
kxException XmfBuildFailure(u32 errorWord);

#endif  // MELVANE_CORE_XMF_XMFBUILD_H
