// kxArea: one kernel memory area, created, cloned or attached by identifier.
// Being a kxHeap, it can lay a heap over its memory when its owner asks.
#ifndef KXCORE_KXAREA_H
#define KXCORE_KXAREA_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxHeap.h"
#include "kxcore/kxKernel.h"

// Failures raise kxException. Not copyable: an area made by the object is
// deleted exactly once, at the object's end.
class KX_EXPORT kxArea : public kxHeap {
 public:
  // Creates an area; the mapped address is stored through `address` when
  // given.
  kxArea(const char* name, uint32 size, void** address, uint32 addressSpec, uint32 lock,
         uint32 protection);
  // Maps the memory of the area `source` a second time.
  kxArea(int32 source, const char* name, void** address, uint32 addressSpec, uint32 protection);
  // Attaches to an existing area of this process; the object's end leaves it.
  explicit kxArea(int32 id);
  // Deletes a created or cloned area; a failure is logged.
  ~kxArea() override;
  kxArea(const kxArea&) = delete;
  kxArea& operator=(const kxArea&) = delete;

  int32 ID() const { return m_info.area; }
  void* Address() const { return m_info.address; }
  const char* Name() const { return m_info.name; }
  uint32 Size() const { return m_info.size; }
  uint32 LockStatus() const { return m_info.lock; }
  uint32 Protection() const { return m_info.protection; }
  // The process that created the area.
  int32 Owner() const { return m_info.team; }

  // Not supported: both raise KX_NOT_IMPLEMENTED.
  void Resize(uint32 newSize);
  void SetProtection(uint32 protection);

  // The first area of that name.
  static int32 Find(const char* name);
  // The area whose memory holds the address.
  static int32 AreaFor(void* address);

 private:
  void Adopt(int32 id, void** address);

  area_info m_info{};
  bool m_attached;
};

#endif  // KXCORE_KXAREA_H
