/*
 * Edits a tree of chunks and lists that holds a sound collection, and writes it out as a RIFF
 * image. Writing takes two passes over the same visiting order: the first checks the tree, updates
 * its pool table and adds up the length, the second sends the bytes to a buffer or a stream.
 * Instruments, regions and waves are found by index; a new one is appended to its list and taken
 * out again when it cannot be completed. The sub-image functions copy one instrument, or some of
 * its regions, into a temporary collection together with the waves in use, then write that by the
 * same path.
 */
#include "sonakit/cDls.h"

#include <cstring>
#include <utility>

#include "base/cInternal.h"
#include "dls/cDlsModel.h"
#include "riff/cRiffTree.h"
#include "riff/cRiffWriter.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsPtbl.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// Root sublists that the writer puts after the pool table.
bool standsLast(const cDlsList* list) { return list->type == cID_WVPL || list->type == cID_INFO; }

// The image in item order: root chunks but "ptbl", root sublists but "wvpl"
// and "INFO", the first "ptbl", then the "wvpl" and "INFO" sublists.
template <typename ChunkVisitor, typename ListVisitor>
void visitRootInWriteOrder(const cDlsRoot* root, ChunkVisitor onChunk, ListVisitor onList) {
  for (u32 i = 0; i < root->chunkCount; ++i) {
    if (root->chunks[i]->id != cID_PTBL) onChunk(root->chunks[i]);
  }
  for (u32 i = 0; i < root->listCount; ++i) {
    if (!standsLast(root->lists[i])) onList(root->lists[i]);
  }
  // The cast only satisfies the lookup's parameter type; the chunk is handed on as const.
  // Measuring and writing both come through here, so a change of order or selection reaches both
  // passes alike.
  const cDlsChunk* ptbl = cDls_GetChunk(const_cast<cDlsRoot*>(root), cID_PTBL);
  if (ptbl != nullptr) onChunk(ptbl);
  for (u32 i = 0; i < root->listCount; ++i) {
    if (standsLast(root->lists[i])) onList(root->lists[i]);
  }
}

}  // namespace

namespace {

// The length of the image of the tree, with its pool table made current,
// or false with the error stored when the tree cannot be written.
bool prepareImage(cDlsRoot* root, uint64_t* length) {
  // Tested before anything is changed, so a refused tree keeps its pool table as it was.
  if (!cDlsTree_HasEveryChunkData(root)) {
    cError_SetError(C_ERROR(cMODULE_DLS, cKIND_BAD_DATA));
    return false;
  }
  // Has to come before the measuring, so that the bytes counted are those of the table that gets
  // written.
  cDlsPtbl_UpdatePtbl(root);
  *length = 12;
  // The 12 bytes already counted are the "RIFF" code, the size field and the form type.
  visitRootInWriteOrder(
      root, [&](const cDlsChunk* c) { *length += cRiff_ChunkBytes(*c); },
      [&](const cDlsList* l) { *length += cRiff_ListBytes(l); });
  // The sum is kept in 64 bits so that it cannot wrap before this test. The callers cast the
  // length to 32 bits and rely on the limit kept here.
  if (*length > UINT32_MAX) {
    cError_SetError(C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY));
    return false;
  }
  return true;
}

// Writes the image whose length prepareImage gave, in file order.
bool writeImage(const cDlsRoot* root, uint64_t length, cRiffOutput& out,
                cProgressCallback callback) {
  // The form type is cID_DLS whatever root->type holds. Setting it moves `at` along, so `form`
  // itself still names the start of the four bytes for the put below.
  cRiffWriter writer{out, 0, callback};
  u8 form[4];
  u8* at = form;
  cBuffer_SetIntBE(&at, cID_DLS);
  // The RIFF size leaves out the code and the size field themselves, hence the 8: an image of 12
  // bytes would state 4.
  bool written = writer.header(cID_RIFF, static_cast<u32>(length - 8)) && out.put(form, 4);
  // The visitor cannot be stopped halfway, so `written` does it: after the first failure the
  // remaining items are still visited but no longer sent.
  visitRootInWriteOrder(
      root, [&](const cDlsChunk* c) { written = written && writer.chunk(*c); },
      [&](const cDlsList* l) { written = written && writer.list(l); });
  return written;
}

// Lets the RIFF writer send its bytes to a caller's write function through a cWriteStream.
class StreamOutput final : public cRiffOutput {
 public:
  explicit StreamOutput(cWriteStream& stream) : stream_(stream) {}
  bool put(const u8* bytes, u32 count) override { return stream_.Put(bytes, count); }

