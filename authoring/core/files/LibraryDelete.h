// Owners of what the sound-format library hands out: every model and block
// goes back through the library's own release function, never through the
// program's heap.
#ifndef MELVANE_CORE_FILES_LIBRARYDELETE_H
#define MELVANE_CORE_FILES_LIBRARYDELETE_H

#include <sonakit/cDlsTree.h>
#include <sonakit/cMem.h>
#include <sonakit/cMidi.h>
#include <sonakit/cXmf.h>

#include <memory>

struct LibraryDelete {
  void operator()(cDlsRoot* root) const { cDls_Delete(root); }
  void operator()(cMidiSong* song) const { cMidi_Delete(song); }
  void operator()(cXmfFile* file) const { cXmf_Delete(file); }
  void operator()(u8* block) const { cMem_Free(block); }
};

template <typename T>
using LibraryPtr = std::unique_ptr<T, LibraryDelete>;

#endif  // MELVANE_CORE_FILES_LIBRARYDELETE_H
