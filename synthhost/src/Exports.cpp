// The library's two exports, found by name by the program that loads it.
#include <new>

#include "HostSynthesizer.h"

#define KELTONE_API extern "C" __attribute__((visibility("default")))

KELTONE_API Synthesizer* GetSynthesizer() { return new (std::nothrow) keltone::HostSynthesizer(); }

KELTONE_API void FreeSynthesizer(Synthesizer* synthesizer) { delete synthesizer; }