 private:
  // Held by reference, so the stream has to outlive this object; cDls_WriteFile declares the
  // stream first for that reason.
  cWriteStream& stream_;
};

}  // namespace

// Besides producing the image, this updates the pool table in the caller's tree. `*buffer` and
// `*size` are set only on success and keep their old values on every failure.
SONAKIT_API cBool cDls_GetFile(cDlsRoot* root, u8** buffer, u32* size, cProgressCallback callback) {
  if (root == nullptr || buffer == nullptr || size == nullptr) {
    cError_SetError(C_ERROR(cMODULE_DLS, cKIND_BAD_ARGUMENT));
    return 0;
  }
  uint64_t length = 0;
  if (!prepareImage(root, &length)) return 0;
  // An image of its own, that the XMF builder may refer into.
  u8* image = cMem_AllocImage(static_cast<u32>(length));
  if (image == nullptr) {
    cError_SetError(C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY));
    return 0;
  }
  // The output is given no length, so nothing here would stop it at the end of the buffer: the
  // bytes written must be exactly those prepareImage counted. The tree must not change between the
  // two passes.
  cRiffBufferOutput out(image);
  writeImage(root, length, out, callback);
  *buffer = image;
  *size = static_cast<u32>(length);
  return 1;
}

// Follows the same two passes as cDls_GetFile but needs no buffer for the whole image. Refusals by
// prepareImage come before the first byte is sent; a failure during writing may leave part of the
// image with the receiver.
SONAKIT_API cBool cDls_WriteFile(cDlsRoot* root, cWriteFunction write, void* context,
                                 cProgressCallback callback) {
  if (root == nullptr || write == nullptr) {
    cError_SetError(C_ERROR(cMODULE_DLS, cKIND_BAD_ARGUMENT));
    return 0;
  }
  uint64_t length = 0;
  if (!prepareImage(root, &length)) return 0;
  cWriteStream stream(write, context);
  StreamOutput out(stream);
  // Finish is called only after the whole image has been put, and its failure fails the call too.
  return writeImage(root, length, out, callback) && stream.Finish() ? 1 : 0;
}

// Measures the tree as it stands. Unlike the writing functions it does not update the pool table
// or test the chunks for data, and it stores no error when it returns 0.
SONAKIT_API cBool cDls_GetFileSize(const cDlsRoot* root, u32* size) {
  if (root == nullptr || size == nullptr) return 0;
  uint64_t length = 12;
  for (u32 i = 0; i < root->chunkCount; ++i) length += cRiff_ChunkBytes(*root->chunks[i]);
  for (u32 i = 0; i < root->listCount; ++i) length += cRiff_ListBytes(root->lists[i]);
  if (length > UINT32_MAX) return 0;
  *size = static_cast<u32>(length);
  return 1;
}

// ---------------------------------------------------------------------------
// Collection structure.

