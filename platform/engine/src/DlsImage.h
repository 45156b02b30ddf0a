// Reads a DLS image (levels 1 and 2) into the engine's sound model. The image
// is untrusted: every size and offset is checked against what encloses it.
#ifndef SYNTHENGINE_DLS_IMAGE_H
#define SYNTHENGINE_DLS_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "SoundSet.h"

namespace synth {

// Nothing when the image is not a RIFF "DLS " form or a chunk or list runs
// past what encloses it. Regions that cannot be played (no header or wave
// link, a wave index outside the pool, a wave that is not 8- or 16-bit PCM
// with one or two channels) are left out; instruments keep their positions.
std::optional<SoundSet> ReadDlsImage(const uint8_t* data, size_t size);

}  // namespace synth

#endif
