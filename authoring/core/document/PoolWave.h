// A wave of a collection's pool filled from a WAV file held by sonakit: its
// samples and format, and the wave settings a new wave starts with.
#ifndef MELVANE_CORE_DOCUMENT_POOLWAVE_H
#define MELVANE_CORE_DOCUMENT_POOLWAVE_H

#include <sonakit/cDlsTree.h>
#include <sonakit/cMem.h>
#include <sonakit/cWav.h>

#include <memory>

using WavHandle = std::unique_ptr<cDlsRoot, decltype(&cWav_Delete)>;
using WavFormatRecord = std::unique_ptr<cWavFormat, decltype(&cMem_Free)>;

inline WavHandle AdoptWav(cDlsRoot* wav) { return WavHandle(wav, cWav_Delete); }

// The WAV file's format, or null without one.
WavFormatRecord FormatOf(cDlsRoot* wav);

// Copies the WAV file's samples and format into `wave` and gives it unity
// note 60, fine tune 0, gain 1 and the "INAM" text `name`. False when a step
// fails.
bool FillPoolWave(cDlsList* wave, cDlsRoot* wav, const cWavFormat& format, const char* name);

#endif  // MELVANE_CORE_DOCUMENT_POOLWAVE_H