namespace {

// The instrument count is the 32-bit little-endian value at offset 0, so four bytes are all that a
// "colh" chunk needs here.
constexpr u32 kColhSize = 4;
constexpr u32 kInshSize = 12;

// Sublist `index` of the list, or NULL when there is no such sublist.
cDlsList* sublistAt(cDlsList* list, s32 index) {
  // The sign is tested before the cast, since -1 would otherwise turn into a huge unsigned index.
  // A null list is accepted, which lets callers pass on the result of a failed lookup.
  if (list == nullptr || index < 0 || static_cast<u32>(index) >= list->listCount) return nullptr;
  return list->lists[index];
}

cDlsList* firstInstruments(cDlsRoot* root) { return cDls_GetCollectionInstruments(root); }

// Instrument i of the first "lins", when it is an "ins " list.
cDlsList* instrumentAt(cDlsRoot* root, s32 instrument) {
  cDlsList* found = sublistAt(firstInstruments(root), instrument);
  return cDlsModel_IsType(found, cID_INS) ? found : nullptr;
}

cDlsList* regionAt(cDlsRoot* root, s32 instrument, s32 region) {
  // A missing instrument arrives at cDls_GetDlsList as a null list, so that lookup has to take
  // null for this chain to work.
  cDlsList* found = sublistAt(cDls_GetDlsList(instrumentAt(root, instrument), cID_LRGN), region);
  return cDlsModel_IsRegion(found) ? found : nullptr;
}

// The list that an instrument (region -1) or a region keeps its articulation
// lists in.
cDlsList* articulationOwner(cDlsRoot* root, s32 instrument, s32 region) {
  // Only -1 selects the instrument itself. Other negative numbers go to regionAt, where sublistAt
  // turns them down.
  if (region == -1) return instrumentAt(root, instrument);
  return regionAt(root, instrument, region);
}

// Takes the last sublist out again; used to undo an append that could not be
// completed.
void dropLast(cDlsList* list) { cDls_RemoveDlsList(list, list->listCount - 1); }

bool updateInsCount(cDlsRoot* root) {
  // Needs an existing "lins" list, because the result of the lookup is used without a test. The
  // callers have each just found or created it.
  return cDls_SetInsCount(root, firstInstruments(root)->listCount) != 0;
}

// Converting articulations between the two levels. An articulation level is
// the kind of its list and of its chunk.
struct ArtLevel {
  u32 list;
  u32 chunk;
};
// List type and chunk code belong together: converting a list has to change both, or its chunk
// would contradict the list around it.
constexpr ArtLevel kLevel1{cID_LART, cID_ART1};
constexpr ArtLevel kLevel2{cID_LAR2, cID_ART2};

cDlsChunk* firstChunk(cDlsList* list) { return list->chunkCount != 0 ? list->chunks[0] : nullptr; }

// Moves the first `from` list of the owner over to level `to`: merged into a
// `to` list that holds chunks, or renamed. Going to level 1 drops the
// level-2-only blocks. An empty list of either kind is removed when the other
// kind carries the articulation.
bool convertFirstArtList(cDlsList* owner, ArtLevel from, ArtLevel to) {
  // The owner must hold a `from` list, since `source` is used untested further down;
  // convertArticulation checks this before each call.
  cDlsList* source = cDls_GetDlsList(owner, from.list);
  cDlsList* target = cDls_GetDlsList(owner, to.list);
  // An empty target would offer no chunk to merge into. It is removed first, and the lookup is
  // repeated because the old pointer is no longer valid.
  if (target != nullptr && target->chunkCount == 0) {
    if (!cDls_RemoveListByType(owner, to.list)) return false;
    target = cDls_GetDlsList(owner, to.list);
  }
  const bool toLevel1 = to.list == cID_LART;
  if (target != nullptr) {
    cDlsChunk* blocks = firstChunk(source);
    if (blocks != nullptr) {
      // The blocks are stripped in the source before the copy, so that no level-2-only block gets
      // into a level 1 target.
      if (toLevel1 && !cDlsArt_RemoveOptionalBLock(blocks)) return false;
      if (!cDlsArt_CopyBlock(firstChunk(target), blocks)) return false;
    }
    // By now the source's blocks are in the target, or it had none, so the list can go.
    return cDls_RemoveListByType(owner, from.list) != 0;
  }
  // With no target left, the list is converted in place: it keeps its position and its data, and
  // only its type and the code of its first chunk change.
  source->type = to.list;
  cDlsChunk* blocks = firstChunk(source);
  if (blocks == nullptr) return true;
  blocks->id = to.chunk;
  // Going to level 2 needs no more than the new codes; going to level 1 also fails when the
  // optional blocks cannot be removed.
  return !toLevel1 || cDlsArt_RemoveOptionalBLock(blocks);
}

// Converts every `from` list of the owner, so that none is left behind.
bool convertArticulation(cDlsList* owner, ArtLevel from, ArtLevel to) {
  // Each successful pass removes or renames the `from` list it found, which is what ends the loop.
  // With two filled "lart" lists and no "lar2", the first pass renames one, and the second merges
  // the other into it.
  while (cDls_GetDlsList(owner, from.list) != nullptr) {
    if (!convertFirstArtList(owner, from, to)) return false;
  }
  return true;
}

// Applies `step` to every region of every instrument; false at the first
// failure.
template <typename Step>
bool forEachRegion(cDlsList* instruments, Step step) {
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* regions = cDls_GetDlsList(instruments->lists[i], cID_LRGN);
    // An instrument without a region list counts as having no regions, not as a failure.
    if (regions == nullptr) continue;
    for (u32 r = 0; r < regions->listCount; ++r) {
      if (!step(regions->lists[r])) return false;
    }
  }
  return true;
}

template <typename Step>
bool forEachInstrument(cDlsList* instruments, Step step) {
  for (u32 i = 0; i < instruments->listCount; ++i) {
    if (!step(instruments->lists[i])) return false;
  }
  return true;
}

void renameRegion(cDlsList* region, u32 from, u32 to) {
  // The region list may hold sublists of other types; these keep their type.
  if (region->type == from) region->type = to;
}

}  // namespace

SONAKIT_API cDlsList* cDls_GetCollectionInstruments(cDlsRoot* root) {
  return root != nullptr ? cDls_GetDlsList(root, cID_LINS) : nullptr;
}

SONAKIT_API cDlsList* cDls_GetCollectionPool(cDlsRoot* root) {
  return root != nullptr ? cDls_GetDlsList(root, cID_WVPL) : nullptr;
}

