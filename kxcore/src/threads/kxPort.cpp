// kxPort over the kernel ports, and the scheduling helpers.
#include "kxcore/kxPort.h"

#include "kernel/kxKernelInternal.h"
#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"

namespace {

constexpr int32 kLatencyProbes = 10;
constexpr int64 kLatencyTimeout = 20000;

[[noreturn]] void Raise(int32 status) {
  switch (status) {
    case KX_BAD_PORT_ID:
      throw kxException(status, "kxPort : Bad port ID.");
    case KX_WOULD_BLOCK:
      throw kxException(status, "kxPort : Would Block.");
    default:
      throw kxException(status, "kxPort : Unknown error.");
  }
}

// Raises a failure other than the ones the caller reports.
int32 RaiseUnless(int32 status, int32 reported) {
  if (status >= 0 || status == reported) return status;
  Raise(status);
}

int32 CreateOrRaise(int32 capacity, const char* name) {
  const int32 id = create_port(capacity, name);
  if (id >= 0) return id;
  switch (id) {
    case KX_BAD_VALUE:
      throw kxException(id, "kxPort : Queue length have to be positive, and name can't be NULL.");
    case KX_NO_MORE_PORTS:
      throw kxException(id, "kxPort : The system couldn't allocate another port.");
    default:
      Raise(id);
  }
}

}  // namespace

kxPort::kxPort(int32 capacity, const char* name) : m_owner(true) {
  const int32 id = CreateOrRaise(capacity, name);
  get_port_info(id, &m_info, sizeof(m_info));
}

kxPort::kxPort(int32 id) : m_owner(false) {
  RaiseUnless(get_port_info(id, &m_info, sizeof(m_info)), KX_OK);
}

kxPort::~kxPort() {
  if (!m_owner) return;
  const int32 status = delete_port(m_info.port);
  if (status != KX_OK) {
    kxLog(KX_LOG_ERROR, "kxPort : can't delete port %d (0x%x)", m_info.port,
          static_cast<uint32>(status));
  }
}

int32 kxPort::Find(const char* name) { return find_port(name); }

void kxPort::Write(int32 port, int32 code, const void* buffer, uint32 size) {
  RaiseUnless(write_port_etc(port, code, buffer, size, 0, KX_INFINITE_TIMEOUT), KX_OK);
}

void kxPort::Write(int32 code, const void* buffer, uint32 size) { Write(ID(), code, buffer, size); }

int32 kxPort::WriteEx(int32 port, int32 code, const void* buffer, uint32 size, int32 flags,
                      int64 timeout) {
  return RaiseUnless(write_port_etc(port, code, buffer, size, flags, timeout), KX_TIMED_OUT);
}

int32 kxPort::WriteEx(int32 code, const void* buffer, uint32 size, int32 flags, int64 timeout) {
  return WriteEx(ID(), code, buffer, size, flags, timeout);
}

int32 kxPort::Read(int32 port, int32* code, void* buffer, uint32 size, int32* target) {
  return ReadEx(port, code, buffer, size, 0, KX_INFINITE_TIMEOUT, target);
}

int32 kxPort::Read(int32* code, void* buffer, uint32 size, int32* target) {
  return Read(ID(), code, buffer, size, target);
}

int32 kxPort::ReadEx(int32 port, int32* code, void* buffer, uint32 size, int32 flags, int64 timeout,
                     int32* target) {
  return RaiseUnless(read_port_etc(port, code, buffer, size, flags, timeout, target), KX_TIMED_OUT);
}

int32 kxPort::ReadEx(int32* code, void* buffer, uint32 size, int32 flags, int64 timeout,
                     int32* target) {
  return ReadEx(ID(), code, buffer, size, flags, timeout, target);
}

int32 kxPort::BufferSize() {
  return RaiseUnless(port_buffer_size_etc(ID(), 0, KX_INFINITE_TIMEOUT), KX_OK);
}

int32 kxPort::BufferSizeEx(int32 flags, int64 timeout) {
  return RaiseUnless(port_buffer_size_etc(ID(), flags, timeout), KX_TIMED_OUT);
}

int32 kxPort::CountMessages() { return RaiseUnless(port_count(ID()), KX_OK); }

void kxPort::Close() { RaiseUnless(close_port(ID()), KX_OK); }

bool kxPort::LinkToMasterPort(const kxPort& master) {
  return link_port(ID(), master.ID()) == KX_OK;
}

void kxPort::UnlinkFromMasterPort() { unlink_port(ID()); }

int32 kxPort::GetMasterPortId() const { return kx_port_root(ID()); }

int32 kxPort::GetMasterPortId(int32 port) { return kx_port_root(port); }

bool kxPort::HasSameMasterPort(const kxPort& other) const {
  return HaveSameMasterPort(ID(), other.ID());
}

bool kxPort::HaveSameMasterPort(int32 port, int32 other) {
  return kx_port_root(port) == kx_port_root(other);
}

bool kxPort::CanConflictWith(const kxPort& other) const { return HasSameMasterPort(other); }

bool kxPort::CanConflictWith(int32 other) const { return HaveSameMasterPort(ID(), other); }

bool kxPort::IsMasterPort() const { return kx_port_root(ID()) == ID(); }

int64 kx_estimate_max_scheduling_latency() {
  kxPort port(1, "scheduling test");
  int64 total = 0;
  for (int32 probe = 0; probe < kLatencyProbes; ++probe) {
    const int64 start = system_time();
    int32 code = 0;
    port.ReadEx(&code, nullptr, 0, 8, kLatencyTimeout);
    total += system_time() - start - kLatencyTimeout;
  }
  const int64 mean = total / kLatencyProbes;
  return mean > 0 ? mean : 0;
}

int32 kx_suggest_thread_priority(uint32 task) {
  switch (task) {
    case 0:
    case 4:
    case 512:
    case 2048:
      return 20;
    case 8:
    case 16:
    case 32:
      return 100;
    case 64:
      return 110;
    case 128:
    case 256:
      return 120;
    default:
      return 10;
  }
}
