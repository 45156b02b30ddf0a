/*
 * Exercises kxFile on real files in a temporary folder, then kxTempFile, which collects writes in
 * a separate file and puts it in the target's place on Commit. Results are checked twice: through
 * the return values, and by reading the folder from outside the tested classes. Most blocks in
 * braces end the life of a file object, so that its descriptor is closed, or its uncommitted
 * changes dropped, before the contents are compared. Expected failures are caught in a LogCapture
 * that has to exist before the failing call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "../authoring/support/WithoutRoot.h"
#include "TempFolder.h"
#include "file_size_limit.h"
#include "kxcore/kxFile.h"
#include "kxcore/kxFileName.h"
#include "log_capture.h"

namespace fs = std::filesystem;

namespace {

// Lists the folder's entry names, sorted because directory_iterator promises no order. Comparing
// the whole list also reveals temporary files left behind.
std::vector<std::string> Entries(const TempFolder& tmp) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The mask 07777 drops the file type bits and keeps the permission bits. A failing stat gives 0,
// which differs from the modes expected by the callers.
mode_t Permissions(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace

TEST(File, OpenModesCreateTruncateAppendOrRefuse) {
  TempFolder tmp;
  const std::string existing = tmp.Write("e.txt", "old text");
  const std::string missing = tmp.File("m.txt");
  {
    kxFile append(missing.c_str(), kxFile::write_append);  // created
    EXPECT_TRUE(append.IsOpened());
    EXPECT_EQ(append.Write(kxString("one")), 3u);
  }
  {
    kxFile append(missing.c_str(), kxFile::write_append);
    EXPECT_EQ(append.Write("two", 3), 3u);
  }
  EXPECT_EQ(TempFolder::Read(missing), "onetwo");
  {
    // Opening for plain write empties an existing file at once, before anything is written.
    kxFile truncate(existing.c_str(), kxFile::write);
    EXPECT_EQ(truncate.Length(), 0);
  }
  LogCapture log;
  kxFile exclusive;
  EXPECT_FALSE(exclusive.Open(existing.c_str(), kxFile::write_excl, 0666));
  kxFile readWrite;
  // read_write needs an existing file: the open fails and must not create one.
  EXPECT_FALSE(readWrite.Open(tmp.File("none").c_str(), kxFile::read_write, 0666));
  EXPECT_FALSE(fs::exists(tmp.File("none")));
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("can't open file '" + existing + "'"), std::string::npos);
  // 0x11 is 17, the value of EEXIST on Linux, left by the exclusive open.
  EXPECT_NE(lines.find("[System error 0x11 : file exists]"), std::string::npos);
  kxFile created;
  EXPECT_TRUE(created.Create(tmp.File("new").c_str(), false, 0600));
  // The second argument allows overwriting: with false an existing file is refused, with true it
  // is accepted.
  EXPECT_FALSE(kxFile().Create(tmp.File("new").c_str(), false, 0600));
  EXPECT_TRUE(kxFile().Create(tmp.File("new").c_str(), true, 0600));
}

TEST(File, ReadsSeeksAndReportsItsLength) {
  TempFolder tmp;
  const std::string path = tmp.Write("f.bin", "0123456789");
  kxFile file(path.c_str(), kxFile::read);
  char buffer[4] = {};
  EXPECT_EQ(file.Read(buffer, 3), 3);
  EXPECT_STREQ(buffer, "012");
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.Length(), 10);
  // The position runs 3 + 2 = 5, then 10 - 1 = 9. At 9 one byte is left, so Eof is still false,
  // and the next read of 3 returns 1 and reaches the end.
  EXPECT_EQ(file.Seek(2, kxFromCurrent), 5);
  EXPECT_EQ(file.SeekEnd(-1), 9);
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(file.Read(buffer, 3), 1);
  EXPECT_TRUE(file.Eof());
  // Without a mode the offset counts from the start, so -20 lies before the file and the call
  // reports -1.
  EXPECT_EQ(file.Seek(-20), -1);
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());  // already closed
}

TEST(File, FailedChecksAndWritesAreReported) {
  TempFolder tmp;
  const std::string path = tmp.Write("r.txt", "abc");
  LogCapture log;
  kxFile closed;
  // Writing to a closed file returns 0 but leaves Error unset; only the refused system write on
  // the read-only file further down sets it.
  EXPECT_EQ(closed.Write(static_cast<const void*>("x"), 1), 0u);
  EXPECT_FALSE(closed.Error());
  EXPECT_EQ(closed.Read(nullptr, 1), 0);
  EXPECT_EQ(closed.Tell(), -1);
  EXPECT_TRUE(closed.Flush());
  kxFile readOnly(path.c_str(), kxFile::read);
  EXPECT_EQ(readOnly.Write("x", 1), 0u);
  EXPECT_TRUE(readOnly.Error());
  EXPECT_EQ(readOnly.Seek(1, static_cast<kxSeekMode>(9)), 1);  // taken from the start
  // Attaching a descriptor, even -1, clears the error left by the failed write.
  readOnly.Attach(-1);
  EXPECT_FALSE(readOnly.Error());
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("DCHECK FAILED: (pBuf != NULL) && IsOpened()"), std::string::npos);
  EXPECT_NE(lines.find("ASSERT FAILED: IsOpened()"), std::string::npos);
  EXPECT_NE(lines.find("can't get seek position on file descriptor -1"), std::string::npos);
  EXPECT_NE(lines.find("can't write to file descriptor"), std::string::npos);
  EXPECT_NE(lines.find("DCHECK FAILED: unknown seek origin"), std::string::npos);
}

TEST(File, ExistsAndAccessLookAtThePath) {
  TempFolder tmp;
  const std::string path = tmp.Write("a.txt", "a");
  EXPECT_TRUE(kxFile::Exists(path.c_str()));
  // Exists is true for regular files only: a directory, a missing path and null all give false.
  EXPECT_FALSE(kxFile::Exists(tmp.Path().c_str()));
  EXPECT_FALSE(kxFile::Exists(tmp.File("none").c_str()));
  EXPECT_FALSE(kxFile::Exists(nullptr));
  EXPECT_TRUE(kxFile::Access(path.c_str(), kxFile::read));
  EXPECT_TRUE(kxFile::Access(path.c_str(), kxFile::read_write));
  EXPECT_FALSE(kxFile::Access(tmp.File("none").c_str(), kxFile::write));
  LogCapture log;
  // write_excl is not a mode that can be asked about, so it logs a failed check, yet the call
  // still answers true for this file.
  EXPECT_TRUE(kxFile::Access(path.c_str(), kxFile::write_excl));
  EXPECT_NE(log.Take().find("DCHECK FAILED: bad kxFile::Access mode parameter."),
            std::string::npos);
}

TEST(TempFileName, AttachesTheNewFile) {
  TempFolder tmp;
  kxFile file;
  // A closed file object is attached to the descriptor of the new file, so the name is never
  // reopened between its creation and the first write.
  const kxString name = kxFileName::CreateTempFileName(tmp.File("pre").c_str(), &file);
  ASSERT_FALSE(name.IsEmpty());
  EXPECT_TRUE(file.IsOpened());
  EXPECT_EQ(Permissions(name.c_str()), 0600u);
  EXPECT_EQ(file.Write("data", 4), 4u);
  EXPECT_EQ(fs::path(name.c_str()).parent_path(), fs::path(tmp.Path()));
  // Both objects hold the same descriptor until Detach makes `file` let go of it without closing
  // it. Leaving out the Detach would give the descriptor two owners, each free to close it.
  kxFile open(file.fd());
  file.Detach();
  const kxString second = kxFileName::CreateTempFileName(tmp.File("pre").c_str(), &open);
  EXPECT_NE(second, name);
  EXPECT_TRUE(fs::exists(second.c_str()));  // made, but the open file is kept
  EXPECT_EQ(open.Write("more", 4), 4u);
  EXPECT_TRUE(open.Close());
  EXPECT_EQ(TempFolder::Read(name.c_str()), "datamore");
}

TEST(TempFile, CommitReplacesTheTargetAndKeepsItsPermissions) {
  TempFolder tmp;
  const std::string target = tmp.Write("conf.txt", "old");
  // 0640 differs from the 0600 that temporary files are created with, so finding it after Commit
  // shows that the target's mode was carried over.
  chmod(target.c_str(), 0640);
  kxTempFile temp(target.c_str());
  ASSERT_TRUE(temp.IsOpened());
  EXPECT_EQ(TempFolder::Read(target), "old");  // untouched until committed
  EXPECT_EQ(temp.Write(kxString("new contents")), 12u);
  EXPECT_TRUE(temp.Commit());
  EXPECT_FALSE(temp.IsOpened());
  EXPECT_EQ(TempFolder::Read(target), "new contents");
  EXPECT_EQ(Permissions(target), 0640u);
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"conf.txt"});
}

TEST(TempFile, CommitWithoutTargetRenamesAndRelativeTargetsAreResolved) {
  TempFolder tmp;
  const fs::path before = fs::current_path();
  fs::current_path(tmp.Path());
  {
    // The temporary object lives in an inner block so that it is finished before the working
    // directory changes back.
    kxTempFile temp(kxString("fresh.txt"));
    EXPECT_EQ(temp.Write("x", 1), 1u);
    EXPECT_TRUE(temp.Commit());
  }
  // The working directory belongs to the whole process; it is restored before the folder under it
  // goes away.
  fs::current_path(before);
  EXPECT_EQ(TempFolder::Read(tmp.File("fresh.txt")), "x");
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"fresh.txt"});
}

TEST(TempFile, DiscardOrDestructionLeavesTheTargetWhole) {
  TempFolder tmp;
  const std::string target = tmp.Write("keep.txt", "original");
  {
    kxTempFile temp(target.c_str());
    temp.Write("changed", 7);
  }
  kxTempFile discarded(target.c_str());
  discarded.Write("changed", 7);
  discarded.Discard();
  // After Discard there is nothing left to rename, so Commit has to report failure instead of
  // touching the target.
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(TempFolder::Read(target), "original");
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"keep.txt"});
}

TEST(TempFile, AFailedWriteIsNeverCommitted) {
  TempFolder tmp;
  const std::string target = tmp.Write("keep.txt", "original");
  kxTempFile temp(target.c_str());
  ASSERT_TRUE(temp.IsOpened());
  LogCapture log;
  {
    FileSizeLimit limit(4);
    // Only 4 of the 10 bytes may reach the disk. Write reports 0 and not 4: a partly written block
    // counts as failed.
    EXPECT_EQ(temp.Write("0123456789", 10), 0u);
  }
  // The error must stick although this write works. Otherwise Commit would replace the good target
  // with a file that lacks part of its data.
  EXPECT_EQ(temp.Write("more", 4), 4u);  // a later write succeeds
  EXPECT_FALSE(temp.Commit());
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("can't write to file descriptor"), std::string::npos);
  EXPECT_NE(lines.find("can't commit changes to file '" + target + "'"), std::string::npos);
  EXPECT_EQ(TempFolder::Read(target), "original");
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"keep.txt"});
}

// A file whose mode forbids writing is not replaced, although its folder
// would take the new file (as it takes the rename): the refusal comes at
// Open, before anything is written.
TEST(TempFile, AWriteProtectedTargetIsNeverReplaced) {
  // Root passes the permission checks, so mode 0444 would not stop it. When the helper returns
  // true, nothing is left for this process to test.
  if (RanAsNobody()) return;
  TempFolder tmp;
  const std::string target = tmp.Write("protected.txt", "original");
  chmod(target.c_str(), 0444);
  LogCapture log;
  // Cleared first, so that the EACCES seen below must have been set during Open.
  errno = 0;
  kxTempFile temp;
  EXPECT_FALSE(temp.Open(target.c_str()));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(temp.IsOpened());
  EXPECT_FALSE(temp.Commit());
  EXPECT_NE(log.Take().find("can't replace the write-protected file '" + target + "'"),
            std::string::npos);
  EXPECT_EQ(TempFolder::Read(target), "original");
  EXPECT_EQ(Permissions(target), 0444u);
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"protected.txt"});
  // Another name in the same folder is written as ever.
  kxTempFile other(tmp.File("copy.txt").c_str());
  EXPECT_EQ(other.Write("changed", 7), 7u);
  EXPECT_TRUE(other.Commit());
  EXPECT_EQ(TempFolder::Read(tmp.File("copy.txt")), "changed");
}

// Large writes go to the disk in slices of a megabyte; pieces of every size
// around the slices' edges still make up the file byte for byte, and a
// slice refused halfway through a write fails the whole write.
TEST(TempFile, LargeWritesArriveWholeOrFail) {
  constexpr uint32 kMiB = 1u << 20;
  // The sizes add up to 6 MiB and 3 bytes. They include exactly one slice, one byte less, a slice
  // and a half, and an empty write, which must succeed by returning 0.
  const std::vector<uint32> pieces = {3, 5 * kMiB / 2, kMiB, 1, kMiB - 1, 3 * kMiB / 2, 0};
  std::string expected;
  for (uint32 size : pieces) {
    // The pattern repeats every 251 bytes, which does not divide a megabyte, so a lost, repeated
    // or swapped slice changes the contents.
    for (uint32 i = 0; i < size; ++i)
      expected.push_back(static_cast<char>((expected.size() * 7) % 251));
  }
  TempFolder tmp;
  const std::string target = tmp.Write("large.bin", "old");
  kxTempFile temp(target.c_str());
  size_t at = 0;
  for (uint32 size : pieces) {
    EXPECT_EQ(temp.Write(expected.data() + at, size), size);
    at += size;
  }
  EXPECT_TRUE(temp.Commit());
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of bytes on a mismatch.
  EXPECT_TRUE(TempFolder::Read(target) == expected);

  kxTempFile refused(target.c_str());
  LogCapture log;
  {
    // With the limit at 1.5 MiB the first slice fits and the second is stopped halfway, so the
    // failure comes after part of the data has been accepted.
    FileSizeLimit limit(3 * kMiB / 2);
    EXPECT_EQ(refused.Write(expected.data(), 3 * kMiB), 0u);
  }
  EXPECT_FALSE(refused.Commit());
  EXPECT_TRUE(TempFolder::Read(target) == expected);
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{"large.bin"});
}
