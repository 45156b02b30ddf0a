/* One wave of a collection's wave pool: a list of type "wave" holding its
   format "fmt ", its sample bytes "data", its wave-sample settings "wsmp"
   and its INFO texts. Every operation first requires a wave: given NULL or a
   list of another type, setters and Add operations give false or NULL and
   getters behave as for a missing chunk. No operation stores an error code;
   a failing setter leaves the wave unchanged except for a chunk it created
   on the way. */
#ifndef SONAKIT_CDLSWAV_H
#define SONAKIT_CDLSWAV_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Field indexes of the 16-byte "fmt " record for cDlsWav_GetFmtInfo. */
enum {
  cDLSWAV_FMT_FORMAT_TAG = 0,
  cDLSWAV_FMT_CHANNELS = 1,
  cDLSWAV_FMT_SAMPLES_PER_SEC = 2,
  cDLSWAV_FMT_AVG_BYTES_PER_SEC = 3,
  cDLSWAV_FMT_BLOCK_ALIGN = 4,
  cDLSWAV_FMT_BITS_PER_SAMPLE = 5
};

/* Format. -1 when the index is above 5 or there is no "fmt " of at least 16
   bytes; for a format tag other than 1 (PCM) index 0 gives the tag and every
   other index -1. */
SONAKIT_API s32 cDlsWav_GetFmtInfo(cDlsList* wave, u16 fieldIndex);
SONAKIT_API s32 cDlsWav_GetChannels(cDlsList* wave);
SONAKIT_API s32 cDlsWav_GetSamplesPerSec(cDlsList* wave);
SONAKIT_API s32 cDlsWav_GetAvgBytesPerSec(cDlsList* wave);
SONAKIT_API s32 cDlsWav_GetBlockAlign(cDlsList* wave);
SONAKIT_API s32 cDlsWav_GetBitsPerSample(cDlsList* wave);

/* A missing "fmt " is created first (16 bytes, all zero but format tag 1);
   false when the "fmt " is shorter than 16 bytes. */
SONAKIT_API cBool cDlsWav_SetChannels(cDlsList* wave, u16 channels);
SONAKIT_API cBool cDlsWav_SetSamplesPerSec(cDlsList* wave, u32 samplesPerSec);
SONAKIT_API cBool cDlsWav_SetAvgBytesPerSec(cDlsList* wave, u32 avgBytesPerSec);
SONAKIT_API cBool cDlsWav_SetBlockAlign(cDlsList* wave, u16 blockAlign);
SONAKIT_API cBool cDlsWav_SetBitsPerSample(cDlsList* wave, u16 bitsPerSample);

/* The first "fmt ", or a new one: PCM, 1 channel, 0 samples and bytes per
   second, block align 0, 8 bits per sample. */
SONAKIT_API cDlsChunk* cDlsWav_AddFmtChunk(cDlsList* wave);

/* Sample bytes. The pointer belongs to the tree. cDlsWav_SetData copies the
   bytes before it releases the former ones, so a refused copy leaves the
   wave's samples as they were. */
SONAKIT_API cBool cDlsWav_GetData(cDlsList* wave, u8** data, u32* size);
SONAKIT_API cBool cDlsWav_SetData(cDlsList* wave, const u8* data, u32 size);
SONAKIT_API cDlsChunk* cDlsWav_AddDataChunk(cDlsList* wave);

/* Wave-sample settings. Without a usable "wsmp" the getters give the
   defaults (unity note 64, fine tune 0, attenuation 0) and true; unity note
   and fine tune are zero-extended from 16 bits (a fine tune of -1 reads as
   65535). Loop getters give loop record 0's field, or 0 and false when there
   is no loop. */
SONAKIT_API cBool cDlsWav_GetOrigin(cDlsList* wave, u32* unityNote);
SONAKIT_API cBool cDlsWav_GetFineTune(cDlsList* wave, u32* fineTune);
SONAKIT_API cBool cDlsWav_GetGain(cDlsList* wave, s32* attenuation);
SONAKIT_API cBool cDlsWav_GetLoopType(cDlsList* wave, u32* type);
SONAKIT_API cBool cDlsWav_GetLoopStart(cDlsList* wave, u32* start);
SONAKIT_API cBool cDlsWav_GetLoopLenght(cDlsList* wave, u32* length);

/* A missing "wsmp" is created with the defaults; false when it is not
   usable. Loop setters add loop record 0 when there is no loop. */
SONAKIT_API cBool cDlsWav_SetOrigin(cDlsList* wave, s16 unityNote);
SONAKIT_API cBool cDlsWav_SetFineTune(cDlsList* wave, s16 fineTune);
SONAKIT_API cBool cDlsWav_SetGain(cDlsList* wave, s32 attenuation);
SONAKIT_API cBool cDlsWav_SetLoopType(cDlsList* wave, u32 type);
SONAKIT_API cBool cDlsWav_SetLoopStart(cDlsList* wave, u32 start);
SONAKIT_API cBool cDlsWav_SetLoopLenght(cDlsList* wave, u32 length);

/* Cuts the wave's "wsmp" (which must exist) to 20 bytes with no loop. */
SONAKIT_API cBool cDlsWav_SetDefaultLoop(cDlsList* wave);
SONAKIT_API cDlsChunk* cDlsWav_AddWsmpChunk(cDlsList* wave);
SONAKIT_API cBool cDlsWav_RemoveWsmpChunk(cDlsList* wave);

/* INFO texts (pointer and length into the chunk, not terminated). */
SONAKIT_API const u8* cDlsWav_GetInfo(cDlsList* wave, u32 id, s32* length);
SONAKIT_API cBool cDlsWav_SetInfo(cDlsList* wave, u32 id, const char* text);

#endif
