/* In-place conversions of a WAVE tree's samples: channels, sample width and
   sample rate. The "fmt " chunk follows the change. */
#ifndef SONAKIT_CWAVCONV_H
#define SONAKIT_CWAVCONV_H

#include "cDlsTree.h"
#include "cTypes.h"

enum {
  cWAVCONV_LEFT = 0,   /* keep the left channel */
  cWAVCONV_RIGHT = 1,  /* keep the right channel */
  cWAVCONV_AVERAGE = 2 /* average the two channels */
};

SONAKIT_API cBool cWavConv_StereoToMono(cDlsRoot* root, u32 mode);
SONAKIT_API cBool cWavConv_16To8Bits(cDlsRoot* root);
SONAKIT_API cBool cWavConv_8To16Bits(cDlsRoot* root);
/* Subtracts 128 from every data byte, whatever the format says. */
SONAKIT_API cBool cWavConv_8bitsUnsignedToSigned(cDlsRoot* root);
/* Linear interpolation to a new rate; mono 8- or 16-bit PCM only. */
SONAKIT_API cBool cWavConv_LineareRateConverter(cDlsRoot* root, u32 newRate);

#endif
