// The synthesis engine's DLS image reader on arbitrary bytes; whatever it
// accepts is played for a moment on every key range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DlsImage.h"
#include "Synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<synth::SoundSet> sounds = synth::ReadDlsImage(data, size);
  if (!sounds || sounds->instruments.empty()) return 0;
  static synth::Synth synth;
  synth.Reset();
  synth.ReplaceDlsSounds(std::move(*sounds));
  synth.SetBank(0, synth::Synth::kBankDls);
  synth.SetProgram(0, 0);
  for (int key : {0, 60, 127}) synth.NoteOn(0, key, 63);
  std::vector<int32_t> mix(2 * synth::Synth::kBlockFrames);
  for (int block = 0; block < 4; ++block) synth.Render(mix.data(), synth::Synth::kBlockFrames);
  for (int key : {0, 60, 127}) synth.NoteOff(0, key);
  synth.Render(mix.data(), synth::Synth::kBlockFrames);
  return 0;
}
