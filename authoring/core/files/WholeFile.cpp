#include "files/WholeFile.h"

#include <kxcore/kxDataIO.h>
#include <kxcore/kxException.h>
#include <kxcore/kxFile.h>
#include <sonakit/cMem.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

// Smaller files are read before a thread would be started.
constexpr int32 kPreparedLeast = 1 << 20;
constexpr size_t kPageBytes = 4096;

// The one image block made ready for the next large read, and the thread
// that makes its pages present.
class PreparedImage {
 public:
  ~PreparedImage() { Drop(); }

  void Prepare(u32 size) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    DropLocked();
    m_block = cMem_AllocImage(size);
    if (m_block == nullptr) return;
    m_size = size;
    m_toucher = std::thread(TouchPages, m_block, size);
  }

  // The block when it was prepared for `size` bytes; else null, and the
  // block, if any, is let go.
  u8* Take(u32 size) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_block == nullptr) return nullptr;
    m_toucher.join();
    u8* block = nullptr;
    if (m_size == size) std::swap(block, m_block);
    DropLocked();
    return block;
  }

 private:
  // A write to each page makes it present; the block's bytes stay zero.
  static void TouchPages(u8* block, u32 size) {
    volatile u8* bytes = block;
    for (size_t at = 0; at < size; at += kPageBytes) bytes[at] = 0;
  }

  void Drop() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    DropLocked();
  }

  void DropLocked() {
    if (m_toucher.joinable()) m_toucher.join();
    if (m_block != nullptr) cMem_Free(m_block);
    m_block = nullptr;
    m_size = 0;
  }

  std::mutex m_mutex;
  std::thread m_toucher;
  u8* m_block = nullptr;
  u32 m_size = 0;
};

PreparedImage& Prepared() {
  static PreparedImage prepared;
  return prepared;
}

// An image block for `length` bytes: the prepared one when it fits.
u8* ImageBlockFor(int32 length) {
  if (length >= kPreparedLeast) {
    if (u8* block = Prepared().Take(static_cast<u32>(length))) return block;
  }
  return cMem_AllocImage(static_cast<u32>(length));
}

}  // namespace

void PrepareToReadWholeFile(const kxString& path) {
  int32 length = -1;
  try {
    length = kxFileIO(path, KX_FILEIO_READ).Size();
  } catch (const kxException&) {
    return;
  }
  if (length >= kPreparedLeast) Prepared().Prepare(static_cast<u32>(length));
}

bool ReadWholeFileOrThrow(const kxString& path, ByteImage& image) {
  image = ByteImage();
  kxFileIO file(path, KX_FILEIO_READ);
  const int32 length = file.Size();
  if (length < 0) return false;
  // An image block: the library's readers and builders refer into it
  // instead of copying from it.
  ByteImage bytes(ImageBlockFor(length), static_cast<u32>(length));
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
