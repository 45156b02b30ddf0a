// The program's application object: it owns the document and the
// synthesizer holder, and every view reaches the others through its hub.
#ifndef MELVANE_UI_FRAME_AUTHORINGAPP_H
#define MELVANE_UI_FRAME_AUTHORINGAPP_H

#include <wx/app.h>

#include <memory>

#include "hub/ListenerHub.h"

class DlsDocument;
class FrameServices;
class SynthesizerLibrary;

class AuthoringApp : public wxApp {
 public:
  AuthoringApp();
  ~AuthoringApp() override;

  bool OnInit() override { return Init(); }

  // The start-up sequence.
  virtual bool Init();
  virtual DlsDocument* GetDocument() { return m_document.get(); }
  virtual SynthesizerLibrary* GetSynthesizer() { return m_synthesizer.get(); }
  virtual bool SelectSynthesizer(int index);
  virtual bool ResetSynthesizer();
  virtual void AddListener(void* object, ViewCallback callback);
  virtual void RemoveListener(void* object);
  virtual void Broadcast(kxMessage* message, void* exclude);

  ListenerHub& Hub() { return m_hub; }
  // The main frame's services to the views: the frame when it is the top
  // window, else the ones a test set, else a quiet default.
  FrameServices& GetFrameServices();
  void SetFrameServices(FrameServices* services) { m_frameServices = services; }

  // Creates the synthesizer holder, then the document (start-up, and tests
  // that need both without a frame).
  void CreateCore();
  // Deletes the holder, then the document.
  void DestroyCore();

 private:
  ListenerHub m_hub;
  std::unique_ptr<SynthesizerLibrary> m_synthesizer;
  std::unique_ptr<DlsDocument> m_document;
  FrameServices* m_frameServices = nullptr;
};

wxDECLARE_APP(AuthoringApp);

#endif  // MELVANE_UI_FRAME_AUTHORINGAPP_H