SONAKIT_API cDlsList* cDls_GetInstrumentList(cDlsRoot* root, s32 instrument) {
  cDlsList* found = sublistAt(firstInstruments(root), instrument);
  return cDlsModel_IsType(found, cID_INS) ? found : nullptr;
}

SONAKIT_API cDlsList* cDls_GetRegionList(cDlsRoot* root, s32 instrument, s32 region) {
  return regionAt(root, instrument, region);
}

SONAKIT_API cDlsList* cDls_GetArtList(cDlsRoot* root, s32 instrument, s32 region) {
  return cDls_GetDlsList(articulationOwner(root, instrument, region), cID_LART);
}

SONAKIT_API cDlsList* cDls_GetArt2List(cDlsRoot* root, s32 instrument, s32 region) {
  return cDls_GetDlsList(articulationOwner(root, instrument, region), cID_LAR2);
}

SONAKIT_API cDlsList* cDls_GetWaveList(cDlsRoot* root, s32 wave) {
  cDlsList* found = sublistAt(cDls_GetCollectionPool(root), wave);
  return cDlsModel_IsType(found, cID_WAVE) ? found : nullptr;
}

SONAKIT_API cBool cDls_GetInsCount(cDlsRoot* root, u32* count) {
  const cDlsChunk* colh = cDls_GetChunk(root, cID_COLH);
  if (!cDlsModel_HasBytes(colh, kColhSize) || count == nullptr) return 0;
  *count = cLe_Get32(colh->data, 0);
  return 1;
}

SONAKIT_API cBool cDls_SetInsCount(cDlsRoot* root, u32 count) {
  if (root == nullptr) return 0;
  cDlsChunk* colh = cDls_GetChunk(root, cID_COLH);
  // A missing "colh" chunk is created, but one that exists and is too short is refused rather than
  // enlarged.
  if (colh == nullptr) colh = cDls_CreateColh(root);
  if (!cDlsModel_HasBytes(colh, kColhSize)) return 0;
  cLe_Put32(colh->data, 0, count);
  return 1;
}

SONAKIT_API cDlsChunk* cDls_CreateColh(cDlsRoot* root) {
  return root != nullptr ? cDlsModel_AppendChunk(root, cID_COLH, nullptr, kColhSize) : nullptr;
}

SONAKIT_API cDlsList* cDls_AddIns(cDlsRoot* root) {
  cDlsList* instruments = root != nullptr ? cDlsModel_GetOrAppendList(root, cID_LINS) : nullptr;
  if (instruments == nullptr) return nullptr;
  cDlsList* instrument = cDls_AddList(&instruments->lists, &instruments->listCount);
  if (instrument == nullptr) return nullptr;
  instrument->type = cID_INS;
  // The count is updated last, so it never includes an instrument that lacks its header or its
  // region list. If a step fails, the new instrument is still the last sublist, and dropLast
  // removes exactly that one.
  if (cDlsIns_AddInshChunk(instrument) == nullptr ||
      cDlsModel_GetOrAppendList(instrument, cID_LRGN) == nullptr || !updateInsCount(root)) {
    dropLast(instruments);
    return nullptr;
  }
  return instrument;
}

SONAKIT_API cDlsList* cDls_InsertIns(cDlsRoot* root, s32 position) {
  // The count is taken before the new instrument is added, so a position equal to it means "at the
  // end". With no "lins" list yet, 0 is the only valid position.
  const cDlsList* instruments = firstInstruments(root);
  const u32 count = instruments != nullptr ? instruments->listCount : 0;
  if (root == nullptr || position < 0 || static_cast<u32>(position) > count) return nullptr;
  cDlsList* instrument = cDls_AddIns(root);
  if (instrument == nullptr) return nullptr;
  // Looked up again because cDls_AddIns may have created the "lins" list only now.
  cDls_MoveLastList(firstInstruments(root), static_cast<u32>(position));
  return instrument;
}

SONAKIT_API cBool cDls_RemoveIns(cDlsRoot* root, s32 instrument) {
  cDlsList* instruments = firstInstruments(root);
  // Checks the position alone, so a sublist that is not an "ins " list can be removed too,
  // although instrumentAt would not return it.
  if (sublistAt(instruments, instrument) == nullptr) return 0;
  cDls_RemoveDlsList(instruments, static_cast<u32>(instrument));
  return updateInsCount(root);
}

