#include "sonakit/cWavDec.h"

#include "riff/cFourCC.h"
#include "riff/cRiffReader.h"
#include "sonakit/cError.h"
#include "wav/cWavInternal.h"

namespace {

constexpr u32 kNotAWave = C_ERROR(cMODULE_WAVDEC, 0x800);

// A wave file is read as far as its bytes go: a chunk reaching past the image
// keeps what the image holds, and a damaged list ends that list only. Its
// format chunk must hold the format's fields in both modes.
constexpr cRiffRules kWavRules{
    .form = cID_WAVE_FORM,
    .overrun = cRiffOverrun::EndsList,
    .layout = {},
    .rootChunkId = cID_FMT,
    .rootChunkMinimum = kWavFormatBytes,
    .notForm = kNotAWave,
    .truncated = C_ERROR(cMODULE_WAVDEC, 0x801),
    .beyondEnd = kNotAWave,  // never stored: chunks clip, lists are passed over
    .tooDeep = kNotAWave,
    .noMemory = C_ERROR(cMODULE_WAVDEC, cKIND_NO_MEMORY),
};

}  // namespace

SONAKIT_API cDlsRoot* cWavDec(const u8* image, u32 size, u8 lenient, cProgressCallback progress) {
  return cRiff_Read(image, size, lenient != 0, progress, kWavRules);
}
