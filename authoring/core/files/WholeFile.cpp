#include "files/WholeFile.h"

#include <kxcore/kxDataIO.h>
#include <kxcore/kxException.h>
#include <kxcore/kxFile.h>
#include <sonakit/cMem.h>

#include <memory>

bool ReadWholeFileOrThrow(const kxString& path, ByteImage& image) {
  image = ByteImage();
  kxFileIO file(path, KX_FILEIO_READ);
  const int32 length = file.Size();
  if (length < 0) return false;
  // An image block: the library's readers and builders refer into it
  // instead of copying from it.
  ByteImage bytes(cMem_AllocImage(static_cast<u32>(length)), static_cast<u32>(length));
  if (bytes.Data() == nullptr) return false;
  int32 done = 0;
  while (done < length) {
    const int32 got = file.Read(bytes.Data() + done, static_cast<size_t>(length - done));
    if (got <= 0) break;
    done += got;
  }
  // A file that ends early, grew meanwhile or is longer than its length
  // field can say is not taken in part.
  u8 beyond = 0;
  if (done != length || file.Read(&beyond, 1) != 0) return false;
  image = std::move(bytes);
  return true;
}

bool ReadWholeFile(const kxString& path, ByteImage& image) {
  try {
    return ReadWholeFileOrThrow(path, image);
  } catch (const kxException&) {
    return false;
  }
}

bool WriteWholeFiles(const std::vector<FileContent>& files) {
  std::vector<std::unique_ptr<kxTempFile>> written;
  for (const FileContent& file : files) {
    auto temporary = std::make_unique<kxTempFile>();
    if (!temporary->Open(file.path)) return false;
    if (file.size != 0 && temporary->Write(file.data, file.size) != file.size) return false;
    written.push_back(std::move(temporary));
  }
  for (const auto& temporary : written) {
    if (!temporary->Commit()) return false;
  }
  return true;
}

namespace {

cBool WriteToTempFile(void* file, const u8* bytes, u32 count) {
  return static_cast<kxTempFile*>(file)->Write(bytes, count) == count ? 1 : 0;
}

}  // namespace

bool WriteFileInPieces(const kxString& path, const PieceWriter& writePieces) {
  kxTempFile temporary;
  if (!temporary.Open(path)) return false;
  if (!writePieces(WriteToTempFile, &temporary)) return false;
  return temporary.Commit();
}
