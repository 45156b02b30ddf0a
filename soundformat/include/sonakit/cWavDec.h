/* Reads a RIFF WAVE image into a chunk tree, strictly or leniently. */
#ifndef SONAKIT_CWAVDEC_H
#define SONAKIT_CWAVDEC_H

#include "cBuffer.h"
#include "cDlsTree.h"
#include "cTypes.h"

/* Returns a new tree (freed with cWav_Delete) or NULL. The callback, when
   given, is installed as the process-wide progress callback and receives the
   number of image bytes still unread. In lenient mode the RIFF size and the
   form type are not checked and a malformed tail ends the reading instead of
   failing it. */
SONAKIT_API cDlsRoot* cWavDec(const u8* image, u32 size, u8 lenient, cProgressCallback progress);

#endif