SONAKIT_API cDlsList* cDls_CopyIns(cDlsRoot* root, s32 source, u32 position) {
  cDlsList* original = instrumentAt(root, source);
  if (original == nullptr) return nullptr;
  cDlsList* instruments = firstInstruments(root);
  if (position > instruments->listCount) return nullptr;
  cDlsList* copy = cDlsEdit_CopyList(original, &instruments->lists, &instruments->listCount);
  if (copy == nullptr) return nullptr;
  // The copy is appended and then moved. With three instruments and position 1, it starts at index
  // 3 and ends at 1, so an undo after this point has to remove index `position`, not the last one.
  cDls_MoveLastList(instruments, position);
  if (!updateInsCount(root)) {
    cDls_RemoveDlsList(instruments, position);
    return nullptr;
  }
  return copy;
}

SONAKIT_API cBool cDls_GetMidiLocale(cDlsRoot* root, s32 instrument, u8* bankMsb, u8* bankLsb,
                                     u8* program, u8* drum) {
  return cDlsIns_GetMidiLocale(instrumentAt(root, instrument), bankMsb, bankLsb, program, drum);
}

SONAKIT_API cBool cDls_SetMidiLocale(cDlsRoot* root, s32 instrument, u8 bankMsb, u8 bankLsb,
                                     u8 program, u8 drum) {
  return cDlsIns_SetMidiLocale(instrumentAt(root, instrument), bankMsb, bankLsb, program, drum);
}

SONAKIT_API cDlsList* cDls_AppendNewRegion(cDlsRoot* root, s32 instrument) {
  cDlsList* owner = instrumentAt(root, instrument);
  cDlsList* regions = owner != nullptr ? cDlsModel_GetOrAppendList(owner, cID_LRGN) : nullptr;
  if (regions == nullptr) return nullptr;
  cDlsList* region = cDls_AddList(&regions->lists, &regions->listCount);
  if (region == nullptr) return nullptr;
  region->type = cID_RGN;
  if (cDlsModel_AppendChunk(region, cID_RGNH, nullptr, 0) == nullptr ||
      cDlsModel_AppendChunk(region, cID_WLNK, nullptr, 0) == nullptr) {
    dropLast(regions);
    return nullptr;
  }
  return region;
}

SONAKIT_API cDlsList* cDls_InsertNewRegion(cDlsRoot* root, s32 instrument, s32 position) {
  cDlsList* region = cDls_AppendNewRegion(root, instrument);
  if (region == nullptr || position < 0) return nullptr;
  cDlsList* regions = cDls_GetDlsList(instrumentAt(root, instrument), cID_LRGN);
  return cDls_MoveLastList(regions, static_cast<u32>(position)) ? region : nullptr;
}

SONAKIT_API cBool cDls_RemoveRegion(cDlsRoot* root, s32 instrument, s32 region) {
  cDlsList* owner = instrumentAt(root, instrument);
  cDlsList* regions = cDls_GetDlsList(owner, cID_LRGN);
  // Passing this test also proves that `regions`, and with it the instrument, exists, so both can
  // be used below.
  if (sublistAt(regions, region) == nullptr) return 0;
  cDls_RemoveDlsList(regions, static_cast<u32>(region));
  // A header too short to hold the count is left alone.
  cDlsIns_SetRegionCount(owner, regions->listCount);
  return 1;
}

SONAKIT_API cDlsList* cDls_CopyRegion(cDlsRoot* root, s32 sourceInstrument, s32 sourceRegion,
                                      s32 destinationInstrument, u32 position) {
  cDlsList* original = regionAt(root, sourceInstrument, sourceRegion);
  cDlsList* destination = instrumentAt(root, destinationInstrument);
  cDlsList* regions = cDls_GetDlsList(destination, cID_LRGN);
  // The position is compared with the count before the copy is appended, so a value equal to the
  // count leaves the copy at the end.
  if (original == nullptr || regions == nullptr || position > regions->listCount) return nullptr;
  if (cDlsEdit_CopyList(original, &regions->lists, &regions->listCount) == nullptr) return nullptr;
  cDls_MoveLastList(regions, position);
  // The header's region count has to match the list. When it cannot be stored, the copy is taken
  // out again from the place it was moved to.
  if (!cDlsIns_SetRegionCount(destination, regions->listCount)) {
    cDls_RemoveDlsList(regions, position);
    return nullptr;
  }
  return original;
}

SONAKIT_API cDlsList* cDls_AddWave(cDlsRoot* root) {
  cDlsList* pool = root != nullptr ? cDlsModel_GetOrAppendList(root, cID_WVPL) : nullptr;
  if (pool == nullptr) return nullptr;
  cDlsList* wave = cDls_AddList(&pool->lists, &pool->listCount);
  if (wave == nullptr) return nullptr;
  wave->type = cID_WAVE;
  // A wave is kept only with both its format and its data chunk. The pool table is not touched
  // here; it is brought up to date when an image is written.
  if (cDlsWav_AddFmtChunk(wave) == nullptr || cDlsWav_AddDataChunk(wave) == nullptr) {
    dropLast(pool);
    return nullptr;
  }
  return wave;
}

