// Opens any bytes as the program's document: read, lenient decode, filter,
// type detection, naming and mirror; then reads every value the views read,
// by the mirror's indexes, and closes again.
#include <kxcore/kxException.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/TextCrossing.h"

namespace {

// The views look at the first few items; that is enough to reach every code
// path while each input stays fast.
constexpr size_t kItemsWalked = 8;

// The path is made once and holds the process id, so fuzzers running side by side do not overwrite
// each other's input.
const std::string& InputPath() {
  static const std::string path = [] {
    std::string made = "/tmp/fuzz_dls_document_open_" + std::to_string(getpid()) + ".dls";
    std::atexit([] { std::remove(InputPath().c_str()); });
    return made;
  }();
  return path;
}

// Closes the file even after a short write, and counts a failed close as a failure because
// buffered bytes may reach the disk only then.
bool WriteInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// Takes -1 for the side that is not wanted: a region call passes no wave, a wave call no
// instrument or region. The getters write through an untyped pointer, so the type chosen here must
// match the selector: a double for the gain, an int for the rest.
void ReadWaveSettings(DlsDocument& document, int ins, int rgn, int wave) {
  for (int selector = 0; selector <= 7; ++selector) {
    int integer = 0;
    double real = 0;
    void* out = selector == DlsDocument::WAVE_SETTING_GAIN ? static_cast<void*>(&real) : &integer;
    if (rgn >= 0) document.GetWaveSampleParam(0, ins, rgn, selector, out);
    if (wave >= 0) document.GetWaveParam(0, wave, selector, out);
  }
}

void ReadTexts(DlsDocument& document, DlsItemKind kind, int ins, int rgn, int wave) {
  for (int index = 0; index < 15; ++index) document.GetInfo(kind, index, 0, ins, rgn, wave);
}

// A region of -1 asks for the instrument's own articulation.
void ReadArticulations(DlsDocument& document, int ins, int rgn) {
  for (int id = 1; id <= DlsDocument::kFilterSwitch; ++id) {
    double value = 0;
    document.GetArticulationParam(0, ins, rgn, id, &value);
  }
}

// Takes its bounds from the mirror but reads through the document, so an index the mirror holds
// and the collection lacks is put to the getters. At most 8 instruments, 64 regions and 8 waves
// are visited. Call it between Open and Close.
void WalkMirror(DlsDocument& document) {
  const DlsTree* tree = document.GetTree();
  ReadTexts(document, DLS_COLLECTION, -1, -1, -1);
  document.GetFileSize();
  for (size_t i = 0; i < tree->instruments.size() && i < kItemsWalked; ++i) {
    const int ins = static_cast<int>(i);
    int msb = 0, lsb = 0, program = 0;
    bool drum = false;
    document.GetMidiLocale(0, ins, &msb, &lsb, &program, &drum);
    ReadTexts(document, DLS_INSTRUMENT, ins, -1, -1);
    ReadArticulations(document, ins, -1);
    const size_t regions = tree->instruments[i].regions.size();
    for (size_t r = 0; r < regions && r < kItemsWalked; ++r) {
      const int rgn = static_cast<int>(r);
      for (int selector = 0; selector <= 7; ++selector) {
        int value = 0;
        document.GetRegionParam(0, ins, rgn, selector, &value);
      }
      ReadWaveSettings(document, ins, rgn, -1);
      ReadTexts(document, DLS_REGION, ins, rgn, -1);
      ReadArticulations(document, ins, rgn);
    }
  }
  for (size_t w = 0; w < tree->waves.size() && w < kItemsWalked; ++w) {
    ReadWaveSettings(document, -1, -1, static_cast<int>(w));
    ReadTexts(document, DLS_WAVE, -1, -1, static_cast<int>(w));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20 || !WriteInput(data, size)) return 0;
  // Declared before the document, which is given a reference to it, so that it is destroyed after
  // the document.
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  try {
    document.Open(ToWx(InputPath().c_str()));
  } catch (const kxException&) {
    // A kxException is the expected answer to a bad file. Any other exception leaves the function
    // and stops the fuzzer as a finding.
    return 0;
  }
  WalkMirror(document);
  document.Close();
  return 0;
}
