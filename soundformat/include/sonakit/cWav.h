/* WAV files held as a RIFF tree (root of form type "WAVE"): the PCM format
   record, the sample data, the sample loops, duration, cutting, copying one
   wave's samples into another, and writing the tree back as an image. */
#ifndef SONAKIT_CWAV_H
#define SONAKIT_CWAV_H

#include "cBuffer.h"
#include "cDlsTree.h"
#include "cTypes.h"

/* The 16 PCM bytes at the start of the "fmt " chunk. */
typedef struct cWavFormat {
  u16 formatTag; /* 1 = PCM */
  u16 channels;
  u32 samplesPerSec;
  u32 avgBytesPerSec;
  u16 blockAlign;
  u16 bitsPerSample;
} cWavFormat;

/* One loop of the "smpl" chunk, fields in file order. */
typedef struct cWavSmplLoop {
  u32 cuePointId;
  u32 type;
  u32 start;
  u32 end;
  u32 fraction;
  u32 playCount;
} cWavSmplLoop;

/* The "smpl" chunk: its nine header fields in file order and its loops
   (NULL when there are none). A library block. */
typedef struct cWavSmpl {
  u32 manufacturer;
  u32 product;
  u32 samplePeriod;
  u32 midiUnityNote;
  u32 midiPitchFraction;
  u32 smpteFormat;
  u32 smpteOffset;
  u32 sampleLoops;
  u32 samplerData;
  cWavSmplLoop* loops;
} cWavSmpl;

SONAKIT_API cDlsRoot* cWav_New(void);
SONAKIT_API void cWav_Delete(cDlsRoot* root);
SONAKIT_API void cWav_DeleteChunk(cDlsChunk** chunks, u32 count);
SONAKIT_API void cWav_DeleteList(cDlsList** lists, u32 count);
SONAKIT_API cDlsChunk* cWav_AddChunk(cDlsChunk*** chunks, u32* count);
SONAKIT_API cDlsList* cWav_AddList(cDlsList*** lists, u32* count);

/* Format record (a library block, freed with cMem_Free). */
SONAKIT_API cWavFormat* cWav_NewInfo(void);
SONAKIT_API cWavFormat* cWav_GetInfo(cDlsRoot* root);
SONAKIT_API cBool cWav_SetInfo(cDlsRoot* root, const cWavFormat* format);
SONAKIT_API cBool cWav_CheckInfo(cWavFormat* format);

/* Sample data of the first "data" chunk; the pointer belongs to the tree. */
SONAKIT_API u32 cWav_GetDataSize(cDlsRoot* root);
SONAKIT_API u8* cWav_GetData(cDlsRoot* root);
SONAKIT_API cBool cWav_SetData(cDlsRoot* root, const u8* bytes, u32 size);

/* Sample loops of the first "smpl" chunk; both blocks are freed with cMem_Free
   (the loops first). */
SONAKIT_API cWavSmpl* cWav_GetSmpl(cDlsRoot* root);

/* Duration in milliseconds. */
SONAKIT_API double cWav_GetDuration(cDlsRoot* root);

/* Removes the frames first..last inclusive. */
SONAKIT_API cBool cWav_Cut(cDlsRoot* root, u32 firstFrame, u32 lastFrame);

/* Copies all of the source's samples into the destination's data from the
   given frame on. */
SONAKIT_API cBool cWav_ReplaceAt(cDlsRoot* source, cDlsRoot* destination, u32 frameOffset);

/* Writes the tree as a RIFF WAVE image (freed with cMem_Free). The callback,
   when given, receives the number of chunks written so far. */
SONAKIT_API cBool cWav_GetFile(cDlsRoot* root, u8** image, u32* size, cProgressCallback progress);

#endif
