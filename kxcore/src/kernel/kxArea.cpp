// kxArea over the kernel area functions.
#include "kxcore/kxArea.h"

#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"

namespace {

// Turns a failed result of creating or cloning into the class's exception.
void RaiseOnFailure(int32 result) {
  // Ids are not negative, so a negative result can only be an error code.
  if (result >= 0) return;
  switch (result) {
    case KX_BAD_AREA_ID:
      throw kxException(KX_BAD_AREA_ID, "kxArea : Bad area ID.");
    case KX_NO_MEMORY:
      throw kxException(KX_NO_MEMORY, "kxArea : Not enought memory.");
    default:
      throw kxException(result, "kxArea : can't create object");
  }
}

}  // namespace

// The base gets only its name here; CreateHeap or OpenHeap must still be called before the area
// serves as a heap. If this constructor throws, the destructor does not run, so no deletion is
// tried for an area that was never made.
kxArea::kxArea(const char* name, uint32 size, void** address, uint32 addressSpec, uint32 lock,
               uint32 protection)
    : kxHeap(name != nullptr ? name : ""), m_attached(false) {
  void* mapped = nullptr;
  const int32 id = create_area(lock, name, &mapped, addressSpec, size, protection);
  RaiseOnFailure(id);
  Adopt(id, address);
}

kxArea::kxArea(int32 source, const char* name, void** address, uint32 addressSpec,
               uint32 protection)
    : kxHeap(name != nullptr ? name : ""), m_attached(false) {
  void* mapped = nullptr;
  const int32 id = clone_area(source, name, &mapped, addressSpec, protection);
  RaiseOnFailure(id);
  Adopt(id, address);
}

kxArea::kxArea(int32 id) : kxHeap(kxString("")), m_attached(true) {
  if (get_area_info(id, &m_info, sizeof(m_info)) != KX_OK) {
    throw kxException(KX_BAD_AREA_ID, "kxArea : Bad area ID.");
  }
  // An address has meaning only in the process that mapped it, and the team id is the process id.
  if (m_info.team != kx_get_team_id()) {
    throw kxException(KX_ERROR,
                      "kxArea : can't create object for areas coming from other addressing "
                      "space.");
  }
  SetHeapName(m_info.name);
}

void kxArea::Adopt(int32 id, void** address) {
  // The record read back supplies the id for the destructor and the address for the caller, whose
  // variable is thus written only after success.
  get_area_info(id, &m_info, sizeof(m_info));
  if (address != nullptr) *address = m_info.address;
}

kxArea::~kxArea() {
  // An attached object only looks at an area that someone else made, so that area outlives it.
  if (m_attached) return;
  if (delete_area(m_info.area) != KX_OK) {
    kxLog(KX_LOG_ERROR, "kxArea : Bad area ID.");
  }
}

void kxArea::Resize(uint32 newSize) { resize_area(m_info.area, newSize); }

void kxArea::SetProtection(uint32 protection) { set_area_protection(m_info.area, protection); }

int32 kxArea::Find(const char* name) {
  const int32 id = find_area(name);
  if (id < 0) throw kxException(id, "kxArea : Can't find area.");
  return id;
}

int32 kxArea::AreaFor(void* address) {
  const int32 id = area_for(address);
  // area_for answers a miss with a plain -1 rather than an error code, hence the general KX_ERROR.
  if (id == -1) throw kxException(KX_ERROR, "kxArea : This address isn't owned by an area.");
  return id;
}
