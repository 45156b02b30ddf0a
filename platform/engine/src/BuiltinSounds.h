// The engine's own small sound set, synthesized when first played: one
// instrument per General MIDI family of eight programs and one drum kit.
#ifndef SYNTHENGINE_BUILTIN_SOUNDS_H
#define SYNTHENGINE_BUILTIN_SOUNDS_H

#include "SoundSet.h"

namespace synth {

// Sixteen instruments; program p plays instrument p / 8.
SoundSet MakeBuiltinMelodic();
// One instrument whose regions follow the General MIDI drum keys.
SoundSet MakeBuiltinDrums();

}  // namespace synth

#endif
