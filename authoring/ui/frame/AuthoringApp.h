// The program's application object: it starts and stops the program, owns
// the document and the synthesizer holder, and is the hub through which
// every view learns what happened elsewhere.
#ifndef MELVANE_UI_FRAME_AUTHORINGAPP_H
#define MELVANE_UI_FRAME_AUTHORINGAPP_H

#include <wx/app.h>

#include <memory>
#include <vector>

#include "frame/MidiInDevice.h"
#include "frame/WindowPrompts.h"
#include "hub/ListenerHub.h"
#include "hub/ViewContext.h"

class DlsDocument;
class FrameServices;
class SynthesizerLibrary;
class wxHtmlHelpController;

class AuthoringApp : public wxApp {
 public:
  AuthoringApp();
  ~AuthoringApp() override;

  // The process environment the program runs in (frame/model/
  // ProgramEnvironment.h), set before the toolkit starts: by the program's
  // entry and by the window tests alike.
  static void SetProgramEnvironment();

  // Starts the toolkit on the display; without one, says so on standard
  // error and fails, which ends the program.
  bool Initialize(int& argc, wxChar** argv) override;
  bool OnInit() override { return Init(); }
  void OnEventLoopEnter(wxEventLoopBase* loop) override;
  // The direction of the toolkit's locale, which the top windows take.
  wxLayoutDirection GetLayoutDirection() const override;

  // The start-up sequence: settings, splash screen, synthesizer holder,
  // document, main frame, synthesizer selection, command line.
  virtual bool Init();
  virtual DlsDocument* GetDocument() { return m_document.get(); }
  virtual SynthesizerLibrary* GetSynthesizer() { return m_synthesizer.get(); }
  // The MIDI-input devices of the system, or null when it has no sequencer;
  // listed when first asked for.
  virtual MidiInDeviceList* GetMidiIn();
  virtual bool SelectSynthesizer(int index);
  virtual bool ResetSynthesizer();
  virtual bool OpenMidiIn(MidiInDevice* device);
  virtual bool CloseMidiIn(MidiInDevice* device);
  virtual void AddListener(void* object, ViewCallback callback);
  virtual void RemoveListener(void* object);
  virtual void Broadcast(kxMessage* message, void* exclude);
  virtual void ShowHelp();

  ListenerHub& Hub() { return m_hub; }
  // The main frame's services to the views: the frame when it is the top
  // window, else the ones a test set, else a quiet default.
  FrameServices& GetFrameServices();
  void SetFrameServices(FrameServices* services) { m_frameServices = services; }
  // What the views are handed: the document and the holder as they are now
  // (null before CreateCore), the hub, and services that ask
  // GetFrameServices() on every call.
  ViewContext Context();

  // Creates the synthesizer holder for `hostPath`, then the document (start-up,
  // and tests that need both without a frame).
  void CreateCore(const wxString& hostPath);
  void CreateCore();
  // Deletes the holder, then the document.
  void DestroyCore();

 private:
  void ShowSplash();
  void OpenCommandLineFiles();

  ListenerHub m_hub;
  std::unique_ptr<SynthesizerLibrary> m_synthesizer;
  std::unique_ptr<DlsDocument> m_document;
  std::unique_ptr<MidiInDeviceList> m_midiIn;
  bool m_midiInListed = false;
  std::unique_ptr<wxHtmlHelpController> m_help;
  FrameServices* m_frameServices = nullptr;
  std::unique_ptr<FrameServices> m_servicesRelay;
  WindowPrompts m_prompts;
  bool m_startWhenLoopRuns = false;  // set by Init, cleared when the main loop runs
};

wxDECLARE_APP(AuthoringApp);

#endif  // MELVANE_UI_FRAME_AUTHORINGAPP_H
