/*
 * Exercises the three position-based streams: one that owns a growing memory block, one over a
 * block lent by the caller, and one over a file. Reads and writes return the number of bytes
 * moved, which may be less than asked, while a bad seek mode or a failed open is raised and
 * checked with EXPECT_RAISES. The memory streams share one seek table, because they must clamp
 * alike. The file tests use a TempFolder for their paths, and the mapping from system errors to
 * status codes is also tested directly, without opening anything.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "NotAFile.h"
#include "TempFolder.h"
#include "kernel_fixture.h"
#include "kxcore/kxDataIO.h"
#include "kxcore/kxException.h"

namespace {

// Returns the whole content whatever the current position is. The string is sized first and then
// filled in place, so zero bytes within the stream are kept.
std::string ReadAll(kxPositionIO& stream) {
  std::string text(static_cast<size_t>(stream.Size()), '\0');
  EXPECT_EQ(stream.ReadAt(0, text.data(), text.size()), stream.Size());
  return text;
}

}  // namespace

TEST(MallocIO, GrowsInWholeBlocksAndFreesAtSizeZero) {
  kxMallocIO stream;
  const std::vector<char> bytes(300, 'x');
  EXPECT_EQ(stream.Write(bytes.data(), bytes.size()), 300);
  EXPECT_EQ(stream.Size(), 300);
  EXPECT_EQ(stream.Position(), 300);
  const void* block = stream.Buffer();
  EXPECT_EQ(stream.WriteAt(300, "0123456789", 10), 10);  // fits the 512 bytes
  // Byte 310 still lies within the 512 allocated, so the block must not move. BufferLength reports
  // the 310 bytes in use, not the capacity.
  EXPECT_EQ(stream.Buffer(), block);
  EXPECT_EQ(stream.BufferLength(), 310u);
  EXPECT_EQ(stream.SetSize(0), 0);
  EXPECT_EQ(stream.Buffer(), nullptr);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 310);  // SetSize leaves the position alone
}

TEST(MallocIO, ReadsWhatIsThereAndFillsGapsWithZeros) {
  kxMallocIO stream;
  stream.SetBlockSize(4);
  EXPECT_EQ(stream.WriteAt(0, "abc", 3), 3);
  // Writing at 6 in a stream of 3 bytes leaves a gap at 3, 4 and 5, which must read as zeros, and
  // makes the size 7.
  EXPECT_EQ(stream.WriteAt(6, "z", 1), 1);
  // The explicit length 7 is needed because a plain C string would end at the first zero.
  EXPECT_EQ(ReadAll(stream), std::string("abc\0\0\0z", 7));
  char out[8] = {};
  // Eight bytes are asked for but only those at 5 and 6 exist, so the count is 2 and the position
  // becomes 7.
  EXPECT_EQ(stream.ReadAt(5, out, sizeof out), 2);
  EXPECT_EQ(stream.Position(), 7);
  EXPECT_EQ(stream.ReadAt(7, out, 1), 0);
  // A negative position counts as nothing to read, whereas writing there is an error; neither
  // changes the size.
  EXPECT_EQ(stream.ReadAt(-1, out, 1), 0);
  EXPECT_EQ(stream.WriteAt(-1, "x", 1), KX_BAD_VALUE);
  EXPECT_EQ(stream.SetSize(-1), KX_BAD_VALUE);
  EXPECT_EQ(stream.Size(), 7);
}

TEST(MemoryIO, NeverWritesOutsideTheCallersBlock) {
  // The stream is told of 4 bytes only, so the two dashes act as guards that show a write past its
  // end.
  char block[6] = {'a', 'b', 'c', 'd', '-', '-'};
  kxMemoryIO stream(static_cast<void*>(block), 4);
  // From position 2 of 4 there is room for two bytes, so 'Z' is dropped and the count says so.
  EXPECT_EQ(stream.WriteAt(2, "XYZ", 3), 2);  // only what fits
  EXPECT_EQ(std::string(block, 6), "abXY--");
  EXPECT_EQ(stream.WriteAt(5, "Q", 1), -1);
  EXPECT_EQ(stream.WriteAt(-1, "Q", 1), -1);
  EXPECT_EQ(stream.SetSize(1), 0);
  EXPECT_EQ(stream.Position(), 1);    // pulled back to the new end
  EXPECT_EQ(stream.SetSize(100), 0);  // no further than the block
  EXPECT_EQ(stream.Size(), 4);
  // Only four of the six bytes are taken, because SetSize(100) stopped at the length given to the
  // constructor.
  EXPECT_EQ(stream.WriteAt(0, "123456", 6), 4);
  EXPECT_EQ(std::string(block, 6), "1234--");
  EXPECT_EQ(stream.SetSize(-2), KX_BAD_VALUE);
}

TEST(MemoryIO, ReadOnlyStreamsRefuseWrites) {
  const char block[] = "abc";
  // The const void* cast selects the constructor that makes the stream read-only; the one taking
  // void* allows writing.
  kxMemoryIO stream(static_cast<const void*>(block), 3);
  EXPECT_EQ(stream.Write("x", 1), KX_NOT_ALLOWED);
  EXPECT_STREQ(block, "abc");
  // Zero-filled with one byte to spare, so the three characters read in two parts end as a C
  // string.
  char out[4] = {};
  EXPECT_EQ(stream.Read(out, 2), 2);
  EXPECT_EQ(stream.Read(out + 2, 5), 1);
  EXPECT_EQ(stream.Read(out, 1), 0);  // at the end
  EXPECT_STREQ(out, "abc");
}

TEST(MemoryStreams, SeekIsClampedToTheStream) {
  // Mode 0 counts from the start, 1 from the current position and 2 from the end. Results are held
  // between 0 and the size 3: from 2, an offset of -5 in mode 1 would be -3 and becomes 0, while
  // from 1 an offset of 9 would be 10 and becomes 3.
  const struct {
    int32 start;
    int32 offset;
    uint32 mode;
    int32 result;
  } cases[] = {
      {1, -4, 0, 0}, {1, 2, 0, 2},  {1, 9, 0, 3},  {2, -2, 1, 0}, {2, -5, 1, 0}, {2, -1, 1, 1},
      {1, 9, 1, 3},  {0, -5, 2, 0}, {0, -3, 2, 0}, {0, -1, 2, 2}, {0, 5, 2, 3},  {0, 0, 2, 3},
  };
  for (const auto& c : cases) {
    kxMallocIO grown;
    grown.Write("abc", 3);
    const char block[] = "abc";
    kxMemoryIO fixed(static_cast<const void*>(block), 3);
    for (kxPositionIO* stream :
         {static_cast<kxPositionIO*>(&grown), static_cast<kxPositionIO*>(&fixed)}) {
      // Each case sets its own starting point first, since mode 1 depends on it.
      stream->Seek(c.start, 0);
      EXPECT_EQ(stream->Seek(c.offset, c.mode), c.result)
          << c.start << " " << c.offset << " " << c.mode;
      EXPECT_EQ(stream->Position(), c.result);
    }
  }
  kxMallocIO grown;
  EXPECT_RAISES(grown.Seek(0, 3), KX_BAD_VALUE, "kxMallocIO : bad seek_mode value.");
  kxMemoryIO fixed(static_cast<const void*>("x"), 1);
  EXPECT_RAISES(fixed.Seek(0, 7), KX_BAD_VALUE, "kxMemoryIO : bad seek_mode value.");
}

TEST(FileIO, ReadsWritesAndSizesAFile) {
  TempFolder tmp;
  const std::string path = tmp.File("data.bin");
  {
    kxFileIO out(path.c_str(), KX_FILEIO_WRITE);
    EXPECT_EQ(out.Write("hello world", 11), 11);
    // Overwrites in place: the size stays 11, and the position ends at 6 + 5 = 11.
    EXPECT_EQ(out.WriteAt(6, "WORLD", 5), 5);
    EXPECT_EQ(out.Size(), 11);
    EXPECT_EQ(out.Position(), 11);
    out.Flush();
    EXPECT_STREQ(out.Filename().c_str(), path.c_str());
    EXPECT_RAISES(out.SetSize(0), KX_NOT_IMPLEMENTED, "kxFileIO::SetSize () not implemented !");
    EXPECT_RAISES(out.Seek(0, 3), KX_BAD_VALUE, "StreamFile, kxFileIO::WriteAt bad value");
  }
  {
    kxFileIO again(path.c_str(), KX_FILEIO_WRITE);  // never truncates
    EXPECT_EQ(again.Size(), 11);
  }
  kxFileIO in(path.c_str(), KX_FILEIO_READ);
  char text[16] = {};
  EXPECT_EQ(in.Read(text, sizeof text), 11);
  EXPECT_STREQ(text, "hello WORLD");
  // Five back from the end of 11 bytes is 6, and two further on is 8.
  EXPECT_EQ(in.Seek(-5, KX_SEEK_END), 6);
  EXPECT_EQ(in.Seek(2, KX_SEEK_CUR), 8);
  EXPECT_EQ(in.ReadAt(0, text, 5), 5);
  // ReadAt moves the shared position, here from 8 to 5, so a later Read continues after the bytes
  // it returned.
  EXPECT_EQ(in.Position(), 5);
  EXPECT_EQ(in.Write("x", 1), 0);  // opened for reading: a short count
}

TEST(FileIO, CopiesOpenTheFileAgain) {
  TempFolder tmp;
  const std::string path = tmp.Write("f.txt", "abcdef");
  kxFileIO first(path.c_str(), KX_FILEIO_READ_WRITE);
  first.Seek(4, KX_SEEK_SET);
  kxFileIO copy(first);
  // The source stands at 4, so a copy sharing its handle would report 4 here.
  EXPECT_EQ(copy.Position(), 0);  // a handle of its own
  char c = 0;
  EXPECT_EQ(copy.Read(&c, 1), 1);
  EXPECT_EQ(c, 'a');
  kxFileIO assigned;
  assigned = first;
  EXPECT_EQ(assigned.Size(), 6);
  assigned = kxFileIO();  // the other has no file: this one is closed
  EXPECT_EQ(assigned.Read(&c, 1), 0);
}

TEST(FileIO, OpenFailuresRaiseTheirClassOfError) {
  TempFolder tmp;
  // Mode 3 is refused as a bad mode, before the missing file can matter.
  EXPECT_RAISES(kxFileIO(tmp.File("x").c_str(), 3), KX_ERROR, "kxFileIO::kxFileIO: bad open mode");
  // A missing file is not created by reading it.
  EXPECT_RAISES(kxFileIO(tmp.File("missing").c_str(), KX_FILEIO_READ), KX_FILE_ERROR,
                "kxFileIO:kxFileIO: fopen failed");
  EXPECT_FALSE(std::filesystem::exists(tmp.File("missing")));
  EXPECT_RAISES(kxFileIO(tmp.File("no/dir/f").c_str(), KX_FILEIO_WRITE), KX_BAD_DIRECTORY,
                "kxFileIO:kxFileIO: fopen failed. Invalid directory.");
  // A missing folder is told apart from a missing file: reading "missing" in an existing folder
  // gives KX_FILE_ERROR, while this gives KX_BAD_DIRECTORY for reading as well as writing.
  EXPECT_RAISES(kxFileIO(tmp.File("no/dir/f").c_str(), KX_FILEIO_READ), KX_BAD_DIRECTORY,
                "kxFileIO:kxFileIO: fopen failed. Invalid directory.");
  EXPECT_RAISES(kxFileIO(tmp.Path().c_str(), KX_FILEIO_WRITE), KX_PERMISSION_DENIED,
                "kxFileIO:kxFileIO: fopen failed. Can't get permissions to access to the file.");
  // A name of 300 characters exceeds the 255 that common Linux file systems allow.
  EXPECT_RAISES(kxFileIO(tmp.File(std::string(300, 'n')).c_str(), KX_FILEIO_WRITE),
                KX_BAD_FILE_NAME, "kxFileIO:kxFileIO: fopen failed. Invalid file name.");
}

namespace {

// Things at a path that are no file, and how a test puts each there.
struct NotAFileCase {
  const char* name;
  // A plain function pointer, called inside the test. The parameters are built before any
  // TempFolder exists, so the path cannot be stored here.
  std::string (*make)(const TempFolder& tmp);
  uint32 mode;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

std::string Fifo(const TempFolder& tmp) { return MakeFifoIn(tmp, "pipe.dls"); }
std::string Socket(const TempFolder& tmp) { return BindSocketIn(tmp, "socket.dls"); }

std::string Device(const TempFolder&) { return "/dev/zero"; }
std::string Folder(const TempFolder& tmp) { return tmp.Path(); }

class FileIONotAFile : public testing::TestWithParam<NotAFileCase> {};

}  // namespace

// Opening a FIFO for reading would wait for a writer, and for writing fails
// without a reader; either way nothing is opened and nothing waits.
TEST_P(FileIONotAFile, IsRefusedAtOnceAsNoFile) {
  const NotAFileCase& c = GetParam();
  TempFolder tmp;
  const std::string path = c.make(tmp);
  EXPECT_RAISES(kxFileIO(path.c_str(), c.mode), KX_PERMISSION_DENIED,
                "kxFileIO:kxFileIO: fopen failed. Can't get permissions to access to the file.");
}

INSTANTIATE_TEST_SUITE_P(Paths, FileIONotAFile,
                         testing::Values(NotAFileCase{"FifoRead", Fifo, KX_FILEIO_READ},
                                         NotAFileCase{"FifoWrite", Fifo, KX_FILEIO_WRITE},
                                         NotAFileCase{"FifoReadWrite", Fifo, KX_FILEIO_READ_WRITE},
                                         NotAFileCase{"SocketRead", Socket, KX_FILEIO_READ},
                                         NotAFileCase{"DeviceRead", Device, KX_FILEIO_READ},
                                         NotAFileCase{"DeviceWrite", Device, KX_FILEIO_WRITE},
                                         NotAFileCase{"FolderRead", Folder, KX_FILEIO_READ}),
                         [](const testing::TestParamInfo<NotAFileCase>& info) {
                           // The name becomes part of the test name, so it must be unique and hold
                           // only letters, digits or underscores.
                           return info.param.name;
                         });

TEST(FileIO, SystemErrorsMapToStatusCodes) {
  // Several errors share a status, and codes without an entry of their own, such as EMFILE or 0,
  // end in the general KX_FILE_ERROR. Calling the mapping directly covers cases like a full disk
  // that are hard to bring about.
  const struct {
    int error;
    int32 status;
    const char* text;
  } cases[] = {
      {ENOENT, KX_BAD_DIRECTORY, "kxFileIO:kxFileIO: fopen failed. Invalid directory."},
      {ENOTDIR, KX_BAD_DIRECTORY, "kxFileIO:kxFileIO: fopen failed. Invalid directory."},
      {EACCES, KX_PERMISSION_DENIED,
       "kxFileIO:kxFileIO: fopen failed. Can't get permissions to access to the file."},
      {EROFS, KX_PERMISSION_DENIED,
       "kxFileIO:kxFileIO: fopen failed. Can't get permissions to access to the file."},
      {EIO, KX_IO_ERROR, "kxFileIO:kxFileIO: fopen failed. Invalid drive or IO corruption."},
      {ENODEV, KX_IO_ERROR, "kxFileIO:kxFileIO: fopen failed. Invalid drive or IO corruption."},
      {EEXIST, KX_FILE_EXISTS, "kxFileIO:kxFileIO: fopen failed. File already exist."},
      {ENAMETOOLONG, KX_BAD_FILE_NAME, "kxFileIO:kxFileIO: fopen failed. Invalid file name."},
      {ENOSPC, KX_DEVICE_FULL, "kxFileIO:kxFileIO: fopen failed. Device is full."},
      {EDQUOT, KX_DEVICE_FULL, "kxFileIO:kxFileIO: fopen failed. Device is full."},
      {EMFILE, KX_FILE_ERROR, "kxFileIO:kxFileIO: fopen failed"},
      {0, KX_FILE_ERROR, "kxFileIO:kxFileIO: fopen failed"},
  };
  for (const auto& c : cases) {
    const kxFileIOError result = kxFileIOOpenError(c.error);
    EXPECT_EQ(result.status, c.status) << c.error;
    EXPECT_STREQ(result.text, c.text) << c.error;
  }
}
