// Construction, assignment, storage growth, access and flattening of kxString.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

// The capacity of s in bytes, read through UngetWriteBuf's bound (which
// logs); it replaces the text. 0 when s has no buffer.
uint32 ProbeCapacity(kxString& s) {
  {
    // A string that already has a buffer has room for one byte, so this request allocates nothing.
    // A string without one gets a one-byte buffer here, which the log records, and the probe
    // returns 0.
    AllocationLog allocations;
    s.EnsureBufferSize(1, true);  // allocates only when there is no buffer
    if (!allocations.Sizes().empty()) return 0;
  }
  LogCapture log;
  // The length asked for is far beyond any buffer, so it is cut to the capacity minus one for the
  // NUL. A 4-byte buffer gives Length() 3, and adding 1 gives back 4.
  s.UngetWriteBuf(0xFFFFFFF0u);
  return s.Length() + 1;
}

// Copies by length and not up to the first NUL, so embedded NULs take part in comparisons.
std::string Text(const kxString& s) { return std::string(s.c_str(), s.Length()); }

TEST(StringConstruction, EmptyStringsOwnNoStorage) {
  AllocationLog allocations;
  kxString none;
  kxString fromNull(nullptr);
  kxString fromEmpty("");
  kxString zeroLength("abc", 0u);
  kxString emptyRange("abc", static_cast<const char*>("abc"));
  kxString copy(fromEmpty);
  EXPECT_TRUE(allocations.Sizes().empty());
  for (const kxString* s : {&none, &fromNull, &fromEmpty, &zeroLength, &emptyRange, &copy}) {
    EXPECT_STREQ(s->c_str(), "");
    EXPECT_EQ(s->Length(), 0u);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_TRUE(!*s);
  }
}

TEST(StringConstruction, CopiesTakeExactlyLengthPlusOneBytes) {
  struct Case {
    const char* name;
    kxString (*make)();
    std::string text;
    size_t bytes;
  };
  const Case cases[] = {
      {"text", [] { return kxString("hello"); }, "hello", 6},
      {"counted", [] { return kxString("abcdef", 3); }, "abc", 4},
      {"range",
       [] {
         const char* t = "abcdef";
         return kxString(t + 1, t + 4);
       },
       "bcd", 4},
      {"repeated", [] { return kxString(4u, 'z'); }, "zzzz", 5},
      {"no repeats", [] { return kxString(0u, 'x'); }, "", 1},
      {"character", [] { return kxString('q'); }, "q", 2},
  };
  for (const Case& c : cases) {
    size_t firstAllocation = 0;
    {
      AllocationLog allocations;
      kxString s = c.make();
      // Must be read before Text() runs, because the std::string built there may allocate too.
      // With no allocation, firstAllocation stays 0.
      if (!allocations.Sizes().empty()) firstAllocation = allocations.Sizes().front();
      EXPECT_EQ(Text(s), c.text) << c.name;
    }
    EXPECT_EQ(firstAllocation, c.bytes) << c.name;
  }
}

TEST(StringConstruction, CountedConstructorKeepsEmbeddedNuls) {
  kxString s("a\0b", 3);
  EXPECT_EQ(s.Length(), 3u);
  // Compares four bytes: the three counted ones and the NUL behind them.
  EXPECT_EQ(memcmp(s.c_str(), "a\0b", 4), 0);
  kxString copy(s);
  EXPECT_EQ(copy.Length(), 3u);
  EXPECT_TRUE(copy == s);
}

TEST(StringAssignment, EmptySourceKeepsTheBuffer) {
  kxString s("abcdef");
  s = "";
  EXPECT_EQ(s.Length(), 0u);
  // Six characters and the NUL took 7 bytes. Assigning "" only shortened the text and left that
  // buffer in place.
  EXPECT_EQ(ProbeCapacity(s), 7u);

  kxString t("abc");
  t = kxString();
  EXPECT_STREQ(t.c_str(), "");
  // Unlike assigning an empty string, MakeEmpty() gives the buffer up, so the probe below finds
  // none.
  t.MakeEmpty();
  EXPECT_EQ(ProbeCapacity(t), 0u);
}

TEST(StringAssignment, OneCharacterSizesTheBuffer) {
  kxString none;
  none = 'a';
  EXPECT_STREQ(none.c_str(), "a");
  // Without a buffer the size is exact: one character and its NUL.
  EXPECT_EQ(ProbeCapacity(none), 2u);

  kxString oneByte(0u, 'x');  // a one-byte buffer
  oneByte = 'b';
  EXPECT_STREQ(oneByte.c_str(), "b");
  // Two bytes are needed and only one is there, so the growth rule gives 2 x 2 = 4.
  EXPECT_EQ(ProbeCapacity(oneByte), 4u);

  kxString roomy("long text");
  roomy = 'c';
  EXPECT_STREQ(roomy.c_str(), "c");
  // The nine characters and NUL of the old text took 10 bytes, which is enough, so nothing is
  // reallocated.
  EXPECT_EQ(ProbeCapacity(roomy), 10u);
}

