/* Streaming extractor of XMF files: walks the node tree of an image the
   caller holds, one node per call, and records where the Standard MIDI File,
   the DLS collection and the title, copyright and comment texts lie. Nothing
   is allocated; every recorded pointer points into the caller's image. */
#ifndef SONAKIT_EXMF_H
#define SONAKIT_EXMF_H

#include "cTypes.h"

typedef struct eXmfState {
  const u8* smfData;
  u32 smfLength;
  const u8* dlsData;
  u32 dlsLength;
  const u8* titleData;
  u32 titleLength;
  const u8* copyrightData;
  u32 copyrightLength;
  const u8* commentData;
  u32 commentLength;
  const u8* image;
  u32 imageLength;
  const u8* cursor; /* next byte of the tree to read */
  u32 left;         /* bytes of the tree not yet read */
  u8 metadataSeen;  /* 1 once the first node with metadata was scanned */
} eXmfState;

SONAKIT_API cBool eXmf_Start(eXmfState* state, const u8* image, u32 length, u8 lenient);
SONAKIT_API cBool eXmf_Process(eXmfState* state);
SONAKIT_API cBool eXmf_Finish(eXmfState* state);

SONAKIT_API cBool eXmf_GetMidi(const eXmfState* state, const u8** data, u32* length);
SONAKIT_API cBool eXmf_GetDls(const eXmfState* state, const u8** data, u32* length);
SONAKIT_API cBool eXmf_GetTitle(const eXmfState* state, const u8** data, u32* length);
SONAKIT_API cBool eXmf_GetCopyright(const eXmfState* state, const u8** data, u32* length);
SONAKIT_API cBool eXmf_GetComment(const eXmfState* state, const u8** data, u32* length);

/* The walk's steps. Each reads at the cursor within the remaining count and
   changes nothing when the count is too small. */
SONAKIT_API eXmfState* eXmf_Process_Initialise(eXmfState* state);
SONAKIT_API cBool eXmf_Process_GetByte(const u8** cursor, u32* left, u8* value);
SONAKIT_API cBool eXmf_Process_GetIntBE(const u8** cursor, u32* left, u32* value);
SONAKIT_API cBool eXmf_Process_GetVarLen(const u8** cursor, u32* left, u32* value, u32* width);
SONAKIT_API cBool eXmf_Process_Skip(const u8** cursor, u32* left, u32 n);

#endif
