#include "cInternal.h"
#include "sonakit/cDls.h"

// Both copies append to the caller's array; a copy that fails half-way is
// taken out again and released, so that no partial record is left behind.

namespace {

// Views an array and its count as a list, so that the tree's removal can
// release its last element.
cDlsList arrayView(cDlsChunk** chunks, u32 chunkCount, cDlsList** lists, u32 listCount) {
  cDlsList view{};
  view.chunks = chunks;
  view.chunkCount = chunkCount;
  view.lists = lists;
  view.listCount = listCount;
  return view;
}

}  // namespace

SONAKIT_API cDlsChunk* cDlsEdit_CopyChunk(const cDlsChunk* source, cDlsChunk*** chunks,
                                          u32* count) {
  if (source == nullptr) return nullptr;
  cDlsChunk* copy = cDls_AddChunk(chunks, count);
  if (copy == nullptr || cDls_CopyChunk(source, copy)) return copy;
  cDlsList view = arrayView(*chunks, *count, nullptr, 0);
  cDls_RemoveChunk(&view, *count - 1);
  *count = view.chunkCount;
  return nullptr;
}

SONAKIT_API cDlsList* cDlsEdit_CopyList(const cDlsList* source, cDlsList*** lists, u32* count) {
  if (source == nullptr) return nullptr;
  cDlsList* copy = cDls_AddList(lists, count);
  if (copy == nullptr || cDls_CopyList(source, copy)) return copy;
  cDlsList view = arrayView(nullptr, 0, *lists, *count);
  cDls_RemoveDlsList(&view, *count - 1);
  *count = view.listCount;
  return nullptr;
}
