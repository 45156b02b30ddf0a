/*
 * Forwards allocation accounting to an optional slave allocator and can put a usage limit in front
 * of it. Without a slave, requests succeed with 0 and the amounts are unbounded. The limiting
 * proxy applies its own bound first and then asks the base proxy, so the tighter of the two bounds
 * holds.
 */
#include "kxcore/kxMemoryAllocator.h"

#include <algorithm>
#include <utility>

namespace {
constexpr uint32 kUnbounded = 0xFFFFFFFFu;
}  // namespace

kxMemoryAllocator::~kxMemoryAllocator() = default;

void kxMemoryAllocator::SetFlag(bool value) { m_flag = value; }

kxProxyMemoryAllocator::kxProxyMemoryAllocator(kxRef<kxMemoryAllocator> slave)
    : m_slave(std::move(slave)) {}

kxProxyMemoryAllocator::~kxProxyMemoryAllocator() = default;

int32 kxProxyMemoryAllocator::Request(uint32 first, uint32 second) {
  return m_slave.Get() != nullptr ? m_slave->Request(first, second) : 0;
}

void kxProxyMemoryAllocator::GiveBack(uint32 first, uint32 second) {
  if (m_slave.Get() != nullptr) m_slave->GiveBack(first, second);
}

void kxProxyMemoryAllocator::Release(uint32 first, uint32 second) {
  if (m_slave.Get() == nullptr) return;
  // The slave's flag has to be set before its Release runs; this proxy's own flag stays as it was.
  m_slave->SetFlag(true);
  m_slave->Release(first, second);
}

void kxProxyMemoryAllocator::SetFlag(bool value) {
  // The proxy keeps the value too, so both ends agree after this call.
  kxMemoryAllocator::SetFlag(value);
  if (m_slave.Get() != nullptr) m_slave->SetFlag(value);
}

uint32 kxProxyMemoryAllocator::Maximum() {
  return m_slave.Get() != nullptr ? m_slave->Maximum() : kUnbounded;
}

uint32 kxProxyMemoryAllocator::Remaining(uint32 used) {
  return m_slave.Get() != nullptr ? m_slave->Remaining(used) : kUnbounded;
}

kxUsageLimitProxyMemoryAllocator::kxUsageLimitProxyMemoryAllocator(kxRef<kxMemoryAllocator> slave,
                                                                   uint32 limit)
    : kxProxyMemoryAllocator(std::move(slave)), m_limit(limit) {}

kxUsageLimitProxyMemoryAllocator::~kxUsageLimitProxyMemoryAllocator() = default;

int32 kxUsageLimitProxyMemoryAllocator::Request(uint32 used, uint32 size) {
  // In 64 bits, so that used + size cannot wrap past the limit.
  if (size >= m_limit || static_cast<uint64>(used) + size > m_limit) return -1;
  return kxProxyMemoryAllocator::Request(used, size);
}

uint32 kxUsageLimitProxyMemoryAllocator::Maximum() {
  return std::min(m_limit, kxProxyMemoryAllocator::Maximum());
}

uint32 kxUsageLimitProxyMemoryAllocator::Remaining(uint32 used) {
  // Also keeps the subtraction below from wrapping. With a limit of 100, used 120 gives 0, and
  // used 70 gives 30 unless the slave has less left.
  if (used >= m_limit) return 0;
  return std::min(m_limit - used, kxProxyMemoryAllocator::Remaining(used));
}
