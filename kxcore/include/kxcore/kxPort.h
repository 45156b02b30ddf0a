// Message ports of the kernel-style layer: named, bounded first-in first-out
// queues of messages (a 32-bit code and an optional block of bytes). Writers
// wait while the queue is full, readers while it is empty, both with a
// time-out in microseconds (KX_INFINITE_TIMEOUT: without limit). A port can
// be linked to a master port: its messages then go to the master's queue,
// tagged with the linked port's id, and it can no longer be read itself.
#ifndef KXCORE_KXPORT_H
#define KXCORE_KXPORT_H

#include <cstddef>

#include "kxcore/kxDefs.h"
#include "kxcore/kxKernel.h"

// What get_port_info reports of a port (its first bytes are the port's
// information record).
struct port_info {
  int32 port;
  int32 team;  // process that owns the port
  char name[KX_OS_NAME_LENGTH];
  int32 capacity;
};

// ---- Kernel port functions ---------------------------------------------------

// A new port; its id, KX_BAD_VALUE (capacity below 1 or no name) or
// KX_NO_MEMORY. A full port table raises KX_NO_MORE_PORTS.
KX_EXPORT int32 create_port(int32 capacity, const char* name);
// The first port with exactly that name, or -1.
KX_EXPORT int32 find_port(const char* name);
KX_EXPORT int32 write_port(int32 port, int32 code, const void* buffer, uint32 size);
// KX_OK, KX_BAD_PORT_ID, KX_PORT_CLOSED, KX_TIMED_OUT, or KX_NO_MEMORY when
// the message heap has no room for the data. The flags are not used.
KX_EXPORT int32 write_port_etc(int32 port, int32 code, const void* buffer, uint32 size, int32 flags,
                               int64 timeout);
KX_EXPORT int32 read_port(int32 port, int32* code, void* buffer, uint32 size);
// Takes the oldest message: its full data size (at most `size` bytes are
// copied), or KX_BAD_PORT_ID, KX_PORT_CLOSED, KX_TIMED_OUT. Reading a linked
// port raises KX_NOT_ALLOWED; so does a message addressed to a linked port
// when `target` is null, and that message stays queued.
KX_EXPORT int32 read_port_etc(int32 port, int32* code, void* buffer, uint32 size, int32 flags,
                              int64 timeout, int32* target);
KX_EXPORT int32 port_buffer_size(int32 port);
// The data size of the oldest message, waiting for one.
KX_EXPORT int32 port_buffer_size_etc(int32 port, int32 flags, int64 timeout);
KX_EXPORT int32 port_count(int32 port);
// A closed port takes no more messages; what is queued can still be read.
KX_EXPORT int32 close_port(int32 port);
KX_EXPORT int32 delete_port(int32 port);
// Copy at most sizeof(port_info) bytes of the port's record.
KX_EXPORT int32 get_port_info(int32 port, port_info* info, size_t size);
// The port at that position of the table; the position is not advanced.
KX_EXPORT int32 get_next_port_info(int32* position, port_info* info, size_t size);
KX_EXPORT int32 set_port_owner(int32 port, int32 owner);
// Links the port to the master's chain, moving its queued messages there:
// KX_OK, -1 when the port would become its own master, KX_NO_MEMORY when
// the master's queue has no room for them (nothing is moved). Bad or closed
// ports raise KX_ERROR.
KX_EXPORT int32 link_port(int32 port, int32 master);
// Gives the port a queue again, with the messages addressed to it:
// KX_OK, KX_BAD_PORT_ID, KX_NOT_LINKED, or KX_NO_MEMORY when they do not fit
// its queue (it stays linked).
KX_EXPORT int32 unlink_port(int32 port);

// The mean delay, in microseconds, by which a timed wait overruns.
KX_EXPORT int64 kx_estimate_max_scheduling_latency();
// A thread priority for a kind of task.
KX_EXPORT int32 kx_suggest_thread_priority(uint32 task);

// ---- kxPort ---------------------------------------------------------------------
//
// Failures raise kxException: KX_BAD_PORT_ID "kxPort : Bad port ID.",
// KX_WOULD_BLOCK "kxPort : Would Block.", any other "kxPort : Unknown error.".
// Not copyable: a port made by the object is deleted exactly once.
class KX_EXPORT kxPort {
 public:
  // Creates a port, deleted at the object's end.
  kxPort(int32 capacity, const char* name);
  // Attaches to an existing port, left in place at the object's end.
  explicit kxPort(int32 id);
  // Never raises; a failure is logged.
  virtual ~kxPort();
  kxPort(const kxPort&) = delete;
  kxPort& operator=(const kxPort&) = delete;

  int32 ID() const { return m_info.port; }
  int32 Owner() const { return m_info.team; }
  const char* Name() const { return m_info.name; }
  int32 Capacity() const { return m_info.capacity; }

  static int32 Find(const char* name);

  // Without limit.
  static void Write(int32 port, int32 code, const void* buffer, uint32 size);
  void Write(int32 code, const void* buffer, uint32 size);
  // KX_OK or KX_TIMED_OUT.
  static int32 WriteEx(int32 port, int32 code, const void* buffer, uint32 size, int32 flags,
                       int64 timeout);
  int32 WriteEx(int32 code, const void* buffer, uint32 size, int32 flags, int64 timeout);
  // The data size.
  static int32 Read(int32 port, int32* code, void* buffer, uint32 size, int32* target = nullptr);
  int32 Read(int32* code, void* buffer, uint32 size, int32* target = nullptr);
  // The data size or KX_TIMED_OUT.
  static int32 ReadEx(int32 port, int32* code, void* buffer, uint32 size, int32 flags,
                      int64 timeout, int32* target = nullptr);
  int32 ReadEx(int32* code, void* buffer, uint32 size, int32 flags, int64 timeout,
               int32* target = nullptr);
  int32 BufferSize();
  // The size or KX_TIMED_OUT.
  int32 BufferSizeEx(int32 flags, int64 timeout);
  int32 CountMessages();
  void Close();

  bool LinkToMasterPort(const kxPort& master);
  void UnlinkFromMasterPort();
  // The root of the port's chain of masters.
  int32 GetMasterPortId() const;
  static int32 GetMasterPortId(int32 port);
  bool HasSameMasterPort(const kxPort& other) const;
  static bool HaveSameMasterPort(int32 port, int32 other);
  bool CanConflictWith(const kxPort& other) const;
  bool CanConflictWith(int32 other) const;
  bool IsMasterPort() const;

 private:
  port_info m_info{};
  bool m_owner;
};

#endif  // KXCORE_KXPORT_H
