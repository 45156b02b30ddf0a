// Status codes of the base library: 0 for success, -1 for a generic failure,
// and negative codes grouped in families by their upper half-word.
#ifndef KXCORE_KXSTATUS_H
#define KXCORE_KXSTATUS_H

#include "kxcore/kxDefs.h"

// General codes (0x8000xxxx).
constexpr int32 KX_OK = 0;
constexpr int32 KX_ERROR = -1;
constexpr int32 KX_NO_MEMORY = static_cast<int32>(0x80000000u);
constexpr int32 KX_IO_ERROR = static_cast<int32>(0x80000001u);
constexpr int32 KX_PERMISSION_DENIED = static_cast<int32>(0x80000002u);
constexpr int32 KX_BAD_TYPE = static_cast<int32>(0x80000004u);
constexpr int32 KX_BAD_VALUE = static_cast<int32>(0x80000005u);
constexpr int32 KX_NAME_NOT_FOUND = static_cast<int32>(0x80000007u);
constexpr int32 KX_TIMED_OUT = static_cast<int32>(0x80000009u);
constexpr int32 KX_WOULD_BLOCK = static_cast<int32>(0x8000000Bu);
constexpr int32 KX_PORT_NOT_LINKED = static_cast<int32>(0x8000000Cu);
constexpr int32 KX_NOT_LINKED = KX_PORT_NOT_LINKED;  // the kernel layer's name
constexpr int32 KX_NOT_INITIALIZED = static_cast<int32>(0x8000000Du);
constexpr int32 KX_NOT_ALLOWED = static_cast<int32>(0x8000000Fu);
constexpr int32 KX_NOT_IMPLEMENTED = static_cast<int32>(0x80000011u);

// Semaphores (0x800010xx).
constexpr int32 KX_BAD_SEM_ID = static_cast<int32>(0x80001000u);
constexpr int32 KX_NO_MORE_SEMS = static_cast<int32>(0x80001001u);

// Threads (0x800011xx).
constexpr int32 KX_BAD_THREAD_ID = static_cast<int32>(0x80001100u);
constexpr int32 KX_CANT_CREATE_THREAD = static_cast<int32>(0x80001101u);
constexpr int32 KX_THREAD_CREATE_FAILED = KX_CANT_CREATE_THREAD;  // the kernel layer's name
constexpr int32 KX_THREAD_ERROR = static_cast<int32>(0x80001105u);
constexpr int32 KX_BAD_THREAD_STATE = static_cast<int32>(0x80001106u);
constexpr int32 KX_THREAD_NOT_RUNNING = KX_BAD_THREAD_STATE;  // the kernel layer's name
constexpr int32 KX_THREAD_WAIT_FAILED = static_cast<int32>(0x80001107u);

// Ports (0x800012xx).
constexpr int32 KX_BAD_PORT_ID = static_cast<int32>(0x80001200u);
constexpr int32 KX_PORT_CLOSED = static_cast<int32>(0x80001201u);
constexpr int32 KX_NO_MORE_PORTS = static_cast<int32>(0x80001202u);

// Memory areas (0x800014xx).
constexpr int32 KX_BAD_AREA_ID = static_cast<int32>(0x80001400u);
constexpr int32 KX_NO_MORE_AREAS = static_cast<int32>(0x80001401u);

// Files and libraries (0x800040xx).
constexpr int32 KX_FILE_ERROR = static_cast<int32>(0x80004000u);
constexpr int32 KX_LOAD_FAILED = static_cast<int32>(0x80004001u);
constexpr int32 KX_FILE_EXISTS = static_cast<int32>(0x80004002u);
constexpr int32 KX_BAD_FILE_NAME = static_cast<int32>(0x80004004u);
constexpr int32 KX_BAD_DIRECTORY = static_cast<int32>(0x80004005u);
constexpr int32 KX_DEVICE_FULL = static_cast<int32>(0x80004007u);

#endif  // KXCORE_KXSTATUS_H
