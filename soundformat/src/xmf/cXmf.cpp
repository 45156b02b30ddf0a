/*
 * Creates, copies, frees and serialises the in-memory model of an XMF file: a header with a types
 * table, a tree of nodes with metadata, and trailing bytes. The writing functions are templates
 * over an output, so the same code first runs with SizeCounter, to check and measure, and then
 * with Output or StreamOutput to produce the bytes. Length fields go out as the model holds them,
 * so whoever edits a tree must update them too. Nodes and metadata items lie by value in arrays,
 * so deleting one frees what it owns but not the record itself.
 */
#include "sonakit/cXmf.h"

#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// The buffers given to cXmf_GetTitle and cXmf_GetCopyright must hold this many bytes, as neither
// function is told their size.
constexpr u32 kMaxTextCopy = 256;

template <typename T>
T* newZeroed() {
  return static_cast<T*>(cMem_Calloc(1, sizeof(T)));
}

// Appends one zeroed record to a heap array; the array is unchanged on failure.
template <typename T>
T* appendZeroed(T** array, u32* count) {
  // Growing can move the array, so a pointer returned for an earlier record must not be used after
  // another one is added to the same array.
  auto* grown =
      static_cast<T*>(cMem_Realloc(*array, (static_cast<size_t>(*count) + 1) * sizeof(T)));
  if (grown == nullptr) return nullptr;
  *array = grown;
  T* added = &grown[*count];
  // Realloc leaves the new slot unset. Zeroing it makes its pointers null and its counts 0, so the
  // record can be deleted before it is filled in.
  std::memset(static_cast<void*>(added), 0, sizeof(T));
  ++*count;
  return added;
}

u8* copyBlock(const u8* source, u32 length) {
  // Null stands for an empty block as well as for a failed allocation, so a caller that allows
  // empty blocks has to test the length first.
  if (length == 0 || source == nullptr) return nullptr;
  auto* block = static_cast<u8*>(cMem_Alloc(length));
  if (block != nullptr) std::memcpy(block, source, length);
  return block;
}

void deleteItem(cXmfMetaDataItem* item) {
  // The item lies inside its node's array, so only what it points to is released.
  cMem_Free(item->idString);
  cXmf_DeleteMDIContentU(item->universal);
  cXmf_DeleteMDIContentI(item->international);
}

// The encodings of the format, over the bytes an output takes.
template <typename Out>
class Encoder {
 public:
  bool WordBE(u32 value) {
    // The most significant byte goes first: 0x01020304 is written as 01 02 03 04.
    const u8 bytes[4] = {static_cast<u8>(value >> 24), static_cast<u8>(value >> 16),
                         static_cast<u8>(value >> 8), static_cast<u8>(value)};
    return self().Bytes(bytes, 4);
  }
  bool VarLen(u32 value) {
    u8 bytes[5];
    u8* cursor = bytes;
    u32 width = 0;
    // width receives the number of bytes used, and only those are passed on.
    cBuffer_SetVarLen(&cursor, value, &width);
    return self().Bytes(bytes, width);
  }

 private:
  // The derived class names itself as Out, so this cast reaches its Bytes without a virtual call.
  // It is valid only for a class that derives from Encoder of itself.
  Out& self() { return static_cast<Out&>(*this); }
};

// Output that grows as it is written; any failed growth makes the whole
// serialisation fail.
class Output : public Encoder<Output> {
 public:
  // Frees the block of a serialisation that failed part-way; after Release there is none left to
  // free.
  ~Output() { cMem_Free(data_); }

  bool Bytes(const u8* bytes, u32 n) {
    if (n == 0) return true;
    if (!Reserve(n)) return false;
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    return true;
  }
  bool Zeros(u32 n) {
    if (n == 0) return true;
    if (!Reserve(n)) return false;
    std::memset(data_ + size_, 0, n);
    size_ += n;
    return true;
  }
  // Sets the capacity once when the final size is known.
  bool Presize(size_t size) { return size <= 0xFFFFFFFFu && Grow(size == 0 ? 1 : size); }
  void Release(u8** image, u32* length) {
    *image = data_;
    *length = static_cast<u32>(size_);
    // The caller owns the block now, so the destructor must not free it. size_ and capacity_ keep
    // their values, so nothing may be written to this output afterwards.
    data_ = nullptr;
  }

