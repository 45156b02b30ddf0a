// Whole files in and out of memory for the document and the XMF tools. Paths
// are UTF-8 bytes. Every write goes to a temporary file beside its target,
// which replaces the target only once all of it is on disk, so a failed write
// leaves the old file as it was.
#ifndef MELVANE_CORE_FILES_WHOLEFILE_H
#define MELVANE_CORE_FILES_WHOLEFILE_H

#include <kxcore/kxString.h>
#include <sonakit/cBuffer.h>
#include <sonakit/cTypes.h>

#include <functional>
#include <vector>

#include "files/ByteImage.h"

// False, with `image` empty, when the file cannot be opened or read whole
// (files of 2 GB and more are refused). The image is an image block of the
// sound-format library (cMem_AllocImage), read once into memory of the
// library's own.
bool ReadWholeFile(const kxString& path, ByteImage& image);
// The same, except that a file that cannot be opened raises kxFileIO's
// exception, whose status and text give the system's reason.
bool ReadWholeFileOrThrow(const kxString& path, ByteImage& image);

// Gets memory ready for reading the file at `path` (of a megabyte or more)
// while the caller goes on: a thread of its own makes the pages of an image
// block of the file's size present, which is most of what reading a large
// file into fresh memory costs. The next read of a file of a megabyte or
// more takes that block when its size is the same and lets it go otherwise.
// Only memory is prepared: the file is read when it is read.
void PrepareToReadWholeFile(const kxString& path);

struct FileContent {
  kxString path;
  const u8* data;
  u32 size;
};

// Writes every file; the targets are replaced only when every temporary file
// has been written in full. False when any of them could not be created or
// written; then no target changes unless a replacement itself failed after
// an earlier one was made.
bool WriteWholeFiles(const std::vector<FileContent>& files);

// Writes a file whose bytes a writer of the library hands over in pieces,
// in order, through the write function and context it is given: the file
// is never held whole. The target is replaced only when every piece was
// written and the writer succeeded; otherwise it stays as it was.
using PieceWriter = std::function<bool(cWriteFunction write, void* context)>;
bool WriteFileInPieces(const kxString& path, const PieceWriter& writePieces);

#endif  // MELVANE_CORE_FILES_WHOLEFILE_H
