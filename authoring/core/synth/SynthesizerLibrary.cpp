#include "synth/SynthesizerLibrary.h"

SynthesizerLibrary::SynthesizerLibrary() = default;

SynthesizerLibrary::~SynthesizerLibrary() = default;
