/* Small zero-terminated string operations; copies are library blocks. */
#ifndef SONAKIT_CSTR_H
#define SONAKIT_CSTR_H

#include "cTypes.h"

SONAKIT_API void cStr_Delete(void* text);
SONAKIT_API char* cStr_New(const char* source, u32 n);
SONAKIT_API char* cStr_NewStr(const char* text);
SONAKIT_API u32 cStr_Len(const char* text);
SONAKIT_API s32 cStr_Cmp(const char* a, const char* b);
SONAKIT_API s32 cStr_CmpNoCase(const char* a, const char* b, u32 n);
/* No buffer size is passed, so the caller must make room for the longest result: in decimal,
   -2147483648 takes 11 characters and the terminator. cStr_IToA expects the value before the
   buffer. */
SONAKIT_API char* cStr_IntToStr(char* buffer, s32 value);
SONAKIT_API char* cStr_IToA(s32 value, char* buffer, s32 radix);
SONAKIT_API char* cStr_Cpy(char* destination, const char* text);
/* The destination needs room for its present text, the added text and one terminator. */
SONAKIT_API char* cStr_Cat(char* destination, const char* text);
SONAKIT_API char* cStr_Upr(char* text);
SONAKIT_API char* cStr_Lwr(char* text);
SONAKIT_API char* cStr_TrimLeft(const char* text);
SONAKIT_API char* cStr_TrimRight(const char* text);
SONAKIT_API char* cStr_Trim(const char* text);

#endif
