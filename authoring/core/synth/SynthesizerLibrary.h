// The holder of the synthesizer host, loaded at run time from the program's
// folder; without it the program runs on without sound.
#ifndef MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H
#define MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H

class SynthesizerLibrary {
 public:
  SynthesizerLibrary();
  ~SynthesizerLibrary();

  SynthesizerLibrary(const SynthesizerLibrary&) = delete;
  SynthesizerLibrary& operator=(const SynthesizerLibrary&) = delete;
};

#endif  // MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H
