/* Byte cursor, growable output buffer, variable-length quantities and the
   read-progress callback. Cursor operations check no bounds: readers check
   the remaining count first, writers grow the buffer first. */
#ifndef SONAKIT_CBUFFER_H
#define SONAKIT_CBUFFER_H

#include "cTypes.h"

typedef void (*cProgressCallback)(u32 remaining);

/* Receives the bytes of a file being written, piece by piece in order;
   returns 0 to stop the writing. */
typedef cBool (*cWriteFunction)(void* context, const u8* bytes, u32 count);

SONAKIT_API void cBuffer_Delete(void* block);

SONAKIT_API u8* cBuffer_Resize(u8** buffer, u32* size, u32 growth, u32 limit);

/* Readers: the cursor moves past the bytes read. */
SONAKIT_API u8 cBuffer_GetByte(const u8** cursor);
SONAKIT_API u16 cBuffer_GetShortBE(const u8** cursor);
SONAKIT_API u16 cBuffer_GetShortLE(const u8** cursor);
SONAKIT_API u16 cBuffer_GetShort14bit(const u8** cursor);
SONAKIT_API u32 cBuffer_Get3BytesIntBE(const u8** cursor);
SONAKIT_API u32 cBuffer_Get3BytesIntLE(const u8** cursor);
SONAKIT_API u32 cBuffer_GetIntBE(const u8** cursor);
SONAKIT_API u32 cBuffer_GetIntLE(const u8** cursor);
SONAKIT_API u32 cBuffer_GetVarLen(const u8** cursor, u32* byteCount);
SONAKIT_API u8* cBuffer_GetByteN(const u8** cursor, u32 n);
SONAKIT_API char* cBuffer_GetString(const u8** cursor, u32 n);
SONAKIT_API void cBuffer_SkipByteN(const u8** cursor, u32 n);

/* Writers: the cursor moves past the bytes written. */
SONAKIT_API void cBuffer_SetByte(u8** cursor, u8 value);
SONAKIT_API void cBuffer_SetByteN(u8** cursor, const void* source, u32 n);
SONAKIT_API u32 cBuffer_SetString(u8** cursor, const char* text);
SONAKIT_API void cBuffer_SetShortBE(u8** cursor, u16 value);
SONAKIT_API void cBuffer_SetShortLE(u8** cursor, u16 value);
SONAKIT_API void cBuffer_SetShort14bit(u8** cursor, u16 value);
SONAKIT_API void cBuffer_Set3BytesIntBE(u8** cursor, u32 value);
SONAKIT_API void cBuffer_SetIntBE(u8** cursor, u32 value);
SONAKIT_API void cBuffer_SetIntLE(u8** cursor, u32 value);
SONAKIT_API void cBuffer_SetVarLen(u8** cursor, u32 value, u32* byteCount);

SONAKIT_API u32 cBuffer_GetByteCountVarLen(u32 value);
SONAKIT_API cBool cBuffer_CanReadBuffer(u32* remaining, u32 n);
SONAKIT_API cBool cBuffer_CanReadVarLen(u32* remaining, const u8* first);
SONAKIT_API void cBuffer_SetCallBack(cProgressCallback callback);

#endif
