/* Streaming resampler for 16-bit samples, mono or interleaved stereo. The
   caller hands blocks over with cInterpol_proc_read while the state needs
   input and asks for output with cInterpol_proc_write until it answers false.
   The output depends only on the stream, not on how it is cut into blocks. */
#ifndef SONAKIT_CINTERPOL_H
#define SONAKIT_CINTERPOL_H

#include "cTypes.h"

enum { cINTERPOL_MONO = 0, cINTERPOL_STEREO = 1 };

/* Largest input block, in 16-bit values: positions are kept as floats. */
#define cINTERPOL_MAX_BLOCK 0x1000000u

struct cInterpolState;
typedef cBool (*cInterpolProc)(struct cInterpolState* state, s16* output, u32* count);

typedef struct cInterpolState {
  u32 mode;         /* cINTERPOL_MONO or cINTERPOL_STEREO */
  const s16* input; /* current block (the caller's memory) */
  u32 inputCount;   /* 16-bit values in the block */
  float position;   /* in 16-bit values, history values first */
  s16* history;     /* 512 bytes: the last input frame of the previous block */
  u32 historyCount; /* history values in use: 0, 1 (mono) or 2 (stereo) */
  float inputRate;
  float outputRate;
  float step;         /* input values advanced per output value (per frame for stereo) */
  cInterpolProc proc; /* copy, mono linear or stereo linear */
  u8 needsInput;
} cInterpolState;

/* NULL for another mode, for rates that are not positive, for an input rate
   64 or more times the output rate, or when memory runs out. The step is kept
   in 1/65536 of an input frame. */
SONAKIT_API cInterpolState* cInterpol_init(float inputRate, float outputRate, u32 mode);
SONAKIT_API cBool cInterpol_close(cInterpolState* state);
/* Stereo blocks must hold whole frames (an even count). */
SONAKIT_API cBool cInterpol_proc_read(cInterpolState* state, const s16* input, u32 count);
/* count: in, the number of 16-bit values wanted; out, on false, the number
   produced. */
SONAKIT_API cBool cInterpol_proc_write(cInterpolState* state, s16* output, u32* count);

#endif
