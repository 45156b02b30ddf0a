// Internal helpers of the chunk tree records; nothing here is exported.
#ifndef SONAKIT_CRIFFTREE_H
#define SONAKIT_CRIFFTREE_H

#include <cstdint>

#include "sonakit/cDlsTree.h"

// True when every chunk of the list and of its sublists that counts data
// bytes has them, so that the DLS and WAV writers can copy them.
bool cDlsTree_HasEveryChunkData(const cDlsList* list);

// The bytes a list's items take as read, its type included: what writing
// it gives its size.
uint64_t cDlsTree_BytesHeld(const cDlsList* list);

// Releases everything a list owns, but not the list record itself.
void cDlsTree_ReleaseListContent(cDlsList* list);

#endif