// Takes out the wave list and nothing else: regions keep their old link numbers, which then point
// one too high for the waves behind it. cDlsModel_RemoveWaves renumbers the links as well.
SONAKIT_API cBool cDls_RemoveWave(cDlsRoot* root, u32 wave) {
  return cDls_RemoveDlsList(cDls_GetCollectionPool(root), wave);
}

// Removes each wave whose `keep` flag is 0 and adjusts the links of the regions to match. `keep`
// must hold `count` flags, one for each pool index. The only allocation comes first, so a false
// result means that nothing was changed.
bool cDlsModel_RemoveWaves(cDlsRoot* root, const u8* keep, u32 count) {
  u32* removedBelow = static_cast<u32*>(cMem_Calloc(static_cast<size_t>(count) + 1, sizeof(u32)));
  if (removedBelow == nullptr) return false;
  // Entry w holds how many waves below index w go away. For keep = 1, 0, 1, 0 the table is 0, 0,
  // 1, 1, 2: link 2 becomes 1, and link 1 loses its wave.
  for (u32 w = 0; w < count; ++w) removedBelow[w + 1] = removedBelow[w] + (keep[w] ? 0 : 1);
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    // A region already without wave stays so.
    if (!cDlsRgn_GetWaveIndex(region, &link) || link == cDLSMEND_NO_WAVE) return;
    // A link at or past `count` has no flag to read. It is not orphaned but lowered by the total
    // in the last table entry, so with the table above link 5 becomes 3.
    const bool orphaned = link < count && !keep[link];
    cDlsRgn_SetWaveIndex(
        region, orphaned ? cDLSMEND_NO_WAVE : link - removedBelow[link < count ? link : count]);
  });
  // Runs from the top down, because removing a wave shifts those behind it and would make the
  // lower flags point at the wrong waves in an upward loop.
  for (u32 w = count; w-- > 0;) {
    if (!keep[w]) cDls_RemoveWave(root, w);
  }
  cMem_Free(removedBelow);
  return true;
}

SONAKIT_API cBool cDls_IsBasic(cDlsRoot* root) {
  cDlsList* instruments = firstInstruments(root);
  // A collection without instruments has nothing of level 2 in it and counts as basic.
  if (instruments == nullptr) return 1;
  const auto basicInstrument = [](cDlsList* instrument) {
    return cDls_GetDlsList(instrument, cID_LAR2) == nullptr;
  };
  const auto basicRegion = [](cDlsList* region) {
    return region->type != cID_RGN2 && cDls_GetDlsList(region, cID_LAR2) == nullptr;
  };
  // One "lar2" list at either level, or one "rgn2" region, is enough to make the whole collection
  // not basic.
  return forEachInstrument(instruments, basicInstrument) && forEachRegion(instruments, basicRegion);
}

SONAKIT_API cBool cDls_IsOptionnal(cDlsRoot* root) { return !cDls_IsBasic(root); }

SONAKIT_API cBool cDls_ConvertBasicToOptional(cDlsRoot* root) {
  cDlsList* instruments = firstInstruments(root);
  if (instruments == nullptr) return 1;
  const auto convert = [](cDlsList* owner) { return convertArticulation(owner, kLevel1, kLevel2); };
  // Stops at the first failure and does not undo what was converted before it, so a 0 can leave a
  // tree with both levels in it.
  return forEachInstrument(instruments, convert) &&
         forEachRegion(instruments, [&](cDlsList* region) {
           renameRegion(region, cID_RGN, cID_RGN2);
           return convert(region);
         });
}

SONAKIT_API cBool cDls_ConvertOptionalToBasic(cDlsRoot* root) {
  cDlsList* instruments = firstInstruments(root);
  if (instruments == nullptr) return 1;
  const auto convert = [](cDlsList* owner) { return convertArticulation(owner, kLevel2, kLevel1); };
  if (!forEachInstrument(instruments, convert)) return 0;
  // All regions are renamed before any of their articulations is converted. The step cannot fail,
  // so its result is not looked at.
  forEachRegion(instruments, [](cDlsList* region) {
    renameRegion(region, cID_RGN2, cID_RGN);
    return true;
  });
  return forEachRegion(instruments, convert);
}

// ---------------------------------------------------------------------------
// Sub-images.

