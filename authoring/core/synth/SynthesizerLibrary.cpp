#include "synth/SynthesizerLibrary.h"

#include <kxcore/kxException.h>
#include <kxcore/kxLibrary.h>

#include <filesystem>
#include <system_error>

#include "hub/TextCrossing.h"
#include "keltone/Synthesizer.h"

namespace {

constexpr const char* kHostBaseName = "Keltone";
constexpr short kEngineMajor = 4;
constexpr short kEngineMinor = 4;

// The extension of shared libraries, which kxLibrary keeps to its family.
class LibraryExtension : public kxLibrary {
 public:
  using kxLibrary::GetDllExt;
};

// The folder of the running program's own file (empty when it cannot be told).
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

// Status in bits 0-7 and data bytes in bits 8-15 and 16-23, as the platform
// packs a short message, to status in bits 24-31 and data bytes in bits
// 16-23 and 8-15, as the host reads it.
uint32_t ToHostWord(uint32_t word) {
  const uint32_t status = word & 0xFF;
  const uint32_t first = (word >> 8) & 0xFF;
  const uint32_t second = (word >> 16) & 0xFF;
  return status << 24 | first << 16 | second << 8;
}

}  // namespace

SynthesizerLibrary::SynthesizerLibrary(const wxString& path) : m_path(path) {}

SynthesizerLibrary::~SynthesizerLibrary() { Unload(); }

wxString SynthesizerLibrary::DefaultPath() {
  const std::string file = kHostBaseName + std::string(LibraryExtension::GetDllExt().c_str());
  return ToWx((ProgramFolder() / file).string().c_str());
}

bool SynthesizerLibrary::Load() {
  Unload();
  const std::string path = ToUtf8(m_path);
  if (!kxLibrary::SniffFileName(path.c_str())) return true;
  try {
    m_library = std::make_unique<kxLibrary>(kxString(path.c_str()));
  } catch (const kxException&) {
    return false;
  }
  GetSynthesizerFunction getSynthesizer = nullptr;
  try {
    getSynthesizer =
        reinterpret_cast<GetSynthesizerFunction>(m_library->GetSymbol(kGetSynthesizerName));
  } catch (const kxException&) {
    m_library.reset();
    return false;
  }
  m_synthesizer = getSynthesizer();
  if (m_synthesizer != nullptr) {
    m_synthesizer->SetVersion(kEngineMajor, kEngineMinor);
    m_started = m_synthesizer->Open();
  }
  return true;
}

bool SynthesizerLibrary::Unload() {
  if (m_synthesizer == nullptr) {
    // A host that handed out no synthesizer is let go all the same.
    m_library.reset();
    return false;
  }
  StopAndClose();
  try {
    auto freeSynthesizer =
        reinterpret_cast<FreeSynthesizerFunction>(m_library->GetSymbol(kFreeSynthesizerName));
    freeSynthesizer(m_synthesizer);
  } catch (const kxException&) {
    // Without the export the object cannot be given back; it goes with the
    // library.
  }
  m_synthesizer = nullptr;
  m_library.reset();
  return true;
}

void SynthesizerLibrary::LoadDlsImage(const void* data, unsigned size) {
  if (m_synthesizer == nullptr) return;
  StopAndClose();
  if (data == nullptr) return;
  m_started = m_synthesizer->Open();
  m_synthesizer->LoadDls(data, size);
  m_synthesizer->Start();
}

int SynthesizerLibrary::SendMidi(uint32_t* words, unsigned count) {
  if (m_synthesizer == nullptr || !m_started) return 0;
  for (unsigned i = 0; i < count; ++i) words[i] = ToHostWord(words[i]);
  return m_synthesizer->SendMidiMessages(words, count);
}

void SynthesizerLibrary::StopAndClose() {
  if (!m_started) return;
  m_synthesizer->Stop();
  m_synthesizer->Close();
  m_started = false;
}
