// kxArea: areas owned or attached by an object, with a heap over them.
#include <cstring>

#include "kernel_fixture.h"
#include "kxcore/kxArea.h"
#include "log_capture.h"

namespace {

// Makes areas through kxArea and checks them against the plain calls find_area and delete_area, so
// that the object and the kernel have to agree on what exists. Failures are expected as exceptions
// with a fixed code and text, while the destructor is expected to log and not throw. The tests
// share the KernelTest fixture and no other state.
constexpr uint32 kReadWrite = KX_READ_AREA | KX_WRITE_AREA;

using AreaObjectTest = KernelTest;

TEST_F(AreaObjectTest, CreatedAreaIsDeletedWithItsObject) {
  // Kept outside the inner scope, so that the id can still be tried once the object that owned the
  // area is gone.
  int32 id = -1;
  {
    void* address = nullptr;
    kxArea area("object area", 8192, &address, KX_ANY_ADDRESS, KX_NO_LOCK, kReadWrite);
    id = area.ID();
    EXPECT_EQ(area.Address(), address);
    EXPECT_STREQ(area.Name(), "object area");
    EXPECT_EQ(area.Size(), 8192u);
    EXPECT_EQ(area.LockStatus(), KX_NO_LOCK);
    EXPECT_EQ(area.Protection(), kReadWrite);
    EXPECT_EQ(area.Owner(), kx_get_team_id());
    EXPECT_EQ(kxArea::Find("object area"), id);
    // An address inside the area is enough to find it; it need not be the start.
    EXPECT_EQ(kxArea::AreaFor(static_cast<char*>(address) + 100), id);
    {
      kxArea attached(id);
      EXPECT_EQ(attached.Address(), address);
    }
    EXPECT_EQ(find_area("object area"), id);  // the attached one left it
  }
  EXPECT_EQ(find_area("object area"), KX_NAME_NOT_FOUND);
  EXPECT_RAISES(kxArea attached(id), KX_BAD_AREA_ID, "kxArea : Bad area ID.");
}

TEST_F(AreaObjectTest, ClonedAreaSharesMemory) {
  void* original = nullptr;
  kxArea source("clone source", 4096, &original, KX_ANY_ADDRESS, KX_NO_LOCK, kReadWrite);
  std::strcpy(static_cast<char*>(original), "seen twice");
  void* copy = nullptr;
  // Protection belongs to each mapping: the clone is read-only although its source can be written.
  kxArea clone(source.ID(), "clone", &copy, KX_ANY_ADDRESS, KX_READ_AREA);
  EXPECT_STREQ(static_cast<const char*>(copy), "seen twice");
  EXPECT_EQ(clone.Size(), 4096u);
  EXPECT_EQ(clone.Protection(), KX_READ_AREA);
  EXPECT_RAISES(kxArea(424242, "none", &copy, KX_ANY_ADDRESS, kReadWrite), KX_BAD_AREA_ID,
                "kxArea : Bad area ID.");
}

TEST_F(AreaObjectTest, FailuresRaiseTheClassTexts) {
  EXPECT_RAISES(kxArea::Find("no such area"), KX_NAME_NOT_FOUND, "kxArea : Can't find area.");
  int onStack = 0;
  EXPECT_RAISES(kxArea::AreaFor(&onStack), KX_ERROR,
                "kxArea : This address isn't owned by an area.");
  kxArea area("fixed", 4096, nullptr, KX_ANY_ADDRESS, KX_NO_LOCK, kReadWrite);
  // The area covers offsets 0 to 4095, so offset 4096 is the first address outside it.
  EXPECT_RAISES(kxArea::AreaFor(static_cast<char*>(area.Address()) + 4096), KX_ERROR,
                "kxArea : This address isn't owned by an area.");
  EXPECT_RAISES(area.Resize(8192), KX_NOT_IMPLEMENTED,
                "Quarl Kernel : resize_area() not yet implemented.");
  EXPECT_RAISES(area.SetProtection(KX_READ_AREA), KX_NOT_IMPLEMENTED,
                "Quarl Kernel : set_area_protection() not yet implemented.");
  LogCapture quiet;
  EXPECT_RAISES(kxArea("bad", 4096, nullptr, KX_ANY_ADDRESS, KX_CONTIGUOUS, kReadWrite),
                KX_BAD_VALUE, "AREA : KX_CONTIGUOUS not supported.");
}

TEST_F(AreaObjectTest, DestroyingAnAreaDeletedMeanwhileDoesNotThrow) {
  auto* area = new kxArea("early", 4096, nullptr, KX_ANY_ADDRESS, KX_NO_LOCK, kReadWrite);
  // Deletes the area behind the object's back, so the destructor below works with an id that no
  // longer exists.
  delete_area(area->ID());
  LogCapture log;
  EXPECT_NO_THROW(delete area);
  EXPECT_NE(log.Take().find("kxArea : Bad area ID."), std::string::npos);
}

TEST_F(AreaObjectTest, AHeapLaidOverTheAreaIsSeenThroughAClone) {
  void* address = nullptr;
  kxArea area("heap area", 163840, &address, KX_ANY_ADDRESS, KX_NO_LOCK, kReadWrite);
  area.CreateHeap(address, area.Size());
  char* text = static_cast<char*>(area.Malloc(32));
  std::strcpy(text, "in the heap");
  void* copy = nullptr;
  kxArea clone(area.ID(), "heap clone", &copy, KX_ANY_ADDRESS, kReadWrite);
  // Given only an address, the view takes up the heap already laid there, which is why both report
  // the same free memory.
  kxHeap view("view", copy);
  EXPECT_EQ(view.FreeMemory(), area.FreeMemory());
  // The two mappings start at different addresses, so a pointer from one has to be carried over as
  // an offset from its start.
  EXPECT_STREQ(static_cast<char*>(copy) + (text - static_cast<char*>(address)), "in the heap");
  view.Free(static_cast<char*>(copy) + (text - static_cast<char*>(address)));
  // The block was freed through the view, and the count is read through the first area. With no
  // block out, 163840 - 32 = 163808 bytes are expected.
  EXPECT_EQ(area.FreeMemory(), 163840u - 32);
}

}  // namespace