 private:
  bool Reserve(u32 n) {
    const size_t needed = size_ + n;
    // The length is handed out as a u32, so larger results are refused.
    if (needed > 0xFFFFFFFFu) return false;
    if (needed <= capacity_) return true;
    // Doubling keeps reallocations few: with 60 bytes held in 64 and 100 more to come, 160 are
    // needed and the capacity goes to 256.
    size_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity < needed) capacity *= 2;
    return Grow(capacity);
  }
  bool Grow(size_t capacity) {
    auto* grown = static_cast<u8*>(cMem_Realloc(data_, capacity));
    // On failure data_ still holds the old block, which the destructor frees.
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  u8* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Output handed to a caller's write function in order; the contents go as
// they stand in the model.
class StreamOutput : public Encoder<StreamOutput> {
 public:
  StreamOutput(cWriteFunction write, void* context) : stream_(write, context) {}

  bool Bytes(const u8* bytes, u32 n) { return stream_.Put(bytes, n); }
  bool Zeros(u32 n) {
    static const u8 kZeros[64] = {};
    // Zeros go out in pieces of at most 64 bytes, so 150 are sent as 64, 64 and 22.
    for (u32 left = n; left != 0;) {
      const u32 piece = left < sizeof kZeros ? left : sizeof kZeros;
      if (!stream_.Put(kZeros, piece)) return false;
      left -= piece;
    }
    return true;
  }
  bool Finish() { return stream_.Finish(); }

 private:
  cWriteStream stream_;
};

// Counts what an Output would receive, so that large files are written into
// one block of the right size instead of a growing one.
class SizeCounter {
 public:
  bool Bytes(const u8*, u32 n) { return Add(n); }
  bool Zeros(u32 n) { return Add(n); }
  bool WordBE(u32) { return Add(4); }
  // This must agree with the width that Encoder::VarLen writes, or the measured size would not
  // match the bytes produced later.
  bool VarLen(u32 value) { return Add(cBuffer_GetByteCountVarLen(value)); }
  size_t size() const { return size_; }

 private:
  bool Add(u32 n) {
    // Testing after each addition stops the count at the first field that takes the total past
    // what a u32 can state.
    size_ += n;
    return size_ <= 0xFFFFFFFFu;
  }
  size_t size_ = 0;
};

template <typename Out>
bool writeItem(Out& out, const cXmfMetaDataItem& item) {
  if (!out.VarLen(item.idLength)) return false;
  // An idLength of 0 marks an item named by number: the zero just written is followed by fieldId
  // instead of a string.
  if (item.idLength != 0 ? !out.Bytes(item.idString, item.idLength) : !out.VarLen(item.fieldId))
    return false;
  if (item.versionCount != 0) return false;  // international contents are not written
  if (!out.VarLen(0)) return false;
  const u32 format = item.universal != nullptr ? item.universal->format : 0;
  const u32 length = item.universal != nullptr ? item.universal->length : 0;
  const u8* data = item.universal != nullptr ? item.universal->data : nullptr;
  // The length covers the encoded format number as well as the data, so 10 data bytes with a
  // one-byte format give 11. An item without universal contents gets format 0 and no data.
  return out.VarLen(length + cBuffer_GetByteCountVarLen(format)) && out.VarLen(format) &&
         out.Bytes(data, length);
}

template <typename Out>
bool writeNode(Out& out, const cXmfNode& node) {
  if (!out.VarLen(node.nodeLength) || !out.VarLen(node.itemCount) ||
      !out.VarLen(node.headerLength) || !out.VarLen(node.meta.metadataLength))
    return false;
  for (u32 i = 0; i < node.meta.metadataCount; ++i) {
    if (!writeItem(out, node.meta.metadata[i])) return false;
  }
  if (!out.VarLen(0) || !out.Zeros(node.padding) || !out.VarLen(node.referenceType)) return false;
  // A node is written with either content or children, and a content length other than 0 decides
  // for the content. Children follow depth first, each one complete before the next.
  if (node.contentLength != 0) return out.Bytes(node.content, node.contentLength);
  for (u32 i = 0; i < node.childCount; ++i) {
    if (!writeNode(out, node.children[i])) return false;
  }
  return true;
}

template <typename Out>
bool writeHeader(Out& out, const cXmfHeader& header) {
  if (!out.WordBE(cID_XMF) || !out.WordBE(header.version)) return false;
  // Only version 2.00 carries these two words; for another version the file length follows at
  // once.
  if (header.version == cXMF_VERSION_2_00 &&
      (!out.WordBE(header.fileTypeId) || !out.WordBE(header.fileTypeRevision)))
    return false;
  const cXmfMetaDataTypesTable& table = header.typesTable;
  if (!out.VarLen(header.fileLength) || !out.VarLen(table.length)) return false;
  // A length of 0 ends the table there: neither the count nor entries follow, whatever table.count
  // says.
  if (table.length != 0) {
    if (!out.VarLen(table.count)) return false;
    for (u32 i = 0; i < table.count; ++i) {
      const cXmfTypeEntry& entry = table.entries[i];
      if (!out.VarLen(entry.number1) || !out.VarLen(entry.number2) ||
          !out.VarLen(entry.dataLength) || !out.Bytes(entry.data, entry.dataLength))
        return false;
    }
  }
  return out.VarLen(header.treeStart) && out.VarLen(header.treeEnd);
}

template <typename Out>
bool writeFile(Out& out, const cXmfFile& file) {
  bool written = writeHeader(out, file.header);
  // The first failure ends the loop and also keeps the tail from being written.
  for (u32 i = 0; written && i < file.rootCount; ++i) written = writeNode(out, file.roots[i]);
  return written && out.Bytes(file.tail, file.tailLength);
}

cBool getText(const cXmfFile* file, u32 field, u8* buffer, u32* length) {
  if (file == nullptr || buffer == nullptr || length == nullptr || file->rootCount == 0) return 0;
  // Only the first root's own metadata is searched, not that of its children. Items named by a
  // string and items without text are passed over, so a later item with the same field can still
  // supply the text.
  const cXmfMetaData& meta = file->roots[0].meta;
  for (u32 i = 0; i < meta.metadataCount; ++i) {
    const cXmfMetaDataItem& item = meta.metadata[i];
    if (item.idLength != 0 || item.fieldId != field) continue;
    const cXmfMDIContentU* content = item.universal;
    if (content == nullptr || content->data == nullptr || content->length == 0) continue;
    // A text of 300 bytes is cut to 256. No terminator is added, so *length is what tells the
    // caller where the text ends; it is set only on success.
    const u32 n = content->length < kMaxTextCopy ? content->length : kMaxTextCopy;
    std::memcpy(buffer, content->data, n);
    *length = n;
    return 1;
  }
  return 0;
}

}  // namespace

