// The one reader of RIFF images into chunk trees. DLS collections and WAV
// files share it; the rules in which they differ are passed by the caller.
#ifndef SONAKIT_CRIFFREADER_H
#define SONAKIT_CRIFFREADER_H

#include <span>

#include "base/cInternal.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cDlsTree.h"

// What becomes of a chunk whose size reaches past the end of the image.
enum class cRiffOversizedChunk : u8 {
  Fail,  // the chunk fails: a writer never gives such a chunk back
  Clip,  // the chunk keeps the bytes the image still holds
};

// What a damaged list does to a strict read: one longer than the image, one
// too short to hold its type, or one holding an item that fails.
enum class cRiffListFault : u8 {
  // It fails a strict read. A lenient read passes over a list longer than
  // the image (reading goes on after its header; under
  // cRiffOverrun::IsDamage it keeps what the image holds of it instead),
  // keeps one too short for its type as an empty list, and lets a failing
  // item end its list only.
  FailsStrictRead,
  // It never fails a read: in both modes it is treated as a lenient read
  // treats it.
  TreatedLeniently,
};

// Where a list nested past the depth limit fails.
enum class cRiffDeepList : u8 {
  FailsUnread,       // before its header is read
  FailsAfterHeader,  // once its header is read, unless it is longer than the image
};

// What an item reaching past the end of its list is.
enum class cRiffOverrun : u8 {
  // It ends the list there: its bytes are its own, and the list's parent
  // goes on reading after it.
  EndsList,
  // It is damage, as is an item cut short by the end of the image and a
  // list of one of the rules' unnested types within a list of the same
  // type (the outer list's size is damaged). A strict read fails. A lenient
  // read keeps every item that is whole and ends within its list; a list
  // that runs past its parent, or whose size holds a list of its own type,
  // is kept empty in its place, so that the items after it keep their
  // positions. Reading goes on at the next list within
  // the parent of a type the parent already holds (or of the damaged one's
  // type, or of one the rules let stand in it), else at the parent's end;
  // nothing is ever moved into a list it does not stand in.
  IsDamage,
};

// A list type that may stand in a parent list (or, for the form type, in
// the root).
struct cRiffPlacement {
  u32 parent;
  u32 child;
};

// The rules of one format, and the error codes its reader stores.
struct cRiffRules {
  u32 form;  // the form type a strict read requires
  cRiffOversizedChunk oversizedChunk;
  cRiffListFault listFault;
  cRiffDeepList deepList;
  cRiffOverrun overrun;
  std::span<const u32> unnestedTypes;  // list types that never hold a list of their type
  // Which list types may stand in which: reading goes on after damage at
  // the next list that may stand in the damaged one's parent. A parent
  // named nowhere here takes the types it already holds.
  std::span<const cRiffPlacement> placements;
  // A chunk of this id directly under the root holding fewer bytes than
  // this fails the read in both modes (a minimum of 0 asks for nothing).
  u32 rootChunkId;
  u32 rootChunkMinimum;
  u32 notForm;    // the image is not of the form, or a strict read failed
  u32 truncated;  // an item header is cut short by the end of the image
  u32 beyondEnd;  // a chunk or list reaches past the image, or a list is too short
  u32 tooDeep;    // a list nested past the depth limit
  u32 noMemory;
};

// Reads an image into a new tree: strict (lenient 0) or keeping what can be
// read of a damaged image. The callback is stored as the process-wide
// progress callback and receives the count of bytes still unread. NULL, with
// the rules' code stored, when the image cannot be read. The chunks get
// copies of their bytes, or blocks that refer into the image when `referred`
// is given (and active).
cDlsRoot* cRiff_Read(const u8* image, u32 imageSize, bool lenient, cProgressCallback callback,
                     const cRiffRules& rules, cMemImageUse* referred = nullptr);

// Read one chunk, or one LIST with its content, leniently, and append it to
// the array; the cursor and the remaining count move past what was read.
bool cRiff_ReadChunk(const cRiffRules& rules, cDlsChunk*** chunks, u32* chunkCount,
                     const u8** cursor, u32* remaining, u32* chunksRead);
bool cRiff_ReadList(const cRiffRules& rules, cDlsList*** lists, u32* listCount, const u8** cursor,
                    u32* remaining, u32* chunksRead);

#endif
