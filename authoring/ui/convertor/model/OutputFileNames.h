// Names of the files the convertor and the extractor write beside their
// sources: an existing file is replaced only when the user says so, otherwise
// the new file gets a free numbered name (song(1).mxmf, song(2).mxmf, ...).
#ifndef MELVANE_UI_CONVERTOR_MODEL_OUTPUTFILENAMES_H
#define MELVANE_UI_CONVERTOR_MODEL_OUTPUTFILENAMES_H

#include <wx/filename.h>

#include <functional>

// The first of name(1).ext, name(2).ext, ... in the file's folder for which
// `exists` is false; `name` is the file's name without extension.
wxFileName NumberedFileName(const wxFileName& file,
                            const std::function<bool(const wxFileName&)>& exists);

// `file` when nothing exists at its path or when the user answers Yes to
// replacing it ("Conversion Warning"); otherwise its first free numbered
// name, which a folder of that name always gets, unasked. Asks through
// CurrentPrompts().
wxFileName ConfirmOutputFile(const wxFileName& file);

#endif  // MELVANE_UI_CONVERTOR_MODEL_OUTPUTFILENAMES_H