SONAKIT_API cXmfFile* cXmf_New(void) {
  auto* file = newZeroed<cXmfFile>();
  if (file == nullptr) cError_SetError(C_ERROR(cMODULE_XMF, cKIND_NO_MEMORY));
  return file;
}

SONAKIT_API void cXmf_Delete(cXmfFile* file) {
  if (file == nullptr) return;
  cXmf_DeleteMetaDataTypesTable(&file->header.typesTable);
  // The nodes are stored in the roots array itself, so their contents must go before the array
  // does.
  for (u32 i = 0; i < file->rootCount; ++i) cXmf_DeleteNode(&file->roots[i]);
  cMem_Free(file->roots);
  cMem_Free(file->tail);
  cMem_Free(file);
}

SONAKIT_API cXmfHeader* cXmf_NewHeader(void) {
  auto* header = newZeroed<cXmfHeader>();
  if (header == nullptr) cError_SetError(C_ERROR(cMODULE_XMF, cKIND_NO_MEMORY));
  return header;
}

SONAKIT_API void cXmf_DeleteHeader(cXmfHeader* header) {
  if (header == nullptr) return;
  cXmf_DeleteMetaDataTypesTable(&header->typesTable);
  cMem_Free(header);
}

SONAKIT_API cXmfHeader* cXmf_CopyHeader(const cXmfHeader* source, cXmfHeader* destination) {
  if (source == nullptr || destination == nullptr) return nullptr;
  // The table comes first because copying it is the only step that can fail; a failure thus leaves
  // the destination as it was.
  if (cXmf_CopyMetaDataTypesTable(&source->typesTable, &destination->typesTable) == nullptr)
    return nullptr;
  destination->version = source->version;
  destination->fileLength = source->fileLength;
  destination->fileTypeId = source->fileTypeId;
  destination->fileTypeRevision = source->fileTypeRevision;
  destination->treeStart = source->treeStart;
  destination->treeEnd = source->treeEnd;
  return destination;
}

SONAKIT_API cXmfMetaDataTypesTable* cXmf_CopyMetaDataTypesTable(
    const cXmfMetaDataTypesTable* source, cXmfMetaDataTypesTable* destination) {
  if (source == nullptr || destination == nullptr) return nullptr;
  // The copy is built aside, and the destination is assigned only when it is complete. That
  // assignment overwrites the destination's entries pointer, so entries it already owns must be
  // released beforehand.
  cXmfMetaDataTypesTable copy = {source->length, source->count, nullptr};
  if (source->count != 0) {
    if (cXmf_AddTypeEntries(&copy) == nullptr) return nullptr;
    for (u32 i = 0; i < source->count; ++i) {
      const cXmfTypeEntry& from = source->entries[i];
      cXmfTypeEntry& to = copy.entries[i];
      to = {from.number1, from.number2, from.dataLength, nullptr};
      if (from.dataLength == 0) continue;
      to.data = copyBlock(from.data, from.dataLength);
      if (to.data == nullptr) {
        // cXmf_DeleteMetaDataTypesTable frees data only where dataLength is not 0. The failed
        // entry is therefore marked as empty, and the entries after it are still zeroed.
        to.dataLength = 0;
        cXmf_DeleteMetaDataTypesTable(&copy);
        return nullptr;
      }
    }
  }
  *destination = copy;
  return destination;
}