TEST(StringAssignment, GrowsToTwiceTheNeededSize) {
  kxString s("ab");  // 3 bytes
  s = "abcdef";      // needs 7 bytes: twice that
  EXPECT_EQ(ProbeCapacity(s), 14u);

  kxString full("abc");  // 4 bytes, full
  full += 'd';           // needs 5: 2 x (length + 2)
  EXPECT_STREQ(full.c_str(), "abcd");
  // The length before the append is 3, so the new size is 2 x (3 + 2) = 10. That differs from the
  // 14 above, where assignment doubles the bytes needed.
  EXPECT_EQ(ProbeCapacity(full), 10u);
}

TEST(StringAssignment, SelfAndOverlappingSources) {
  kxString s("abcdef");
  const kxString& alias = s;
  s = alias;
  EXPECT_STREQ(s.c_str(), "abcdef");
  // The source lies inside the string's own buffer, so the copy must neither free that buffer
  // first nor mishandle the overlap. "cdef" needs 5 of the 7 bytes, so the text moves down in
  // place.
  s = s.c_str() + 2;
  EXPECT_STREQ(s.c_str(), "cdef");
}

TEST(StringStorage, EnsureBufferSizeFollowsTheGrowthRule) {
  kxString nothing;
  // Asking for zero bytes succeeds without creating a buffer, and the probe still reports 0.
  EXPECT_EQ(nothing.EnsureBufferSize(0, true), 0);
  EXPECT_EQ(ProbeCapacity(nothing), 0u);

  kxString s;
  EXPECT_EQ(s.EnsureBufferSize(10, true), 0);  // no buffer: exactly the size
  EXPECT_EQ(ProbeCapacity(s), 10u);

  kxString kept("abc");
  EXPECT_EQ(kept.EnsureBufferSize(3, true), 0);  // large enough: unchanged
  EXPECT_EQ(kept.EnsureBufferSize(8, true), 0);  // smaller buffer: twice the size
  EXPECT_STREQ(kept.c_str(), "abc");
  // The request for 3 fits the 4 bytes from construction. The request for 8 does not, so the
  // buffer becomes 2 x 8 = 16.
  EXPECT_EQ(ProbeCapacity(kept), 16u);
}

TEST(StringStorage, OutOfMemoryLeavesTheStringUnchanged) {
  // "abc" fills its 4-byte buffer, so each change below has to allocate; even adding 'd' needs 5
  // bytes. The inputs are built before the failure starts, so only the calls under test meet it.
  kxString s("abc");
  const kxString tail("efgh");
  const kxString from("b");
  const kxString to("bbbbbbbb");
  const std::string wide(2000, 'y');
  LogCapture log;
  {
    AllocationFailure failing;
    EXPECT_EQ(s.EnsureBufferSize(100, true), -1);
    s += 'd';
    s += tail;
    s.Append(s);
    s.Insert(1, "xyz");
    s.Insert(0, 3u, 'q');
    EXPECT_EQ(s.Printf("%s", wide.c_str()), -1);
    // Replacing "b" by eight characters would need 10 characters and a NUL. The call reports 0
    // replacements and leaves the text alone.
    EXPECT_EQ(s.Replace(from, to), 0u);
    s = "a much longer text than before";
  }
  // Taken after the failing block, so building the result string is not itself denied memory.
  const std::string lines = log.Take();
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_NE(lines.find("ERROR--OUT OF MEMORY!  ("), std::string::npos);
  EXPECT_NE(lines.find("DCHECK FAILED: out of memory in kxString::Insert"), std::string::npos);
}

TEST(StringStorage, ConstructorsOutOfMemoryGiveTheEmptyString) {
  struct Case {
    const char* check;
    kxString (*make)();
  };
  const Case cases[] = {
      {"out of memory in kxString::InitWith", [] { return kxString("text"); }},
      {"out of memory in kxString::InitWith",
       [] {
         const char* t = "text";
         return kxString(t, t + 2);
       }},
      {"out of memory in kxString constructor", [] { return kxString(5u, 'x'); }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    std::string lines;
    {
      AllocationFailure failing;
      // A constructor has no result to return, so a failure shows only as an empty string and as
      // lines in the log.
      kxString s = c.make();
      EXPECT_STREQ(s.c_str(), "");
      EXPECT_EQ(s.Length(), 0u);
    }
    lines = log.Take();
    EXPECT_NE(lines.find("ERROR--OUT OF MEMORY!"), std::string::npos) << c.check;
    EXPECT_NE(lines.find(std::string("DCHECK FAILED: ") + c.check), std::string::npos) << c.check;
  }
}

TEST(StringAccess, ReadsAndWritesCharacters) {
  kxString s("abc");
  EXPECT_EQ(s.CharAt(0), 'a');
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s[2u], 'c');
  EXPECT_EQ(s.Last(), 'c');
  // An empty string has no last character and gives NUL instead of reading before its start.
  EXPECT_EQ(kxString().Last(), '\0');
  s[0] = 'x';
  s[2u] = 'z';
  EXPECT_STREQ(s.c_str(), "xbz");
  EXPECT_STREQ(static_cast<const char*>(s), "xbz");
  EXPECT_STREQ(s.Cstr(), "xbz");
}

