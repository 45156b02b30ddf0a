// The holder of the synthesizer host, a shared library that the program loads
// at run time from its own folder. It opens the host's synthesizer, hands it
// DLS images and MIDI messages, and unloads it again. Without the host, or
// without its exports, every call does nothing and the program runs on
// without sound. GUI thread only.
#ifndef MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H
#define MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H

#include <wx/string.h>

#include <cstdint>
#include <memory>

class kxLibrary;
class Synthesizer;

class SynthesizerLibrary {
 public:
  // Keeps the path of the host file; loads nothing.
  explicit SynthesizerLibrary(const wxString& path);
  virtual ~SynthesizerLibrary();

  SynthesizerLibrary(const SynthesizerLibrary&) = delete;
  SynthesizerLibrary& operator=(const SynthesizerLibrary&) = delete;

  // The host file beside the running program: "Keltone" with the extension
  // of shared libraries, in the folder of the program's own file.
  static wxString DefaultPath();

  // Unloads, then loads the host, takes its synthesizer, selects engine
  // version 4.4 and opens it. False when the file cannot be loaded or lacks
  // "GetSynthesizer"; true with nothing loaded for a path that does not name
  // a shared library.
  bool Load();
  // False when no synthesizer was held.
  bool Unload();
  // Stops and closes the synthesizer, then, for an image, opens it, loads
  // the image and starts it. The caller keeps `data` allocated while the
  // synthesizer may read it; null leaves the synthesizer closed and silent.
  void LoadDlsImage(const void* data, unsigned size);
  // `words` in the platform's short-message form (status in bits 0-7, data
  // bytes in bits 8-15 and 16-23) are repacked in place into the host's form
  // and sent. The number of messages queued; 0 while not started.
  int SendMidi(uint32_t* words, unsigned count);
  bool IsLoaded() const { return m_synthesizer != nullptr; }
  const wxString& GetPath() const { return m_path; }

 private:
  void StopAndClose();

  wxString m_path;
  std::unique_ptr<kxLibrary> m_library;
  Synthesizer* m_synthesizer = nullptr;
  bool m_started = false;
};

#endif  // MELVANE_CORE_SYNTH_SYNTHESIZERLIBRARY_H
