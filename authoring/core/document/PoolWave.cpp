#include "document/PoolWave.h"

#include <sonakit/cDlsWav.h>

namespace {

constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');
constexpr s16 kUnityNote = 60;
constexpr s32 kGain = 1;

}  // namespace

WavFormatRecord FormatOf(cDlsRoot* wav) {
  return WavFormatRecord(wav != nullptr ? cWav_GetInfo(wav) : nullptr, cMem_Free);
}

bool FillPoolWave(cDlsList* wave, cDlsRoot* wav, const cWavFormat& format, const char* name) {
  return cDlsWav_SetData(wave, cWav_GetData(wav), cWav_GetDataSize(wav)) &&
         cDlsWav_SetChannels(wave, format.channels) &&
         cDlsWav_SetSamplesPerSec(wave, format.samplesPerSec) &&
         cDlsWav_SetAvgBytesPerSec(wave, format.avgBytesPerSec) &&
         cDlsWav_SetBlockAlign(wave, format.blockAlign) &&
         cDlsWav_SetBitsPerSample(wave, format.bitsPerSample) &&
         cDlsWav_SetOrigin(wave, kUnityNote) && cDlsWav_SetFineTune(wave, 0) &&
         cDlsWav_SetGain(wave, kGain) && cDlsWav_SetInfo(wave, kInam, name);
}
