/* Wave-sample settings ("wsmp"), read and edited directly on the chunk,
   whether it belongs to a wave or to a region.

   Layout (little-endian): u32 structure size (20), u16 unity note, s16 fine
   tune, s32 attenuation, u32 options, u32 loop count n, then n loop records
   of 16 bytes: u32 record size (16), u32 loop type (0 forward, 1 release),
   u32 loop start and u32 loop length in sample frames. Only loop record 0 is
   read or written.

   A "wsmp" is usable when its id is "wsmp" and it holds at least 20 + 16 x n
   bytes. Every operation but cDlsWsmp_IsWsmp gives false for a chunk that is
   not usable; getters write their output only on success. */
#ifndef SONAKIT_CDLSWSMP_H
#define SONAKIT_CDLSWSMP_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Values that stand in for a missing or unusable "wsmp", and that a "wsmp"
   created by the wave and region operations holds. */
enum {
  cDLSWSMP_DEFAULT_UNITY_NOTE = 64,
  cDLSWSMP_DEFAULT_FINE_TUNE = 0,
  cDLSWSMP_DEFAULT_ATTENUATION = 0,
  cDLSWSMP_DEFAULT_OPTIONS = 3
};

SONAKIT_API cBool cDlsWsmp_IsWsmp(const cDlsChunk* chunk);

SONAKIT_API cBool cDlsWsmp_GetOrigin(const cDlsChunk* chunk, u16* unityNote);
SONAKIT_API cBool cDlsWsmp_SetOrigin(cDlsChunk* chunk, u16 unityNote);
SONAKIT_API cBool cDlsWsmp_GetFineTune(const cDlsChunk* chunk, s16* fineTune);
SONAKIT_API cBool cDlsWsmp_SetFineTune(cDlsChunk* chunk, s16 fineTune);
SONAKIT_API cBool cDlsWsmp_GetGain(const cDlsChunk* chunk, s32* attenuation);
SONAKIT_API cBool cDlsWsmp_SetGain(cDlsChunk* chunk, s32 attenuation);
SONAKIT_API cBool cDlsWsmp_GetOption(const cDlsChunk* chunk, u32* options);
SONAKIT_API cBool cDlsWsmp_SetOption(cDlsChunk* chunk, u32 options);

/* The setter stores the number only; it adds or removes no loop record. */
SONAKIT_API cBool cDlsWsmp_GetLoopCount(const cDlsChunk* chunk, u32* count);
SONAKIT_API cBool cDlsWsmp_SetLoopCount(cDlsChunk* chunk, u32 count);

/* Loop record 0. Getters fail when the loop count is 0; setters first add
   one record {16, 0, 0, 0} when the loop count is 0. */
SONAKIT_API cBool cDlsWsmp_GetLoopType(const cDlsChunk* chunk, u32* type);
SONAKIT_API cBool cDlsWsmp_GetLoopStart(const cDlsChunk* chunk, u32* start);
SONAKIT_API cBool cDlsWsmp_GetLoopLength(const cDlsChunk* chunk, u32* length);
SONAKIT_API cBool cDlsWsmp_SetLoopType(cDlsChunk* chunk, u32 type);
SONAKIT_API cBool cDlsWsmp_SetLoopStart(cDlsChunk* chunk, u32 start);
SONAKIT_API cBool cDlsWsmp_SetLoopLength(cDlsChunk* chunk, u32 length);

#endif
