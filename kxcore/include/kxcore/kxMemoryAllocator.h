// Reference-counted allocation policies: the abstract kxMemoryAllocator, a
// proxy that forwards to a slave allocator, and a proxy that refuses
// requests beyond a byte limit.
#ifndef KXCORE_KXMEMORYALLOCATOR_H
#define KXCORE_KXMEMORYALLOCATOR_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxRefCountable.h"

class KX_EXPORT kxMemoryAllocator : public kxRefCountable {
 public:
  kxMemoryAllocator() : m_flag(false) {}
  ~kxMemoryAllocator() override;

  // What the three operations mean is up to each concrete allocator.
  virtual int32 Request(uint32 first, uint32 second) = 0;
  virtual void GiveBack(uint32 first, uint32 second) = 0;
  virtual void Release(uint32 first, uint32 second) = 0;
  virtual void SetFlag(bool value);
  // The largest amount the allocator can give.
  virtual uint32 Maximum() = 0;
  // What is left after used bytes.
  virtual uint32 Remaining(uint32 used) = 0;

  bool Flag() const { return m_flag; }

 private:
  bool m_flag;
};

// Forwards every operation to its slave; without one, requests give 0 and
// the limits are unbounded.
class KX_EXPORT kxProxyMemoryAllocator : public kxMemoryAllocator {
 public:
  explicit kxProxyMemoryAllocator(kxRef<kxMemoryAllocator> slave);
  ~kxProxyMemoryAllocator() override;

  int32 Request(uint32 first, uint32 second) override;
  void GiveBack(uint32 first, uint32 second) override;
  // Sets the slave's flag, then releases through it.
  void Release(uint32 first, uint32 second) override;
  void SetFlag(bool value) override;
  uint32 Maximum() override;
  uint32 Remaining(uint32 used) override;

 private:
  kxRef<kxMemoryAllocator> m_slave;
};

// A proxy that refuses any request that would take the usage beyond limit
// bytes.
class KX_EXPORT kxUsageLimitProxyMemoryAllocator : public kxProxyMemoryAllocator {
 public:
  kxUsageLimitProxyMemoryAllocator(kxRef<kxMemoryAllocator> slave, uint32 limit);
  ~kxUsageLimitProxyMemoryAllocator() override;

  // -1 when size is at least the limit or used + size exceeds it.
  int32 Request(uint32 used, uint32 size) override;
  uint32 Maximum() override;
  uint32 Remaining(uint32 used) override;

 private:
  uint32 m_limit;
};

#endif  // KXCORE_KXMEMORYALLOCATOR_H