namespace {

// A small collection being cut out of a source: its new root and the new
// index of each source wave (-1 while the wave is not taken).
class SubImage {
 public:
  // Keeps a pointer into the source tree without owning it, so the source has to outlive this
  // object and keep its wave pool.
  explicit SubImage(cDlsRoot* source) : sourcePool_(cDls_GetCollectionPool(source)) {}
  // Frees the table and the new tree however the caller leaves, which is why the functions below
  // can return early without cleaning up.
  ~SubImage() {
    cMem_Free(newIndex_);
    cDls_Delete(root_);
  }
  // A copy would hold the same pointers, and both destructors would free them.
  SubImage(const SubImage&) = delete;
  SubImage& operator=(const SubImage&) = delete;

  // Makes the table and the new root with the source's header chunks.
  bool start(cDlsRoot* source) {
    const u32 waves = sourcePool_ != nullptr ? sourcePool_->listCount : 0;
    // The extra entry keeps the request above zero bytes when the source has no waves, so a null
    // result can only mean a failed allocation.
    newIndex_ = static_cast<s32*>(cMem_Alloc((static_cast<size_t>(waves) + 1) * sizeof(s32)));
    if (newIndex_ == nullptr) return false;
    for (u32 w = 0; w < waves; ++w) newIndex_[w] = -1;
    root_ = cDls_New();
    if (root_ == nullptr) return false;
    for (u32 i = 0; i < source->chunkCount; ++i) {
      const u32 id = source->chunks[i]->id;
      // Other root chunks of the source are left out of the sub-image.
      if ((id == cID_CDL || id == cID_PTBL || id == cID_COLH) &&
          cDlsEdit_CopyChunk(source->chunks[i], &root_->chunks, &root_->chunkCount) == nullptr) {
        return false;
      }
    }
    // The image always holds a wave pool, so that the pool table written
    // with it describes its own waves even when it has none.
    root_->type = cID_DLS;
    // Replaces the instrument count copied from the source, or creates the chunk if the source had
    // none. cDls_GetFileIns depends on this, since it copies its instrument in without updating
    // the count.
    return cDls_SetInsCount(root_, 1) && cDlsModel_GetOrAppendList(root_, cID_WVPL) != nullptr;
  }

  cDlsRoot* root() const { return root_; }

  // Links the region to the sub-image's copy of its wave, copying the wave
  // at its first use.
  bool takeWave(cDlsList* region) {
    u32 wave = 0;
    // A link outside the source pool fails the call, and the link is tested before it is used as
    // an index into the table.
    if (!cDlsRgn_GetWaveIndex(region, &wave) || sourcePool_ == nullptr ||
        wave >= sourcePool_->listCount) {
      return false;
    }
    // For regions linked to source waves 7, 3 and 7, wave 7 is copied as 0 and wave 3 as 1; the
    // third region finds 0 in the table and copies nothing.
    if (newIndex_[wave] < 0) {
      cDlsList* pool = cDls_GetCollectionPool(root_);
      if (cDlsEdit_CopyList(sourcePool_->lists[wave], &pool->lists, &pool->listCount) == nullptr) {
        return false;
      }
      newIndex_[wave] = static_cast<s32>(pool->listCount - 1);
    }
    return cDlsRgn_SetWaveIndex(region, static_cast<u32>(newIndex_[wave]));
  }

  // A new instrument with the source's 12-byte header and copies of its
  // articulation lists, and no region.
  cDlsList* bareInstrument(cDlsList* source) {
    const cDlsChunk* header = cDls_GetChunk(source, cID_INSH);
    if (!cDlsModel_HasBytes(header, kInshSize)) return nullptr;
    cDlsList* instrument = cDls_AddIns(root_);
    if (instrument == nullptr) return nullptr;
    // This brings over the source's region count as well, though the new region list is still
    // empty. takeRegion corrects the count with each region it adds.
    std::memcpy(cDls_GetChunk(instrument, cID_INSH)->data, header->data, kInshSize);
    for (u32 i = 0; i < source->listCount; ++i) {
      const u32 type = source->lists[i]->type;
      if ((type == cID_LART || type == cID_LAR2) &&
          cDlsEdit_CopyList(source->lists[i], &instrument->lists, &instrument->listCount) ==
              nullptr) {
        return nullptr;
      }
    }
    return instrument;
  }

  // Copies a source region into the instrument and links its wave.
  bool takeRegion(cDlsList* instrument, const cDlsList* region) {
    // The list is there because cDls_AddIns gives each new instrument one.
    cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
    cDlsList* copy = cDlsEdit_CopyList(region, &regions->lists, &regions->listCount);
    return copy != nullptr && takeWave(copy) &&
           cDlsIns_SetRegionCount(instrument, regions->listCount);
  }