TEST(StringAccess, BadIndexLogsAndTouchesNothing) {
  kxString s("abc");
  LogCapture log;
  // Index 3 is where the NUL sits. It counts as out of bounds, because valid indexes end at
  // Length() - 1.
  EXPECT_EQ(s.CharAt(3), '\0');
  EXPECT_EQ(s[-1], '\0');
  // Writing through a bad index must not reach the text; the last check finds "abc" intact.
  s[7] = 'x';
  s[100u] = 'y';
  EXPECT_EQ(kxString().CharAt(0), '\0');
  std::string lines = log.Take();
  EXPECT_NE(lines.find("ASSERT FAILED: Index Out Of Bounds Exception"), std::string::npos);
  EXPECT_STREQ(s.c_str(), "abc");
}

TEST(StringFlattening, WritesTheTextAndItsNul) {
  struct Case {
    kxString s;
    std::vector<uint8> image;
  };
  const Case cases[] = {
      {kxString(), {0}},
      {kxString("ab"), {'a', 'b', 0}},
      {kxString("x\0y", 3), {'x', 0, 'y', 0}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.s.IsFixedSize());
    EXPECT_EQ(c.s.TypeCode(), 0x43535452u);
    // The size is the length plus the NUL, so "x\0y" takes 4 bytes. A mismatch ends the test here,
    // before Flatten() writes into a buffer of the expected size.
    ASSERT_EQ(c.s.FlattenedSize(), c.image.size());
    // The filler differs from the image bytes, so a byte that Flatten() skips shows up in the
    // comparison.
    std::vector<uint8> out(c.image.size(), 0xEE);
    c.s.Flatten(out.data());
    EXPECT_EQ(out, c.image);
  }
}

TEST(StringFlattening, UnflattensAllButTheLastByte) {
  kxString s("previous");
  const uint8 ab[] = {'a', 'b', 0};
  // The size includes the final NUL, so 3 bytes give a length of 2.
  EXPECT_EQ(s.Unflatten(ab, 3), 0);
  EXPECT_STREQ(s.c_str(), "ab");
  EXPECT_EQ(s.Length(), 2u);

  const uint8 noNul[] = {'x', 'y', 'z'};
  EXPECT_EQ(s.Unflatten(noNul, 3), 0);  // the last byte is dropped unchecked
  EXPECT_STREQ(s.c_str(), "xy");

  // With no bytes there is no last one to drop; the result is an empty string and not an error.
  EXPECT_EQ(s.Unflatten(ab, 0), 0);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(StringFlattening, UnflattenOutOfMemoryIsReported) {
  kxString s("ab");
  const std::vector<uint8> image(100, 'z');
  LogCapture log;
  int32 result;
  {
    AllocationFailure failing;
    result = s.Unflatten(image.data(), static_cast<uint32>(image.size()));
  }
  log.Take();
  EXPECT_LT(result, 0);
  // The 3-byte buffer cannot take the image, and the old text survives the failed attempt.
  EXPECT_STREQ(s.c_str(), "ab");
}

TEST(StringFlattening, CopiesThroughTheProtocol) {
  kxString source("copied text");
  kxString target("old");
  EXPECT_EQ(source.CopyTo(target), 0);
  EXPECT_STREQ(target.c_str(), "copied text");
  // The string accepts the raw type as well as its own, but not every code.
  EXPECT_TRUE(target.AllowsTypeCode(kxTypeCode("RAWT")));
  EXPECT_TRUE(target.AllowsTypeCode(kxTypeCode("CSTR")));
  EXPECT_FALSE(target.AllowsTypeCode(kxTypeCode("OPTR")));

  // Images up to 256 bytes go through the stack.
  kxString exact(255u, 'a');  // 256 bytes flattened
  kxString larger(256u, 'b');
  kxString into;
  // With 1024 bytes reserved the target never has to grow, so an allocation logged below belongs
  // to the copy's intermediate image.
  into.EnsureBufferSize(1024, false);
  {
    AllocationLog allocations;
    EXPECT_EQ(exact.CopyTo(into), 0);
    EXPECT_TRUE(allocations.Sizes().empty());
  }
  {
    AllocationLog allocations;
    EXPECT_EQ(larger.CopyTo(into), 0);
    ASSERT_EQ(allocations.Sizes().size(), 1u);
    // 256 characters and the NUL make 257 bytes, one over the stack limit, so exactly one heap
    // block is used.
    EXPECT_EQ(allocations.Sizes()[0], 257u);
  }
  EXPECT_EQ(into.Length(), 256u);
}

TEST(StringFlattening, EmptyStringConstantIsEmpty) {
  EXPECT_STREQ(kxEmptyString.c_str(), "");
  EXPECT_EQ(kxEmptyString.Length(), 0u);
  EXPECT_EQ(kxEmptyString.FlattenedSize(), 1u);
}

}  // namespace