SONAKIT_API void cXmf_DeleteMetaDataTypesTable(cXmfMetaDataTypesTable* table) {
  if (table == nullptr) return;
  // entries can be null while count is not 0, either before cXmf_AddTypeEntries or after an
  // earlier delete, which does not reset count.
  for (u32 i = 0; table->entries != nullptr && i < table->count; ++i) {
    if (table->entries[i].dataLength != 0) cMem_Free(table->entries[i].data);
  }
  cMem_Free(table->entries);
  table->entries = nullptr;
}

SONAKIT_API cXmfTypeEntry* cXmf_AddTypeEntries(cXmfMetaDataTypesTable* table) {
  // Set count before the call, since it decides how many zeroed entries are allocated. The new
  // block takes the place of the entries pointer held so far, which is not freed here.
  if (table == nullptr || table->count == 0) return nullptr;
  auto* entries = static_cast<cXmfTypeEntry*>(cMem_Calloc(table->count, sizeof(cXmfTypeEntry)));
  if (entries != nullptr) table->entries = entries;
  return entries;
}

SONAKIT_API cXmfNode* cXmf_AddNode(cXmfNode** nodes, u32* count) {
  if (nodes == nullptr || count == nullptr) return nullptr;
  return appendZeroed(nodes, count);
}

SONAKIT_API cXmfMetaDataItem* cXmf_AddMetaDataItem(cXmfMetaData* meta) {
  if (meta == nullptr) return nullptr;
  return appendZeroed(&meta->metadata, &meta->metadataCount);
}

SONAKIT_API cXmfMDIContentU* cXmf_NewMDIContentU(void) { return newZeroed<cXmfMDIContentU>(); }

SONAKIT_API cXmfMDIContentI* cXmf_NewMDIContentI(void) { return newZeroed<cXmfMDIContentI>(); }

SONAKIT_API void cXmf_DeleteMDIContentU(cXmfMDIContentU* content) {
  if (content == nullptr) return;
  cMem_Free(content->data);
  cMem_Free(content);
}

SONAKIT_API void cXmf_DeleteMDIContentI(cXmfMDIContentI* content) { cMem_Free(content); }

SONAKIT_API void cXmf_DeleteNode(cXmfNode* node) {
  if (node == nullptr) return;
  for (u32 i = 0; i < node->meta.metadataCount; ++i) deleteItem(&node->meta.metadata[i]);
  cMem_Free(node->meta.metadata);
  cMem_Free(node->unpackers);
  cMem_Free(node->content);
  // The recursion goes as deep as the tree. Neither the node nor its pointers and counts are
  // reset, so a node must not be deleted twice.
  for (u32 i = 0; i < node->childCount; ++i) cXmf_DeleteNode(&node->children[i]);
  cMem_Free(node->children);
}

SONAKIT_API cBool cXmf_GetFile(const cXmfFile* file, u8** image, u32* length) {
  SizeCounter counter;
  Output out;
  // The order matters: the null checks come first, then the count refuses a model that cannot be
  // written before anything is allocated, then one block of the counted size is made and filled.
  // *image and *length are set only on success.
  if (file == nullptr || image == nullptr || length == nullptr || !writeFile(counter, *file) ||
      !out.Presize(counter.size()) || !writeFile(out, *file)) {
    cError_SetError(C_ERROR(cMODULE_XMF, cKIND_NO_MEMORY));
    return 0;
  }
  out.Release(image, length);
  return 1;
}

SONAKIT_API cBool cXmf_WriteFile(const cXmfFile* file, cWriteFunction write, void* context) {
  SizeCounter counter;
  // The trial count finds a model that cannot be written, such as one with international contents
  // or a size past 32 bits, before write can receive a byte.
  if (file == nullptr || write == nullptr || !writeFile(counter, *file)) {
    cError_SetError(C_ERROR(cMODULE_XMF, cKIND_NO_MEMORY));
    return 0;
  }
  StreamOutput out(write, context);
  // Finish is reached only when everything was put. After a result of 0, write may already have
  // received the start of the file.
  return writeFile(out, *file) && out.Finish() ? 1 : 0;
}

SONAKIT_API void cXmf_FreeFile(void* image) { cMem_Free(image); }

SONAKIT_API cBool cXmf_GetTitle(const cXmfFile* file, u8* buffer, u32* length) {
  return getText(file, cXMF_FIELD_TITLE, buffer, length);
}

SONAKIT_API cBool cXmf_GetCopyright(const cXmfFile* file, u8* buffer, u32* length) {
  return getText(file, cXMF_FIELD_COPYRIGHT, buffer, length);
}