  // The image is allocated apart from the tree, so it stays valid after the destructor has deleted
  // the tree.
  bool write(u8** buffer, u32* size, cProgressCallback callback) {
    return cDls_GetFile(root_, buffer, size, callback) != 0;
  }

 private:
  cDlsList* sourcePool_;
  // Indexed by source wave; holds the wave's index in the new pool, or -1. Owned by this object,
  // like root_.
  s32* newIndex_ = nullptr;
  cDlsRoot* root_ = nullptr;
};

// Goes by position alone and does not test that the sublist is an "ins " list, unlike
// instrumentAt.
cDlsList* sourceInstrument(cDlsRoot* root, u16 instrument) {
  cDlsList* instruments = firstInstruments(root);
  return instruments != nullptr && instrument < instruments->listCount
             ? instruments->lists[instrument]
             : nullptr;
}

// Both ends are inclusive and may come in either order. 60 to 72 meets 72 to 80 at key 72, while
// 60 to 71 does not; 72 to 60 is treated as 60 to 72.
bool keyRangesMeet(u32 low, u32 high, u32 otherLow, u32 otherHigh) {
  if (low > high) std::swap(low, high);
  if (otherLow > otherHigh) std::swap(otherLow, otherHigh);
  return low <= otherHigh && otherLow <= high;
}

}  // namespace

SONAKIT_API cBool cDls_GetFileIns(cDlsRoot* root, u16 instrument, u8** buffer, u32* size,
                                  cProgressCallback callback) {
  if (root == nullptr) return 0;
  SubImage image(root);
  cDlsList* source = sourceInstrument(root, instrument);
  if (!image.start(root) || source == nullptr) return 0;
  cDlsList* instruments = cDlsModel_GetOrAppendList(image.root(), cID_LINS);
  cDlsList* copy = instruments != nullptr
                       ? cDlsEdit_CopyList(source, &instruments->lists, &instruments->listCount)
                       : nullptr;
  // The instrument is copied whole, so the regions to relink are those of the copy; the source's
  // links must stay as they are.
  cDlsList* regions = cDls_GetDlsList(copy, cID_LRGN);
  if (regions == nullptr) return 0;
  for (u32 r = 0; r < regions->listCount; ++r) {
    // Sublists that are not regions stay in the copy without being linked. One region whose wave
    // cannot be taken fails the whole call.
    if (cDlsModel_IsRegion(regions->lists[r]) && !image.takeWave(regions->lists[r])) return 0;
  }
  return image.write(buffer, size, callback);
}

SONAKIT_API cBool cDls_GetFileRgn(cDlsRoot* root, u16 instrument, u16 region, u8** buffer,
                                  u32* size, cProgressCallback callback) {
  // Also covers a null root, for which the lookup returns null, so the root can be used freely
  // below.
  if (cDls_GetCollectionPool(root) == nullptr) return 0;
  SubImage image(root);
  cDlsList* source = sourceInstrument(root, instrument);
  if (!image.start(root) || source == nullptr) return 0;
  cDlsList* copy = image.bareInstrument(source);
  const cDlsList* regions = cDls_GetDlsList(source, cID_LRGN);
  if (copy == nullptr || regions == nullptr || region >= regions->listCount ||
      !image.takeRegion(copy, regions->lists[region])) {
    return 0;
  }
  return image.write(buffer, size, callback);
}

SONAKIT_API cBool cDls_GetFileKey(cDlsRoot* root, u16 instrument, u16 lowKey, u16 highKey,
                                  u8** buffer, u32* size, cProgressCallback callback) {
  if (cDls_GetCollectionPool(root) == nullptr) return 0;
  SubImage image(root);
  cDlsList* source = sourceInstrument(root, instrument);
  if (!image.start(root) || source == nullptr) return 0;
  cDlsList* copy = image.bareInstrument(source);
  cDlsList* regions = cDls_GetDlsList(source, cID_LRGN);
  if (copy == nullptr || regions == nullptr) return 0;
  u32 taken = 0;
  for (u32 r = 0; r < regions->listCount; ++r) {
    u32 low = 0;
    u32 high = 0;
    // A region whose key range cannot be read fails the call, even if other regions match.
    if (!cDlsRgn_GetRangeKey(regions->lists[r], &low, &high)) return 0;
    if (!keyRangesMeet(low, high, lowKey, highKey)) continue;
    if (!image.takeRegion(copy, regions->lists[r])) return 0;
    ++taken;
  }
  // When no region meets the keys, the call returns 0 without writing an image.
  return taken != 0 && image.write(buffer, size, callback);
}
