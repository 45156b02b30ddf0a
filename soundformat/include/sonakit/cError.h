/* The process-wide last-error word: module number in bits 16..31, kind in
   bits 0..15. Operations store it only when they fail, unless their
   documentation says otherwise. */
#ifndef SONAKIT_CERROR_H
#define SONAKIT_CERROR_H

#include "cTypes.h"

typedef u32 cErrorCode;

/* Module numbers. */
enum {
  cMODULE_VECTOR = 0x0004,
  cMODULE_BUFFER = 0x0005,
  cMODULE_ARRAY = 0x0007,
  cMODULE_STR = 0x0008,
  cMODULE_MIDI = 0x0105,
  cMODULE_MIDIDEC = 0x0106,
  cMODULE_MIDIPROG = 0x0109,
  cMODULE_MIDIPOLY = 0x0111,
  cMODULE_MIDITOSPM = 0x0113,
  cMODULE_MIDITOMIDI = 0x0130,
  cMODULE_MIDITIME = 0x0131,
  cMODULE_MIDITOBTNK = 0x0132,
  cMODULE_MIDICRC = 0x0133,
  cMODULE_DLS = 0x0210,
  cMODULE_DLSDEC = 0x0211, /* also cXmfDec */
  cMODULE_DLSTBL = 0x0212,
  cMODULE_DLSINST = 0x0215,
  cMODULE_XMF = 0x0220,
  cMODULE_XMFBLD = 0x0222,
  cMODULE_WAV = 0x0230,
  cMODULE_WAVDEC = 0x0231,
  cMODULE_WAVCONV = 0x0233,
  cMODULE_WAVEFFECT = 0x0235,
  cMODULE_NRV0 = 0x0240,
  cMODULE_NRV1 = 0x0241,
  cMODULE_NRV2 = 0x0242
};

/* Common kinds. */
enum {
  cKIND_SUCCESS = 0,
  cKIND_NO_MEMORY = 1,
  cKIND_BAD_ARGUMENT = 0x80,
  cKIND_BAD_DATA = 0x100
};

#define C_ERROR(module, kind) ((cErrorCode)(((u32)(module) << 16) | (u32)(kind)))

SONAKIT_API u32 cError_SetError(u32 code);
SONAKIT_API u32 cError_GetLastError(void);

#endif
